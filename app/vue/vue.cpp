// The window module: GTK 3 and WebKitGTK 4.1, loaded by the program only when a window is asked
// for (see app/fenetre.cpp).
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <exception>
#include <filesystem>
#include <string>
#include <system_error>

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "app/navigation.hpp"
#include "app/vue/appel.hpp"

namespace zarn::fenetre {

namespace {

constexpr const char* TITRE = "Zarn";
constexpr int LARGEUR = 1280;
constexpr int HAUTEUR = 820;
constexpr int LARGEUR_MIN = 380;
constexpr int HAUTEUR_MIN = 560;

// Lives until the process ends: the signal handlers point at it.
struct Etat {
  std::string prefixe;
  ZarnAppelFenetre appel;
  bool arret_fait = false;
};

void journaliser(const Etat& etat, int niveau, const char* message, const char* champ = nullptr,
                 const char* valeur = nullptr) {
  if (etat.appel.journal) etat.appel.journal(etat.appel.contexte, niveau, message, champ, valeur);
}

const char* adresse_demandee(WebKitPolicyDecision* decision) {
  auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  return uri ? uri : "";
}

// The name of the frame a navigation targets ("" for the main frame).
const char* cadre_demande(WebKitPolicyDecision* decision) {
  auto* action = webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* nom = webkit_navigation_action_get_frame_name(action);
  return nom ? nom : "";
}

gboolean sur_decision(WebKitWebView*, WebKitPolicyDecision* decision, WebKitPolicyDecisionType type, gpointer d) {
  auto* etat = static_cast<Etat*>(d);
  if (type == WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION) {
    const char* adresse = adresse_demandee(decision);
    if (navigation_permise(adresse, etat->prefixe) || navigation_lecteur_permise(adresse, cadre_demande(decision)))
      webkit_policy_decision_use(decision);
    else
      webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    std::string adresse = adresse_demandee(decision);
    webkit_policy_decision_ignore(decision);
    if (decider_nouvelle_fenetre(adresse, etat->prefixe) == NouvelleFenetre::OuvrirNavigateur &&
        etat->appel.ouvrir_lien)
      etat->appel.ouvrir_lien(etat->appel.contexte, adresse.c_str());
    return TRUE;
  }
  // Responses (what to show, what to download) keep the library's handling.
  return FALSE;
}

GenrePermission genre_de(WebKitPermissionRequest* demande) {
  if (WEBKIT_IS_USER_MEDIA_PERMISSION_REQUEST(demande)) {
    auto* media = WEBKIT_USER_MEDIA_PERMISSION_REQUEST(demande);
    if (webkit_user_media_permission_is_for_display_device(media)) return GenrePermission::Ecran;
    const bool son = webkit_user_media_permission_is_for_audio_device(media);
    const bool image = webkit_user_media_permission_is_for_video_device(media);
    if (son && image) return GenrePermission::MicrophoneEtCamera;
    if (son) return GenrePermission::Microphone;
    if (image) return GenrePermission::Camera;
    return GenrePermission::Autre;
  }
  if (WEBKIT_IS_GEOLOCATION_PERMISSION_REQUEST(demande)) return GenrePermission::Localisation;
  if (WEBKIT_IS_NOTIFICATION_PERMISSION_REQUEST(demande)) return GenrePermission::Notifications;
  if (WEBKIT_IS_CLIPBOARD_PERMISSION_REQUEST(demande)) return GenrePermission::PressePapiers;
  return GenrePermission::Autre;
}

gboolean sur_permission(WebKitWebView* vue, WebKitPermissionRequest* demande, gpointer d) {
  auto* etat = static_cast<Etat*>(d);
  const char* page = webkit_web_view_get_uri(vue);
  if (decider_permission(genre_de(demande), page ? page : "", etat->prefixe) == ReponsePermission::Autoriser) {
    webkit_permission_request_allow(demande);
    return TRUE;
  }
  // Unhandled: the web view's own rule applies.
  return FALSE;
}

void sur_processus_web_arrete(WebKitWebView*, WebKitWebProcessTerminationReason raison, gpointer d) {
  journaliser(*static_cast<Etat*>(d), ZARN_NIVEAU_AVERT, "processus de la vue web arrêté", "raison",
              raison == WEBKIT_WEB_PROCESS_CRASHED ? "plantage" : "autre");
}

// The window stays on screen, frozen, while the shutdown runs; then the process ends without
// running destructors, since the server's threads are still live.
[[noreturn]] void terminer(Etat& etat) {
  if (!etat.arret_fait && etat.appel.arret) {
    etat.arret_fait = true;
    try {
      etat.appel.arret(etat.appel.contexte);
    } catch (const std::exception& e) {
      journaliser(etat, ZARN_NIVEAU_ERREUR, "arrêt interrompu", "erreur", e.what());
    } catch (...) {
      journaliser(etat, ZARN_NIVEAU_ERREUR, "arrêt interrompu", "erreur", "exception inconnue");
    }
  }
  std::fflush(nullptr);
  _exit(0);
}

gboolean sur_fermeture(GtkWidget*, GdkEvent*, gpointer d) { terminer(*static_cast<Etat*>(d)); }

// Ctrl-C and SIGTERM (a session logout) end the process like a close request: the final copy
// first. GLib turns the signal into an event of the loop, where the shutdown may run.
gboolean sur_signal(gpointer d) { terminer(*static_cast<Etat*>(d)); }

// The view's profile (cookies, local storage, cached pages of the studio) is the author's alone.
bool preparer_profil(const std::filesystem::path& donnees, std::filesystem::path& dossier, std::string& erreur) {
  namespace fs = std::filesystem;
  dossier = donnees / "fenetre";
  std::error_code ec;
  fs::create_directories(dossier, ec);
  if (!ec) fs::permissions(dossier, fs::perms::owner_all, fs::perm_options::replace, ec);
  if (!ec && ::access(dossier.c_str(), R_OK | W_OK | X_OK) != 0) ec = std::error_code(errno, std::generic_category());
  if (ec) erreur = "dossier de la vue web inutilisable : " + dossier.string() + " : " + ec.message();
  return !ec;
}

std::string lancer(const ZarnAppelFenetre& p) {
  std::filesystem::path profil;
  std::string erreur;
  if (!preparer_profil(p.donnees, profil, erreur)) return erreur;
  if (!gtk_init_check(nullptr, nullptr)) return "fenêtre impossible : aucun affichage graphique";

  GtkWidget* fenetre = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(fenetre), TITRE);
  gtk_window_set_default_size(GTK_WINDOW(fenetre), LARGEUR, HAUTEUR);

