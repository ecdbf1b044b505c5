/*
 * Maps the HTTP paths under /api/mise-a-jour onto the update engine's functions and turns their
 * results into JSON. Each handler captures its own shared pointer to the one engine, so the engine
 * lives at least as long as the handlers do. They keep nothing between requests: progress, channel
 * and registry stay in the engine.
 */
#include "serveur/mise_a_jour/routes.hpp"

#include "serveur/http/requete.hpp"
#include "serveur/mise_a_jour/demandes.hpp"
#include "serveur/mise_a_jour/installeur.hpp"
#include "serveur/mise_a_jour/paquet.hpp"
#include "serveur/plateforme/ouvreur.hpp"

namespace zarn {

namespace {

// Goes from the shape to the value: an object, the field present, given once, then a boolean.
// {"essai":true} yields true, while {"essai":"true"} is refused rather than converted.
tl::expected<bool, std::string> lire_canal(const json::Json& j) {
  if (!j.is_object()) return tl::unexpected(std::string("invalid type: expected struct Canal"));
  const auto it = j.find("essai");
  if (it == j.end()) return tl::unexpected(std::string("missing field `essai`"));
  if (json::en_double(*it)) return tl::unexpected(std::string("duplicate field `essai`"));
  if (!it->is_boolean()) return tl::unexpected(std::string("essai: invalid type, expected a boolean"));
  return it->get<bool>();
}

ReponseHttp canal(bool essai) {
  json::JsonOrdonne j = json::JsonOrdonne::object();
  j["essai"] = essai;
  return repondre_json(j);
}

}  // namespace

void inscrire_routes_mise_a_jour(http::Routeur& r, const EtatServeur& etat) {
  // A state built without the engine (tests of other features) gets one with no address.
  const auto maj =
      etat.mise_a_jour ? etat.mise_a_jour : maj::creer_mise_a_jour(std::nullopt, std::make_shared<OuvreurJournal>());
  r.get("/api/mise-a-jour", [maj](const http::Requete& q) -> ReponseHttp {
    // An absent parameter passes and counts as false; the comparison is exact, so "1" or "TRUE"
    // gets a 400.
    const auto brut = TRY(http::parametre_unique(q, "auto"));
    if (brut && *brut != "true" && *brut != "false")
      return http::refus_texte(400,
                               "Failed to deserialize query string: auto: provided string was not `true` or "
                               "`false`");
    return repondre_json(json::JsonOrdonne(maj::verifier_a_la_demande(*maj, brut == "true", maj::secondes_unix())));
  });
  r.get("/api/mise-a-jour/canal", [maj](const http::Requete&) { return canal(maj->essai.load()); });
  r.post("/api/mise-a-jour/canal", [maj](const http::Requete& q) -> ReponseHttp {
    const bool essai = TRY(http::corps_lu(q, lire_canal));
    // Answers with what changer_canal returns, not with the value asked for.
    return canal(maj::changer_canal(*maj, essai));
  });
  r.get("/api/mise-a-jour/nouveautes",
        [maj](const http::Requete&) { return repondre_json(json::JsonOrdonne(maj::lire_nouveautes(*maj))); });
  r.post("/api/mise-a-jour/nouveautes/vues", [maj](const http::Requete&) {
    maj::marquer_nouveautes_vues(*maj);
    return repondre_json(json::JsonOrdonne(true));
  });
  r.post("/api/mise-a-jour/paquet",
         [maj](const http::Requete&) { return repondre_json(json::JsonOrdonne(maj::installer_paquet_annonce(*maj))); });
  r.post("/api/mise-a-jour/pret", [maj](const http::Requete&) {
    // The answer is true even when no package is on trial, as confirmer_paquet then does nothing.
    maj::confirmer_paquet(*maj);
    return repondre_json(json::JsonOrdonne(true));
  });
  r.post("/api/mise-a-jour/installer",
         [maj](const http::Requete&) { return repondre_json(json::JsonOrdonne(maj::demander_installation(*maj))); });
  // copie takes a snapshot under the value's lock, so a poll during a download sees one consistent
  // state.
  r.get("/api/mise-a-jour/installation",
        [maj](const http::Requete&) { return repondre_json(json::JsonOrdonne(maj->installation.copie())); });
  r.post("/api/mise-a-jour/ouvrir", [maj](const http::Requete&) {
    return repondre_json(json::JsonOrdonne(maj::ouvrir_page_telechargement(*maj)));
  });
}

}  // namespace zarn
