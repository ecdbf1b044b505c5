#include "serveur/compte/operations.hpp"

#include <utility>

#include "noyau/journal.hpp"
#include "noyau/synchro/etat.hpp"
#include "types/casse.hpp"
#include "types/url.hpp"

namespace zarn::compte {

namespace {

constexpr const char* CIBLE = "zarn_serveur::compte";

// The author leaves the service on this device: the journal stops waiting for it.
Resultat<void> oublier_service(const SourceBase& source) {
  auto oubli = avec_source(source, [](Connexion& c) { return synchro::oublier_voie(c, synchro::Voie::Nuage); });
  if (!oubli) journal::avert(CIBLE, "position du service non oubliée", {{"erreur", affichage_erreur(oubli.error())}});
  return oubli;
}

void effacer_fiche(DonneesCompte& i) {
  i.email.reset();
  i.derniere_synchro.reset();
  i.verificateur.reset();
  i.lien.reset();
  i.erreur.reset();
}

}  // namespace

void oublier_service_refuse(EtatCompte& etat, const SourceBase& source) {
  if (!etat.service_refuse.load()) return;
  // Taken back only once done: a refusal seen meanwhile asks for the same.
  if (oublier_service(source)) etat.service_refuse.store(false);
}

Resultat<void> changer_adresse(EtatCompte& etat, const BasePartagee& base, std::string_view texte) {
  std::string adresse(retirer_blancs_unicode(texte));
  while (!adresse.empty() && adresse.back() == '/') adresse.pop_back();
  if (!adresse.empty() && !adresse_nuage_valide(adresse)) {
    noter_erreur(etat, "adresse_invalide");
    return {};
  }
  {
    std::lock_guard l(etat.verrou);
    if (adresse == etat.infos.adresse) return {};
  }
  // The previous service's position and mark would pass for the new one's: they go first, and a
  // change that cannot forget them does not happen.
  TRY(oublier_service(SourceBase{std::nullopt, base}));
  const auto nouvelle = [&](DonneesCompte& d) {
    d.adresse = adresse;
    effacer_fiche(d);
  };
  // Written first: an address the file cannot keep is not taken, and the author stays signed in.
  if (!ecrire_compte(etat, nouvelle)) {
    noter_erreur(etat, "interne");
    return {};
  }
  // Taken once the old pair is gone: no request ever pairs it with the new address.
  oublier_jetons(etat);
  if (!enregistrer_compte(etat, nouvelle)) noter_erreur(etat, "interne");
  return {};
}

Resultat<void> deconnecter_compte(EtatCompte& etat, const BasePartagee& base) {
  // Forgotten first: a sign-out the database cannot take leaves the author signed in.
  TRY(oublier_service(SourceBase{std::nullopt, base}));
  // The pair is forgotten here first, then the service is told: a request going on meanwhile finds
  // the author signed out rather than renewing a pair being given up.
  auto client = client_compte(etat);
  oublier_jetons(etat);
  if (client && client->jetons) {
    const std::string renouvellement = std::move(client->jetons->renouvellement);
    client->jetons.reset();
    (void)synchro::envoyer_requete_nuage(*client, "/compte/deconnexion",
                                         json::Json{{"renouvellement", renouvellement}});
  }
  if (!enregistrer_compte(etat, effacer_fiche)) noter_erreur(etat, "interne");
  return {};
}

void effacer_en_ligne(EtatCompte& etat, const BasePartagee& base) {
  std::optional<std::string> code;
  if (auto client = client_compte(etat); !client) {
    code = client.error();
  } else {
    auto reponse = synchro::requete_autorisee(*client, "DELETE", "/synchro/paquets");
    auto lu = reponse ? synchro::lire_reponse_nuage(*reponse) : Resultat<json::Json>(Echec(reponse.error()));
    if (!lu) code = code_erreur_compte(etat, lu.error());
  }
  // A sign-in the service ended is left as the author's sign-out leaves it.
  oublier_service_refuse(etat, SourceBase{std::nullopt, base});
  if (!code) {
    auto marque = avec_base(base, [](Connexion& c) { return synchro::tout_renvoyer(c, synchro::Voie::Nuage); });
    if (!marque) code = "interne";
  }
  if (!code) {
    if (auto sortie = deconnecter_compte(etat, base); !sortie) code = std::string(message_erreur(sortie.error()).code);
    if (!code) return;
  }
  noter_erreur(etat, *code);
}

}  // namespace zarn::compte
