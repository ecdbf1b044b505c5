/*
 * Keeps the state of the author's marketplace account and derives from it the provider, the status
 * and the content of ia.json. creer_etat_mon_ia fills the state once from the environment and the
 * file; afterwards the functions share it, taking `verrou` around the mutable fields and calling
 * the vault outside that lock. A refused base address is kept as an error in the state, and both
 * fournisseur_mon_ia and mon_ia_disponible test it before they consult the vault.
 */
#include "serveur/ia/etat_mon_ia.hpp"

#include "serveur/config/fichiers.hpp"

#include <cstdio>
#include <fstream>
#include <sstream>

#include "noyau/fichier_atomique.hpp"
#include "noyau/journal.hpp"
#include "serveur/config/adresses_services.hpp"
#include "serveur/ia/modeles.hpp"
#include "types/casse.hpp"
#include "types/utf8.hpp"

namespace zarn {

namespace {

// Texts or nulls only; anything else makes the whole file invalid.
bool lire_champ(const json::Json& o, const char* cle, std::optional<std::string>& sortie) {
  // An absent key and a null both succeed and leave `sortie` untouched; false is kept for a value
  // of another type.
  auto it = o.find(cle);
  if (it == o.end() || it->is_null()) return true;
  if (!it->is_string()) return false;
  sortie = it->get<std::string>();
  return true;
}

}  // namespace

Reglages lire_reglages_ia(const std::filesystem::path& fichier) {
  auto texte = config::lire_fichier_texte(fichier);
  if (!texte) return {};
  auto valeur = json::lire(*texte, json::Doublons::Refuser);
  if (!valeur || !valeur->is_object()) return {};
  Reglages r;
  // One bad field discards both: with "modele" a text and "modele_image" a number, `r.modele` is
  // already filled, yet the defaults are returned.
  if (!lire_champ(*valeur, "modele", r.modele) || !lire_champ(*valeur, "modele_image", r.modele_image)) return {};
  return r;
}

// A state without a file counts as written, so callers see false only for a real write failure.
// The mutex is not recursive and the caller already holds it, so it must not be locked here.
bool ecrire_reglages_ia(const EtatMonIa& etat) {
  if (!etat.fichier) return true;
  const json::JsonOrdonne o = {{"modele", etat.champs.modele}, {"modele_image", etat.champs.modele_image}};
  // Bytes that are not UTF-8 are replaced rather than thrown on.
  const std::string texte = o.dump(2, ' ', false, json::JsonOrdonne::error_handler_t::replace);
  auto r = ecrire_fichier_atomique(*etat.fichier, texte);
  if (!r) journal::erreur("zarn_serveur::mon_ia", "ia.json non écrit", {{"erreur", affichage_erreur(r.error())}});
  return r.has_value();
}

EtatMonIaPartage creer_etat_mon_ia(std::optional<std::filesystem::path> fichier, CoffrePartage coffre,
                                   OuvreurPartage ouvreur, std::uint16_t port, std::shared_ptr<const Abandon> arret) {
  auto etat = std::make_shared<EtatMonIa>();
  etat->base = config::adresse_service("ZARN_OPENROUTER_ADRESSE", BASE_OPENROUTER,
                                       "le compte OpenRouter reste coupé, pour que sa clé et le texte ne partent "
                                       "pas à son adresse publique");
  if (fichier) {
    const auto r = lire_reglages_ia(*fichier);
    etat->champs.modele = r.modele;
    etat->champs.modele_image = r.modele_image;
  }
  etat->fichier = std::move(fichier);
  etat->coffre = std::move(coffre);
  etat->ouvreur = std::move(ouvreur);
  http_client::OptionsClient o;
  o.delai = DELAI_MON_IA;
  o.suivre_redirections = false;
  o.corps_des_refus = false;
  o.arret = std::move(arret);
  etat->client = std::make_shared<http_client::ClientHttp>(o);
  etat->port = port;
  return etat;
}

// The stored choice is checked at each use: an identifier that identifiant_gratuit rejects gives
// MODELE_LIBRE, just as no choice does, and the stored field stays as it was.
std::string modele_a_utiliser(const std::optional<std::string>& modele) {
  if (modele && identifiant_gratuit(*modele)) return *modele;
  return std::string(MODELE_LIBRE);
}

std::shared_ptr<Fournisseur> fournisseur_mon_ia(const EtatMonIa& etat) {
  if (!etat.base) return nullptr;
  const auto cle = etat.coffre ? etat.coffre->lire_coffre(ENTREE_MON_IA) : std::nullopt;
  if (!cle) return nullptr;
  std::string modele;
  std::vector<std::string> secours;
  {
    // The fields are copied out so that the lock is released before the provider is built.
    std::lock_guard<std::mutex> g(etat.verrou);
    modele = modele_a_utiliser(etat.champs.modele);
    secours = etat.champs.modeles_secours;
  }
  auto f = creer_fournisseur(GenreFournisseur::Openrouter, *cle, etat.client ? etat.client->options().arret : nullptr);
  if (!f) return nullptr;
  // The account's model replaces, for both sizes, whatever creer_fournisseur took from the
  // environment.
  if (auto m = retirer_blancs_unicode(modele); !m.empty()) {
    f->modele_petit = std::string(m);
    f->modele_grand = std::string(m);
  }
  // The default base needs no override, since the provider's profile already leads there.
  if (*etat.base != BASE_OPENROUTER) f->adresse = *etat.base + "/api/v1/chat/completions";
  f->modeles = std::move(secours);
  return f;
}

bool mon_ia_disponible(const EtatMonIa& etat) {
  return etat.base && etat.coffre && etat.coffre->contient_coffre(ENTREE_MON_IA);
}

// Reading the status also expires a stale sign-in, which is why the fields are mutable behind a
// const state.
StatutIa etat_mon_ia(const EtatMonIa& etat, const Discussion* agent) {
  StatutIa s;
  if (!etat.base) s.adresse_refusee = etat.base.error().variables;
  s.agent_disponible = agent != nullptr && agent->disponible();
  s.connecte = etat.coffre && etat.coffre->lire_coffre(ENTREE_MON_IA).has_value();
  std::lock_guard<std::mutex> g(etat.verrou);
  auto& c = etat.champs;
  // The comparison is strict: with DUREE_TENTATIVE at 600 s, an attempt exactly 600 s old is still
  // pending. This runs before the status is filled, so an expired attempt is not reported as
  // waiting.
  if (c.debut && etat.horloge() - *c.debut > DUREE_TENTATIVE) {
    c.verificateur.reset();
    c.etat_attendu.reset();
    c.lien.reset();
    c.debut.reset();
  }
  if (s.connecte) {
    s.fournisseur = "openrouter";
    s.modele = modele_a_utiliser(c.modele);
  }
  s.connexion_en_attente = c.verificateur.has_value();
  s.lien_connexion = c.lien;
  s.erreur = c.erreur;
  return s;
}

void champs_json(EcrivainJson& e, const StatutIa& s) {
  e("connecte", s.connecte);
  e("fournisseur", s.fournisseur);
  e("modele", s.modele);
  e("connexion_en_attente", s.connexion_en_attente);
  e("lien_connexion", s.lien_connexion);
  e("erreur", s.erreur);
  e("agent_disponible", s.agent_disponible);
  e("adresse_refusee", s.adresse_refusee);
}

void noter_erreur_mon_ia(const EtatMonIa& etat, std::optional<std::string_view> code) {
  std::lock_guard<std::mutex> g(etat.verrou);
  if (code)
    etat.champs.erreur = std::string(*code);
  else
    etat.champs.erreur.reset();
}

void deconnecter_mon_ia(const EtatMonIa& etat) {
  if (etat.coffre) etat.coffre->effacer_coffre(ENTREE_MON_IA);
  {
    std::lock_guard<std::mutex> g(etat.verrou);
    etat.champs.modele.reset();
    etat.champs.modele_image.reset();
    // Cleared before the write, so that an "interne" set by a failed write survives.
    etat.champs.erreur.reset();
    // Unlinked all the same (the key is gone); the models the file keeps would come back.
    if (!ecrire_reglages_ia(etat)) etat.champs.erreur = "interne";
  }
}

}  // namespace zarn
