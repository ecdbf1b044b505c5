#include "serveur/ia/catalogue.hpp"

#include "noyau/attente_longue.hpp"

namespace zarn {

tl::expected<json::Json, std::string_view> lire_catalogue_ia(const EtatMonIa& etat,
                                                             std::optional<std::size_t> taille_max) {
  if (!etat.base) return tl::unexpected<std::string_view>("adresse_refusee");
  http_client::OptionsClient options = etat.client ? etat.client->options() : http_client::OptionsClient{};
  if (taille_max) options.taille_max = *taille_max;
  const http_client::ClientHttp client(options);
  auto reponse = [&] {
    // The marketplace may be slow to answer: the request pool lends this seat meanwhile.
    AttenteLongue attente;
    return client.envoyer({"GET", *etat.base + "/api/v1/models", {}, ""});
  }();
  if (!reponse) {
    // A reply past the cap did arrive: the marketplace answered something we will not read.
    return tl::unexpected<std::string_view>(
        reponse.error().genre == http_client::EchecHttp::Genre::TropLong ? "serveur" : "hors_ligne");
  }
  if (reponse->statut < 200 || reponse->statut > 299) return tl::unexpected<std::string_view>("serveur");
  auto corps = json::lire(reponse->corps, json::Doublons::GarderDernier);
  if (!corps) return tl::unexpected<std::string_view>("serveur");
  return std::move(*corps);
}

}  // namespace zarn
