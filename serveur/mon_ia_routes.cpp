/*
 * Binds the account's HTTP paths to their handlers, and does the reading of queries and bodies
 * that comes before them. A request with a bad query or body is answered here with a 4xx and does
 * not reach the account logic; otherwise the extracted values go to a route_* function, whose
 * response is returned unchanged. The handlers share one account state and one chat object, both
 * held by the lambdas themselves.
 */
#include "serveur/mon_ia_routes.hpp"

#include "serveur/mon_ia_connexion.hpp"
#include "serveur/mon_ia_modeles.hpp"

namespace zarn {

namespace {

// One optional query parameter; a repeated or badly escaped one is refused as the query
// extractor does, before the handler runs.
tl::expected<std::optional<std::string>, ReponseHttp> parametre_unique(const http::Requete& r, std::string_view nom) {
  // Stays empty when the parameter is absent, which is distinct from an empty value.
  std::optional<std::string> trouve;
  std::string_view reste = r.requete;
  while (!reste.empty()) {
    const auto fin = reste.find('&');
    const auto paire = reste.substr(0, fin);
    // The last pair needs its own case: npos + 1 wraps to 0, so the same text would be read again
    // without end.
    reste = fin == std::string_view::npos ? std::string_view{} : reste.substr(fin + 1);
    const auto egal = paire.find('=');
    // The name is decoded before it is compared, so "c%6Fde=1" counts as `code`, also when looking
    // for duplicates. A bad escape in the name of an unrelated parameter refuses the query too,
    // while its value is not decoded.
    auto n = http::decoder_pourcent(paire.substr(0, egal), true);
    if (!n) return tl::unexpected(http::refus_texte(400, "Failed to deserialize query string: invalid escape"));
    if (*n != nom) continue;
    // A bare "code" without "=" is present with an empty value, as is "code=".
    auto v = egal == std::string_view::npos ? std::optional<std::string>(std::string{})
                                            : http::decoder_pourcent(paire.substr(egal + 1), true);
    if (!v) return tl::unexpected(http::refus_texte(400, "Failed to deserialize query string: invalid escape"));
    if (trouve)
      return tl::unexpected(
          http::refus_texte(400, "Failed to deserialize query string: duplicate field `" + std::string(nom) + "`"));
    trouve = std::move(*v);
  }
  return trouve;
}

// The body {"modele": text}; refusals as the JSON extractor gives them.
tl::expected<std::string, ReponseHttp> choix_modele(const http::Requete& r) {
  // Refusals made while reading the body are passed on as they are; the checks below concern the
  // shape of valid JSON and answer 422.
  auto j = http::corps_json(r);
  if (!j) return tl::unexpected(std::move(j.error()));
  const std::string prefixe = "Failed to deserialize the JSON body into the target type: ";
  if (!j->is_object()) return tl::unexpected(http::refus_texte(422, prefixe + "expected an object"));
  auto m = j->find("modele");
  if (m == j->end()) return tl::unexpected(http::refus_texte(422, prefixe + "missing field `modele`"));
  if (!m->is_string()) return tl::unexpected(http::refus_texte(422, prefixe + "`modele`: expected a string"));
  return m->get<std::string>();
}

}  // namespace

// The order of the calls is the order in which the router lists the routes. Each lambda copies the
// pointers it uses, so the state and the chat object live as long as the routes do.
void enregistrer_routes_ia(http::Routeur& routeur, std::shared_ptr<const EtatMonIa> mon_ia, DiscussionPartagee agent,
                           PageRetour page) {
  using http::Methode;
  routeur.ajouter(Methode::Get, "/api/ia",
                  [mon_ia, agent](const http::Requete&) { return route_statut_ia(*mon_ia, agent.get()); });
  routeur.ajouter(Methode::Post, "/api/ia/connexion",
                  [mon_ia, agent](const http::Requete&) { return route_connexion_ia(*mon_ia, agent.get()); });
  routeur.ajouter(Methode::Get, "/api/ia/retour", [mon_ia, page](const http::Requete& r) {
    // Both parameters are read before the return is handled, so a repeated `state` cannot use up a
    // sign-in. For "code=a&code=b" the answer is a 400 in plain text, not the return page.
    auto code = parametre_unique(r, "code");
    if (!code) return std::move(code.error());
    auto state = parametre_unique(r, "state");
    if (!state) return std::move(state.error());
    // The page callback borrows `r` and `page` by reference, so it is valid only during this call
    // and must not be stored.
    return route_retour_ia(*mon_ia, *code, *state, [&](bool succes) { return page(r, succes); });
  });
  routeur.ajouter(Methode::Get, "/api/ia/modeles", [mon_ia](const http::Requete&) { return route_modeles_ia(*mon_ia); });
  routeur.ajouter(Methode::Post, "/api/ia/modele", [mon_ia, agent](const http::Requete& r) {
    auto m = choix_modele(r);
    if (!m) return std::move(m.error());
    return route_modele_ia(*mon_ia, *m, agent.get());
  });
  routeur.ajouter(Methode::Post, "/api/ia/modele-image", [mon_ia, agent](const http::Requete& r) {
    auto m = choix_modele(r);
    if (!m) return std::move(m.error());
    return route_modele_image_ia(*mon_ia, *m, agent.get());
  });
  routeur.ajouter(Methode::Post, "/api/ia/deconnexion",
                  [mon_ia, agent](const http::Requete&) { return route_deconnexion_ia(*mon_ia, agent.get()); });
}

}  // namespace zarn
