#include "noyau/synchro/transport_nuage.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <span>

#include "noyau/fichier_deverse.hpp"
#include "noyau/secret.hpp"
#include "noyau/synchro/page_nuage.hpp"
#include "types/json.hpp"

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

// One piece of a request body laid out end to end with others: a text as it is, or the base64 of
// bytes.
struct PieceCorps {
  std::string_view octets;
  bool en_base64 = false;
  std::uint64_t taille() const { return en_base64 ? longueur_base64_standard(octets.size()) : octets.size(); }
};

// Bytes [decalage, decalage + n) of the pieces end to end, none of them written whole.
void lire_pieces(std::span<const PieceCorps> pieces, std::uint64_t decalage, char* tampon, std::size_t n) {
  for (const auto& p : pieces) {
    if (n == 0) return;
    const std::uint64_t taille = p.taille();
    if (decalage >= taille) {
      decalage -= taille;
      continue;
    }
    const auto k = static_cast<std::size_t>(std::min<std::uint64_t>(n, taille - decalage));
    if (p.en_base64)
      extrait_base64_standard(p.octets, decalage, tampon, k);
    else
      std::memcpy(tampon, p.octets.data() + decalage, k);
    tampon += k;
    n -= k;
    decalage = 0;
  }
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
  // The body is not built for a request that could not leave.
  if (auto arret = service::arret_service(client.agent, client.abandon)) return Echec(std::move(*arret));
  // {"appareil": …, "donnees": base64}, its base64 written piece by piece as it is sent: a packet
  // carrying a picture is never held again in base64.
  std::string debut = "{\"appareil\":";
  json::ajouter_texte(debut, paquet.appareil);
  debut += ",\"donnees\":\"";
  const std::array<PieceCorps, 3> pieces{{{debut}, {paquet.donnees, true}, {"\"}"}}};
  std::uint64_t taille = 0;
  for (const auto& p : pieces) taille += p.taille();
  http_client::SourceCorps corps{
      taille, [&](std::uint64_t decalage, char* tampon, std::size_t n) { lire_pieces(pieces, decalage, tampon, n); }};
  auto reponse = TRY(requete_autorisee(client, "/synchro/paquets", std::move(corps)));
  const auto valeur = TRY(lire_reponse_nuage(reponse));
  if (valeur.is_object())
    if (auto it = valeur.find("numero"); it != valeur.end() && it->is_number_unsigned())
      return it->get<std::uint64_t>();
  return Echec(Erreur::synchro("numéro absent", CauseSynchro::Service));
}

}  // namespace zarn::synchro
