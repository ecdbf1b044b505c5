#include "noyau/synchro/transport_nuage.hpp"

#include <algorithm>
#include <limits>

#include "noyau/secret.hpp"
#include "types/json_champs.hpp"

namespace zarn::synchro {

namespace {

struct Page {
  std::vector<PaquetRecu> paquets;
  bool suite = false;
};

// A page; the packets' bytes decoded.
Resultat<Page> lire_page(const json::Json& valeur) {
  json::Champs champs(valeur);
  Page page;
  const json::Json* paquets = champs.requis("paquets");
  const json::Json* suite = champs.requis("suite");
  if (paquets && !paquets->is_array()) champs.refuser("« paquets » doit être une liste");
  if (suite && !suite->is_boolean()) champs.refuser("« suite » doit être un booléen");
  auto lu = champs.fin(std::move(page));
  if (!lu) return Echec(Erreur::synchro(std::move(lu.error()), CauseSynchro::Service));
  lu->suite = suite->get<bool>();
  for (const auto& element : *paquets) {
    json::Champs p(element);
    PaquetRecu recu;
    recu.numero = p.entier<std::uint64_t>("numero");
    const std::string donnees = p.texte("donnees");
    recu.appareil = p.texte("appareil");
    auto paquet = p.fin(std::move(recu));
    if (!paquet) return Echec(Erreur::synchro(std::move(paquet.error()), CauseSynchro::Service));
    auto octets = lire_base64_standard(donnees);
    if (!octets)
      return Echec(Erreur::synchro("base64 invalide dans le paquet " + std::to_string(paquet->numero),
                                   CauseSynchro::PaquetIllisible));
    paquet->donnees = std::move(*octets);
    lu->paquets.push_back(std::move(*paquet));
  }
  return std::move(*lu);
}

}  // namespace

Resultat<LotPaquets> recevoir_lot_nuage(ClientNuage& client, std::uint64_t apres, std::size_t octets) {
  LotPaquets lot;
  std::size_t tenus = 0;
  std::uint64_t curseur = apres;
  for (;;) {
    auto page = TRY([&]() -> Resultat<Page> {
      auto reponse = TRY(requete_autorisee(client, "GET", "/synchro/paquets?apres=" + std::to_string(curseur)));
      return lire_page(TRY(lire_reponse_nuage(reponse)));
    }());
    const std::uint64_t avant = curseur;
    for (auto& p : page.paquets) {
      curseur = std::max(curseur, p.numero);
      tenus += p.donnees.size();
      lot.paquets.push_back(std::move(p));
    }
    if (!page.suite || curseur == avant) return lot;
    if (tenus >= octets) {
      lot.suite = true;
      return lot;
    }
  }
}

Resultat<std::vector<PaquetRecu>> recevoir_paquets_nuage(ClientNuage& client, std::uint64_t apres) {
  auto lot = TRY(recevoir_lot_nuage(client, apres, std::numeric_limits<std::size_t>::max()));
  return std::move(lot.paquets);
}

Resultat<std::uint64_t> envoyer_paquet_nuage(ClientNuage& client, PaquetSortant paquet) {
  const json::Json corps{{"appareil", std::move(paquet.appareil)}, {"donnees", base64_standard(paquet.donnees)}};
  auto reponse = TRY(requete_autorisee(client, "POST", "/synchro/paquets", std::optional<json::Json>(corps)));
  const auto valeur = TRY(lire_reponse_nuage(reponse));
  if (valeur.is_object())
    if (auto it = valeur.find("numero"); it != valeur.end() && it->is_number_unsigned())
      return it->get<std::uint64_t>();
  return Echec(Erreur::synchro("numéro absent", CauseSynchro::Service));
}

}  // namespace zarn::synchro
