#include "serveur/rythme/flux.hpp"

namespace zarn::rythme {

namespace {

// How often a quiet stream looks whether its client is still there.
constexpr std::chrono::milliseconds COUP_D_OEIL{100};

void diffuser_rythme(HubRythme::Abonnement& abonnement, http::EcrivainFlux& ecrivain,
                     std::chrono::milliseconds veille) {
  if (!ecrivain.envoyer({}, json_evenement_rythme(EvenementRythme::de_etat(abonnement.premier_etat)))) return;
  auto dernier_envoi = std::chrono::steady_clock::now();
  for (;;) {
    const auto attente = std::min(COUP_D_OEIL, veille);
    if (auto e = abonnement.recepteur.recevoir(attente)) {
      if (!ecrivain.envoyer({}, json_evenement_rythme(*e))) return;
      dernier_envoi = std::chrono::steady_clock::now();
      continue;
    }
    if (abonnement.recepteur.ferme() || !ecrivain.ouvert()) return;
    if (std::chrono::steady_clock::now() - dernier_envoi >= veille) {
      if (!ecrivain.commentaire({})) return;
      dernier_envoi = std::chrono::steady_clock::now();
    }
  }
}

}  // namespace

http::CorpsFlux preparer_flux_rythme(HubRythme& hub, std::uint8_t demander, std::chrono::milliseconds veille) {
  // std::function wants a copyable body: the subscription is shared with it.
  auto abonnement = std::make_shared<HubRythme::Abonnement>(hub.abonner(demander));
  return [abonnement, veille](http::EcrivainFlux& e) { diffuser_rythme(*abonnement, e, veille); };
}

}  // namespace zarn::rythme
