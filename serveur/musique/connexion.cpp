/*
 * Signs the user in to the music service with an authorization code and PKCE, and manages the
 * client id this needs. Starting a sign-in stores a verifier and a state under verrou_attente and
 * opens a link that carries the state and the verifier's challenge. The browser's return must
 * bring the same state back; the verifier is then taken out and exchanged with the code for
 * tokens, which go to the vault. Each step yields an error code or nothing, and that result is
 * handed to noter_erreur_spotify either way.
 */
#include "serveur/musique/connexion.hpp"

#include <fstream>
#include <system_error>

#include "noyau/fichier_atomique.hpp"
#include "noyau/journal.hpp"
#include "noyau/secret.hpp"
#include "serveur/musique/jetons.hpp"
#include "types/texte.hpp"
#include "types/url.hpp"

namespace zarn::musique {

// Accepts 16 to 64 ASCII letters or digits. The ranges are spelled out so that the locale has no
// say, and a byte of an accented letter fails.
bool identifiant_client_valide(std::string_view texte) {
  if (texte.size() < 16 || texte.size() > 64) return false;
  for (unsigned char c : texte)
    if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) return false;
  return true;
}

namespace {

// Returns an error code, or nothing on success. The file changes before the memory in both
// branches, so a failed disk operation leaves the current id in use and a pending sign-in
// untouched.
std::optional<std::string_view> changer_identifiant(const EtatSpotify& etat, std::string_view client_id) {
  if (!etat.fichier_identifiant) return "identifiant_fixe";
  const std::string_view id = rogner(client_id);
  if (id.empty()) {
    // A file that stays would bring the id back at the next start.
    std::error_code ec;
    // Removing a file that does not exist is no error for std::filesystem, so clearing an id twice
    // succeeds.
    std::filesystem::remove(*etat.fichier_identifiant, ec);
    if (ec) {
      journal::erreur("zarn_serveur::musique", "identifiant non retiré", {{"erreur", ec.message()}});
      return "interne";
    }
    {
      std::lock_guard<std::mutex> g(etat.verrou_identifiant);
      etat.identifiant_client.clear();
    }
    annuler_attente(etat);
    return std::nullopt;
  }
  if (!identifiant_client_valide(id)) return "identifiant_invalide";
  if (auto r = ecrire_fichier_atomique(*etat.fichier_identifiant, id); !r) {
    journal::erreur("zarn_serveur::musique", "identifiant non écrit", {{"erreur", affichage_erreur(r.error())}});
    return "interne";
  }
  {
    std::lock_guard<std::mutex> g(etat.verrou_identifiant);
    etat.identifiant_client = std::string(id);
  }
  // A pending sign-in carries the old id in its link, while the exchange would send the new one;
  // it is dropped so that the two cannot mix.
  annuler_attente(etat);
  return std::nullopt;
}

std::optional<std::string_view> commencer(const EtatSpotify& etat) {
  // Nothing is opened: the sign-in would lead to the service's public page.
  if (!etat.base_comptes || !etat.base_api) return "adresse_refusee";
  const std::string client = lire_identifiant_client(etat);
  if (client.empty()) return "pas_inscrit";
  auto verificateur = aleatoire_base64url(48);
  auto state = verificateur ? aleatoire_base64url(16) : std::nullopt;
  if (!verificateur || !state) return "interne";
  const std::string lien = *etat.base_comptes + "/authorize?client_id=" + encoder_url(client) +
                           "&response_type=code&redirect_uri=" + encoder_url(adresse_retour(etat)) +
                           "&code_challenge_method=S256&code_challenge=" + defi_pkce(*verificateur) +
                           "&state=" + *state + "&scope=" + encoder_url(PORTEE_SPOTIFY);
  {
    // Starting again replaces the pending attempt: a return from an earlier link then fails the
    // state comparison. The fields are written under one lock, so a return cannot see the verifier
    // of one attempt with the state of another.
    std::lock_guard<std::mutex> g(etat.verrou_attente);
    auto& a = etat.attente;
    a.verificateur = std::move(*verificateur);
    a.etat_attendu = std::move(*state);
    a.lien = lien;
    a.debut = etat.horloge();
    a.erreur.reset();
  }
  // The link is also in the status, so a browser that does not open loses nothing.
  if (etat.ouvreur) etat.ouvreur->ouvrir(lien);
  return std::nullopt;
}

}  // namespace

void fixer_identifiant_spotify(const EtatSpotify& etat, std::string_view client_id) {
  noter_erreur_spotify(etat, changer_identifiant(etat, client_id));
}

void commencer_connexion_spotify(const EtatSpotify& etat) { noter_erreur_spotify(etat, commencer(etat)); }

bool retour_connexion_spotify(const EtatSpotify& etat, const std::optional<std::string>& code,
                              const std::optional<std::string>& state, const std::optional<std::string>& error) {
  std::string verificateur;
  {
    // The state ties this return to the sign-in this process started; without it any page could
    // push a code of its own choosing here, or cancel the author's sign-in. Compared and taken
    // out under one holding: a sign-in is exchanged once, however many returns come together.
    std::lock_guard<std::mutex> g(etat.verrou_attente);
    // A missing or wrong state returns false and changes nothing, so the real return can still
    // come.
    auto& a = etat.attente;
    if (!a.verificateur || !a.etat_attendu || !state || !egal_temps_constant(*state, *a.etat_attendu)) return false;
    verificateur = std::move(*a.verificateur);
    // Clears the attempt but keeps the recorded error. The lock ends with this block, so it is not
    // held during the token request.
    a = AttenteSpotify{.erreur = std::move(a.erreur)};
  }

  std::optional<std::string_view> issue;
  if (error) {
    // The attempt is already used up here, so a refusal at the service, like a missing or
    // oversized code, calls for a new sign-in.
    issue = "connexion_refusee";
  } else if (!code || code->empty() || code->size() >= TAILLE_CODE_MAX) {
    issue = "connexion_echouee";
  } else {
    const std::string client = lire_identifiant_client(etat);
    // OAuth requires the redirect address of the exchange to match the one in the authorization
    // link; both come from adresse_retour.
    const std::string retour = adresse_retour(etat);
    const std::string formulaire = corps_formulaire({{"grant_type", "authorization_code"},
                                                     {"code", *code},
                                                     {"redirect_uri", retour},
                                                     {"client_id", client},
                                                     {"code_verifier", verificateur}});
    // A first sign-in has no earlier refresh token to pass along, unlike a renewal.
    auto jetons = demander_jetons(etat, formulaire, std::nullopt);
    // The renewal pause is lifted only once the tokens are stored: if the vault refuses them, the
    // sign-in counts as failed although the service granted it.
    if (!jetons)
      issue = code_echec_jetons(jetons.error());
    else if (!ecrire_jetons_spotify(etat, *jetons))
      issue = "coffre";
    else
      lever_pause_renouvellement(etat);
  }
  noter_erreur_spotify(etat, issue);
  return !issue;
}

}  // namespace zarn::musique
