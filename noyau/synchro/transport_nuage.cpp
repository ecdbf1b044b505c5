#include "noyau/synchro/transport_nuage.hpp"

#include <algorithm>
#include <optional>

#include "noyau/fichier_deverse.hpp"
#include "noyau/secret.hpp"
#include "noyau/synchro/page_nuage.hpp"

namespace zarn::synchro {

namespace {

// A refusal's body is kept for its error text, this much of it.
constexpr std::size_t REFUS_GARDE = 64 * 1024;

// One page as it arrives, into the file, up to `page_max` bytes; whether it was cut there (the
// page goes on).
Resultat<bool> telecharger_page(ClientNuage& client, std::uint64_t apres, FichierDeverse& fichier,
                                std::size_t page_max) {
  long statut = 0;
  bool coupee = false;
  std::string refus;
  std::optional<Erreur> ecriture;
  const service::FluxReponse flux{
      [&](long s, std::optional<std::uint64_t>) {
        // Each reply of the call starts afresh (a refused token's, then the repeat's).
        statut = s;
        refus.clear();
        if (auto vide = fichier.vider(); !vide) {
          ecriture = vide.error();
          return false;
        }
        return true;
      },
      [&](std::string_view morceau) {
        if (statut < 200 || statut > 299) {
          refus.append(morceau.substr(0, REFUS_GARDE - std::min(REFUS_GARDE, refus.size())));
          return true;
        }
        const std::size_t place = page_max - static_cast<std::size_t>(fichier.taille());
        if (auto ecrit = fichier.ajouter(morceau.substr(0, place)); !ecrit) {
          ecriture = ecrit.error();
          return false;
        }
        coupee = morceau.size() > place;
        return !coupee;
      }};
  auto reponse =
      requete_autorisee(client, "GET", "/synchro/paquets?apres=" + std::to_string(apres), std::nullopt, &flux);
  if (ecriture) return Echec(std::move(*ecriture));
  if (coupee) return true;
  if (!reponse) return Echec(std::move(reponse.error()));
  if (reponse->statut < 200 || reponse->statut > 299) {
    reponse->corps = std::move(refus);
    return Echec(lire_reponse_nuage(*reponse).error());
  }
  return false;
}

}  // namespace

Resultat<LotPaquets> recevoir_lot_nuage(ClientNuage& client, std::uint64_t apres, std::size_t octets,
                                        const std::filesystem::path& dossier, std::size_t page_max) {
  auto fichier = TRY(FichierDeverse::creer(dossier, "reception-nuage"));
  LotPaquets lot;
  std::size_t tenus = 0;
  std::uint64_t curseur = apres;
  for (;;) {
    const bool coupee = TRY(telecharger_page(client, curseur, fichier, page_max));
    auto page = TRY(lire_page_nuage(fichier, coupee));
    if (coupee && page.paquets.empty())
      return Echec(Erreur::synchro("paquet trop grand après le numéro " + std::to_string(curseur) + " (plus de " +
                                       std::to_string(page_max) + " octets)",
                                   CauseSynchro::PaquetIllisible));
    const std::uint64_t avant = curseur;
    for (auto& p : page.paquets) {
      curseur = std::max(curseur, p.numero);
      tenus += p.donnees.size();
      lot.paquets.push_back(std::move(p));
    }
    if (!page.suite || curseur == avant) return lot;
    // A page cut short ends the lot: what it held is applied before the rest is asked for.
    if (coupee || tenus >= octets) {
      lot.suite = true;
      return lot;
    }
  }
}

Resultat<std::uint64_t> envoyer_paquet_nuage(ClientNuage& client, PaquetSortant paquet) {
  // The body (the packet in base64) is not built for a request that could not leave.
  if (auto arret = service::arret_service(client.agent, client.abandon)) return Echec(std::move(*arret));
  const json::Json corps{{"appareil", std::move(paquet.appareil)}, {"donnees", base64_standard(paquet.donnees)}};
  auto reponse = TRY(requete_autorisee(client, "POST", "/synchro/paquets", std::optional<json::Json>(corps)));
  const auto valeur = TRY(lire_reponse_nuage(reponse));
  if (valeur.is_object())
    if (auto it = valeur.find("numero"); it != valeur.end() && it->is_number_unsigned())
      return it->get<std::uint64_t>();
  return Echec(Erreur::synchro("numéro absent", CauseSynchro::Service));
}

}  // namespace zarn::synchro
