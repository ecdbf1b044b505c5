#include "serveur/lancement/demarrage.hpp"

#include <csignal>
#include <system_error>
#include <thread>
#include <vector>

#include "noyau/environnement.hpp"
#include "noyau/fichier_atomique.hpp"
#include "noyau/fichier_zarn/copie.hpp"
#include "noyau/journal.hpp"
#include "noyau/synchro/nettoyage_images.hpp"
#include "serveur/commandes/outils_agent.hpp"
#include "serveur/compte/relais.hpp"
#include "serveur/config/adresses_services.hpp"
#include "serveur/dictee/client_cloud.hpp"
#include "serveur/dictee/hub.hpp"
#include "serveur/dictee/moteur_systeme.hpp"
#include "serveur/dictee/sphinx.hpp"
#include "serveur/fonctionnalites.hpp"
#include "serveur/google/etat.hpp"
#include "serveur/http/jeton.hpp"
#include "serveur/ia/fournisseurs.hpp"
#include "serveur/ia/presentation.hpp"
#include "serveur/ia/routeur.hpp"
#include "serveur/import/sessions.hpp"
#include "serveur/interface/statique.hpp"
#include "serveur/lancement/donnees.hpp"
#include "serveur/mise_a_jour/moteur.hpp"
#include "serveur/mise_a_jour/taches.hpp"
#include "serveur/musique/etat.hpp"
#include "serveur/plateforme/coffre.hpp"
#include "serveur/plateforme/ouvreur.hpp"
#include "serveur/rythme/capture.hpp"
#include "serveur/rythme/hub.hpp"
#include "serveur/rythme/pulse.hpp"
#include "serveur/sauvegarde/dossier.hpp"
#include "serveur/univers/reprise_cartes.hpp"

