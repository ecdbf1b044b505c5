#include "serveur/rythme/routes.hpp"

#include "serveur/rythme/flux.hpp"

namespace zarn {

namespace {

// `demander`: an integer from 0 to 255, 0 when absent; anything else is the query's 400.
http::Extrait<std::uint8_t> lire_demander(const http::Requete& q) {
  auto n = TRY(http::naturel_requete(q, "demander", 0));
  if (n > 255)
    return tl::unexpected(
        http::refus_texte(400, "Failed to deserialize query string: demander: number too large to fit in target type"));
  return static_cast<std::uint8_t>(n);
}

}  // namespace

void inscrire_routes_rythme(http::Routeur& r, const EtatServeur& etat) {
  // A state built without the capture (tests of other features) still answers the stream.
  auto hub = etat.rythme ? etat.rythme : rythme::HubRythme::creer(nullptr);
  r.ajouter_flux(
      http::Methode::Get, "/api/rythme/flux",
      [hub](const http::Requete& q) -> http::CorpsFlux {
        if (auto demander = lire_demander(q)) return rythme::preparer_flux_rythme(*hub, *demander);
        return {};
      },
      {},
      [](const http::Requete& q) -> std::optional<ReponseHttp> {
        if (auto demander = lire_demander(q); !demander) return std::move(demander).error();
        return std::nullopt;
      });
}

}  // namespace zarn