  const std::string base = profil.string();
  const std::string cache = (profil / "cache").string();
  WebKitWebsiteDataManager* gestion = webkit_website_data_manager_new("base-data-directory", base.c_str(),
                                                                      "base-cache-directory", cache.c_str(), nullptr);
  // Cookies stay in memory unless given a file; the profile must outlive the process.
  webkit_cookie_manager_set_persistent_storage(webkit_website_data_manager_get_cookie_manager(gestion),
                                               (profil / "cookies.sqlite").c_str(),
                                               WEBKIT_COOKIE_PERSISTENT_STORAGE_SQLITE);
  WebKitWebContext* contexte = webkit_web_context_new_with_website_data_manager(gestion);

  WebKitSettings* reglages = webkit_settings_new_with_settings(
      "enable-developer-extras", FALSE, "enable-back-forward-navigation-gestures", FALSE,
      "media-playback-requires-user-gesture", FALSE, "javascript-can-access-clipboard", FALSE,
      // getUserMedia exists only with this on; the dictation records in the page.
      "enable-media-stream", TRUE, nullptr);
  if (p.peripheriques_factices) webkit_settings_set_enable_mock_capture_devices(reglages, TRUE);

  GtkWidget* vue =
      GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", contexte, "settings", reglages, nullptr));
  if (!vue) {
    gtk_widget_destroy(fenetre);
    return "vue web impossible";
  }
  const GdkRGBA fond{20 / 255.0, 22 / 255.0, 31 / 255.0, 1.0};
  webkit_web_view_set_background_color(WEBKIT_WEB_VIEW(vue), &fond);
  // The window's minimum inner size is the view's request.
  gtk_widget_set_size_request(vue, LARGEUR_MIN, HAUTEUR_MIN);
  gtk_container_add(GTK_CONTAINER(fenetre), vue);

  auto* etat = new Etat{prefixe_autorise(p.url_serveur), p};
  g_signal_connect(vue, "decide-policy", G_CALLBACK(sur_decision), etat);
  g_signal_connect(vue, "permission-request", G_CALLBACK(sur_permission), etat);
  g_signal_connect(vue, "web-process-terminated", G_CALLBACK(sur_processus_web_arrete), etat);
  g_signal_connect(fenetre, "delete-event", G_CALLBACK(sur_fermeture), etat);
  g_unix_signal_add(SIGINT, sur_signal, etat);
  g_unix_signal_add(SIGTERM, sur_signal, etat);
  // The program blocks both signals before its threads start; only this thread takes them now,
  // through GLib's handler.
  sigset_t arret;
  sigemptyset(&arret);
  sigaddset(&arret, SIGINT);
  sigaddset(&arret, SIGTERM);
  pthread_sigmask(SIG_UNBLOCK, &arret, nullptr);

  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(vue), p.adresse);
  gtk_widget_show_all(fenetre);
  gtk_widget_grab_focus(vue);
  gtk_main();
  // Nothing quits the loop but the close request, which ends the process; kept for safety.
  terminer(*etat);
}

}  // namespace

}  // namespace zarn::fenetre

extern "C" __attribute__((visibility("default"))) void zarn_lancer_fenetre(const ZarnAppelFenetre* appel, char* erreur,
                                                                           std::size_t taille) {
  std::string texte;
  if (!appel || appel->version != ZARN_FENETRE_VERSION)
    texte = "module de fenêtre d'une autre version";
  else
    texte = zarn::fenetre::lancer(*appel);
  if (taille == 0) return;
  std::size_t n = std::min(texte.size(), taille - 1);
  std::memcpy(erreur, texte.data(), n);
  erreur[n] = '\0';
}