namespace zarn::lancement {

namespace fs = std::filesystem;

namespace {

constexpr const char* CIBLE = "zarn_serveur";

ErreurDemarrage erreur_io(const std::string& quoi, const std::error_code& ec) {
  return {"Io(" + quoi + ": " + ec.message() + ")"};
}

// A database another program holds, or a full disk, said with the file and what to do; any other
// failure in its debug form.
ErreurDemarrage erreur_base(const Erreur& e, const fs::path& chemin) {
  if (base_occupee(e))
    return {"Base(un autre programme utilise la base de données " + chemin.string() +
            " : fermez-le ou attendez qu'il ait fini, puis relancez Zarn)"};
  if (disque_plein(e))
    return {"Base(le disque de la base de données " + chemin.string() +
            " est plein : libérez de la place, puis relancez Zarn)"};
  return {debug_erreur(e)};
}

// The instance lock proves that Zarn holds the port it recorded: the window opens there, with
// the stored token when the instance accepts it, else at the bare address (its page then asks
// for the session).
EtatLance rejoindre_instance(const fs::path& donnees, std::uint16_t port) {
  journal::avert(CIBLE, "Zarn tourne déjà : la fenêtre s'ouvre dessus");
  auto jeton = lire_jeton_range(donnees);
  if (jeton && !repond_comme_zarn(port, *jeton)) jeton.reset();
  EtatLance lance;
  lance.url = adresse_depart(port, jeton);
  return lance;
}

// Every handler receives the chat object behind the assistant's presentation.
http::Routeur routeur_complet(EtatServeur etat) {
  if (etat.agent) etat.agent = std::make_shared<DiscussionAssistant>(etat.agent);
  auto routeur = routeur_api(etat);
  const auto maj = etat.mise_a_jour;
  // Without an installer platform there is no package store: the built-in files alone, which
  // neither block nor lock.
  const bool magasin = maj && maj->plateforme;
  routeur.secours(
      [maj](const http::Requete& r) {
        const std::string* si_aucune = r.entete("if-none-match");
        const std::string* accepte = r.entete("accept-encoding");
        return servir_statique(http::nom_methode(r.methode), r.chemin, si_aucune ? *si_aucune : std::string_view{},
                               accepte ? *accepte : std::string_view{},
                               maj ? maj::dossier_interface_active(*maj) : std::nullopt);
      },
      magasin ? http::Execution::Bloquante : http::Execution::Immediate);
  return routeur;
}

}  // namespace

void bloquer_signaux_arret() {
  sigset_t ens;
  sigemptyset(&ens);
  sigaddset(&ens, SIGINT);
  sigaddset(&ens, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &ens, nullptr);
}

namespace {

// Cloud dictation's engines: the environment's key, fixed for the run, and the author's key kept in
// the vault; their transcriptions stop at the closing deadline. A refused service address makes
// none: the author's key stays in the vault, unused.
std::shared_ptr<dictee::EtatDictee> etat_dictee_initial(const CoffrePartage& coffre, const AbandonPartage& arret) {
  auto etat = std::make_shared<dictee::EtatDictee>();
  etat->coffre = coffre;
  auto reglages = dictee::reglages_client_dictee();
  if (!reglages) {
    etat->adresse_refusee = reglages.error().variables;
    return etat;
  }
  reglages->arret = arret;
  etat->fabrique = [r = *reglages](std::string_view cle) { return dictee::client_dictee_cloud(cle, r); };
  if (auto cle = lire_variable_stricte("MISTRAL_API_KEY"); !cle)
    journal::avert(CIBLE, message_illisible(cle.error(),
                                            "la dictée en ligne ne s'en sert pas ; seule la clé rangée "
                                            "depuis les réglages peut servir"));
  else if (*cle)
    etat->moteur_fixe = etat->fabrique(**cle);
  if (auto cle = coffre->lire_coffre(dictee::ENTREE_COFFRE_DICTEE)) etat->moteur_utilisateur = etat->fabrique(*cle);
  return etat;
}

}  // namespace

tl::expected<EtatLance, ErreurDemarrage> demarrer_serveur(const fs::path& donnees, std::uint16_t port,
                                                          OptionsDemarrage options) {
  if (auto refus = securiser_donnees(donnees)) return tl::unexpected(ErreurDemarrage{"Io(" + *refus + ")"});
  // Which set of projects this start opens, whichever setting chose the folder.
  std::error_code ec_absolu;
  const auto absolu = fs::absolute(donnees, ec_absolu);
  journal::info(CIBLE, "Dossier de données : " + (ec_absolu ? donnees : absolu).lexically_normal().string());

  // A second start must not touch the database of the running instance.
  auto verrou = prendre_verrou(donnees);
  if (auto* texte = std::get_if<std::string>(&verrou))
    return tl::unexpected(ErreurDemarrage{"Io(verrou " + (donnees / FICHIER_VERROU).string() + ": " + *texte + ")"});
  if (auto* en_cours = std::get_if<InstanceEnCours>(&verrou)) {
    if (en_cours->fichier_retire)
      return tl::unexpected(ErreurDemarrage{
          "Io(un autre Zarn tient déjà ce dossier de données, mais son fichier " + std::string(FICHIER_VERROU) +
          ", qui donne son adresse, a été retiré : ouvrez cet autre Zarn ou fermez-le, puis relancez)"});
    if (en_cours->arret)
      return tl::unexpected(ErreurDemarrage{"Io(Zarn s'arrête sur ce dossier de données ; réessayez dans un instant)"});
    if (!en_cours->port)
      return tl::unexpected(
          ErreurDemarrage{"Io(Zarn démarre déjà sur ce dossier de données ; réessayez dans un instant)"});
    return rejoindre_instance(donnees, *en_cours->port);
  }
  // The lock holds the folder, not the file: a database with another name elsewhere is refused
  // before SQLite opens it.
  if (auto refus = verifier_base_sans_autre_nom(donnees)) return tl::unexpected(ErreurDemarrage{"Io(" + *refus + ")"});
  // Nor the file under another path (moved while another instance runs on it).
  if (auto refus = tenir_base(donnees)) return tl::unexpected(ErreurDemarrage{"Io(" + *refus + ")"});
  // Only the lock holder gets here: what a crash left half-written is nobody's now.
  sauvegarde::nettoyer_copies_partielles(donnees / "sauvegardes");
  nettoyer_bases_temporaires();
  if (const auto n = retirer_temporaires_abandonnes(donnees))
    journal::info(CIBLE, std::to_string(n) + " fichier(s) temporaire(s) d'une écriture interrompue retiré(s)");

  // Raised at the closing deadline (armer_arret): the outside calls of every feature stop then.
  auto arret = std::make_shared<Abandon>();
  DiscussionPartagee fournisseur;
  std::optional<std::string> fournisseur_refuse;
  if (auto env = fournisseur_environnement(arret); !env) {
    journal::avert(CIBLE, env.error().message);
    fournisseur_refuse = std::string(env.error().code);
  } else if (*env) {
    journal::info(CIBLE, "Agent branché : " + std::string((*env)->nom));
    fournisseur = (*env)->fournisseur;
  }
  auto coffre = options.coffre ? options.coffre : creer_coffre();

  EtatServeur etat;
  etat.arret = arret;
  etat.donnees = donnees;
  etat.fournisseur_refuse = fournisseur_refuse;
  etat.chemin_base = donnees / FICHIER_BASE;
  auto base = ouvrir_base(donnees);
  if (!base) return tl::unexpected(erreur_base(base.error(), donnees / FICHIER_BASE));
  etat.base = *base;
  etat.dossier_sauvegardes = donnees / "sauvegardes";
  retirer_temporaires_abandonnes(donnees / DOSSIER_RENDUS);
  etat.rendu_svg = std::make_shared<const RenduSvg>(reglages_rendu_du_programme(donnees / DOSSIER_RENDUS, arret));
  // Built once; its engine starts with the first rhythm stream and stops when the last one ends.
  etat.rythme = rythme::HubRythme::creer(std::make_shared<rythme::MoteurCapture>(rythme::ouvrir_moniteur_pulse));
  etat.dictee = etat_dictee_initial(coffre, arret);
  // The machine's own engine unless the caller brings one; its models load on first use. A folder
  // named by a variable that does not read is not replaced by the default one.
  if (!options.moteur_dictee) {
    if (const auto modeles = lire_variable_stricte("ZARN_DICTEE_MODELES"); !modeles)
      journal::avert(CIBLE, message_illisible(modeles.error(),
                                              "pas de dictée intégrée, et le dossier de modèles par "
                                              "défaut n'est pas pris à sa place"));
    else
      options.moteur_dictee = dictee::moteur_dictee_systeme(
          modeles->value_or(std::string(dictee::DOSSIER_MODELES_SPHINX)), *etat.chemin_base);
  }
  etat.dictee_native = dictee::HubDicteeNative::creer(std::move(options.moteur_dictee));

  // Bound before the services that build return addresses, so that they all name the port
  // actually bound (an ephemeral one included).
  auto serveur = http::ServeurHttp::lier(port);
  if (!serveur) {
    // The lock is ours, so another program holds the port: nothing to open there.
    if (serveur.error() == std::errc::address_in_use)
      return tl::unexpected(
          ErreurDemarrage{"Io(le port " + std::to_string(port) + " est tenu par un autre programme)"});
    return tl::unexpected(erreur_io("écoute sur 127.0.0.1:" + std::to_string(port), serveur.error()));
  }
  auto& srv = *serveur;
  const auto port_lie = srv->port();
  // Only the instance that will serve writes to the database, before any request can.
  carte_monde::reprendre_anciennes_cartes(etat.base);
  synchro::nettoyer_images_au_demarrage(etat.base);

  etat.outils_agent = std::make_shared<commandes::OutilsCommandes>();
  auto ouvreur = creer_ouvreur();
  etat.mon_ia = creer_etat_mon_ia(donnees / "ia.json", coffre, ouvreur, port_lie, arret);
  etat.musique = musique::creer_etat_spotify(donnees, coffre, ouvreur, port_lie, musique::DELAI_SPOTIFY, arret);
  etat.compte = compte::creer_etat_compte(donnees, coffre, ouvreur, port_lie, fournisseur != nullptr);
  etat.google = google::etat_google_du_demarrage(donnees, coffre, ouvreur, port_lie);
  etat.agent = std::make_shared<DiscussionRoutee>(etat.mon_ia, fournisseur,
                                                  std::make_shared<compte::DiscussionRelais>(etat.compte));
  // No installer platform here (a test program may give one): the engine checks the manifest and
  // reports a newer version.
  const auto variable_maj = lire_variable_stricte(config::VARIABLE_MAJ);
  etat.mise_a_jour = options.mise_a_jour ? options.mise_a_jour(variable_maj, creer_ouvreur())
                                         : maj::creer_mise_a_jour(variable_maj, creer_ouvreur());
  maj::lancer_surveillance_paquet(*etat.mise_a_jour);
  // The health probe answers on the network thread from what the process holds: whether the vault
  // has the model key is learnt before the first request, by the check below (the cloud account's
  // state learnt its own when it was built).
  // A refused provider has said why already.
  if (!etat.agent->disponible() && !fournisseur_refuse)
    journal::avert(
        CIBLE,
        "aucune clé d'IA (Mistral, OpenAI, Gemini, Kimi, Claude, OpenRouter) et pas de compte : Zarn démarre "
        "sans agent");
  auto jeton = std::make_shared<JetonSession>(JetonSession{generer_jeton(), port_lie});
  journal::info(CIBLE, "Zarn est ouvert sur http://127.0.0.1:" + std::to_string(port_lie));

  EtatLance lance;
  lance.url = adresse_depart(port_lie, jeton->jeton);
  sauvegarde::CopieBase copie{etat.base, *etat.dossier_sauvegardes};
  lance.copies = std::make_unique<sauvegarde::TacheCopies>(copie);
  lance.copie = copie;

  if (auto echec = ranger_jeton(donnees, jeton->jeton))
    journal::avert("zarn_serveur::jeton", "jeton de session non rangé : " + *echec);

  srv->servir(std::make_shared<const http::Routeur>(routeur_complet(etat)), jeton);
  // Only now, after the token: a second start that reads the port finds this instance serving
  // there, and this instance's token beside it.
  std::get<VerrouInstance>(verrou).noter_port(port_lie);
  lance.verrou.emplace(std::move(std::get<VerrouInstance>(verrou)));
  lance.serveur = std::move(srv);
  lance.tache_compte = std::make_unique<compte::TacheCompte>(etat.compte, etat.chemin_base);
  lance.tache_google = std::make_unique<google::TacheGoogle>(etat.google, SourceBase{etat.chemin_base, etat.base},
                                                             google::regles_boucle_du_demarrage());
  lance.etat = std::move(etat);
  return lance;
}

void armer_arret(EtatLance& lance) {
  if (lance.echeance_arret) return;
  std::vector<AbandonPartage> arrets;
  if (lance.etat && lance.etat->arret) arrets.push_back(lance.etat->arret);
  // The update engine's own, which its checks and downloads already heed.
  if (lance.etat && lance.etat->mise_a_jour)
    arrets.emplace_back(lance.etat->mise_a_jour, &lance.etat->mise_a_jour->arret);
  if (lance.etat && lance.etat->compte) arrets.emplace_back(lance.etat->compte, &lance.etat->compte->arret);
  if (lance.etat && lance.etat->google) arrets.emplace_back(lance.etat->google, &lance.etat->google->arret);
  lance.echeance_arret =
      std::make_unique<Echeance>(std::chrono::steady_clock::now() + compte::DELAI_ARRET, std::move(arrets));
}

void arreter_serveur(EtatLance& lance) {
  // A manuscript's analysis ends with the program, and the PDF reader it waits on with it.
  if (!arreter_imports(std::chrono::seconds(10)))
    journal::info(CIBLE, "une analyse de manuscrit court encore à l'arrêt");
  if (!lance.copie) return;
  armer_arret(lance);
  const auto echeance = lance.echeance_arret->moment();
  // Before the copy, so that the copy holds what the last runs received. Google's last run goes
  // beside the cloud account's, so that closing waits for one deadline, not two.
  std::thread dernier_google;
  if (lance.etat && lance.etat->google)
    dernier_google = std::thread([&lance, echeance] {
      google::arreter_google(*lance.etat->google, lance.tache_google.get(),
                             SourceBase{lance.etat->chemin_base, lance.etat->base}, echeance);
    });
  if (lance.etat && lance.etat->compte)
    compte::arreter_compte(*lance.etat->compte, lance.tache_compte.get(), lance.etat->chemin_base, echeance);
  if (dernier_google.joinable()) dernier_google.join();
  const auto& copie = *lance.copie;
  // Only what changed since the newest copy: a start and stop without a change copies nothing.
  auto r = sauvegarde::copier_si_changee(copie.base, copie.dossier);
  if (!r)
    journal::erreur(CIBLE, "copie de l'arrêt impossible", {{"erreur", affichage_erreur(r.error())}});
  else if (*r)
    journal::info(CIBLE, "base copiée à l'arrêt");
  else
    journal::info(CIBLE, "rien de changé depuis la dernière copie : pas de copie à l'arrêt");
}

void servir_sans_fenetre(EtatLance& lance) {
  if (!lance.serveur) {
    arreter_serveur(lance);
    return;
  }
  sigset_t ens;
  sigemptyset(&ens);
  sigaddset(&ens, SIGINT);
  sigaddset(&ens, SIGTERM);
  int signal = 0;
  sigwait(&ens, &signal);
  journal::info(CIBLE, "arrêt demandé");
  // From here: the server's own wait for its connections counts within the deadline too.
  armer_arret(lance);
  // Before the port is let go: a second start must not send the token there any more.
  if (lance.verrou) lance.verrou->noter_arret();
  lance.serveur->arreter();
  arreter_serveur(lance);
}

}  // namespace zarn::lancement
