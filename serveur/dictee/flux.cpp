#include "serveur/dictee/flux.hpp"

#include <algorithm>

namespace zarn::dictee {

namespace {

// How often a quiet stream looks whether its client is still there.
constexpr std::chrono::milliseconds COUP_D_OEIL{100};

void diffuser_dictee(AnneauDiffusion<EvenementDictee>::Abonne& recepteur, http::EcrivainFlux& ecrivain,
                     std::chrono::milliseconds veille) {
  auto dernier_envoi = std::chrono::steady_clock::now();
  for (;;) {
    if (auto e = recepteur.recevoir(std::min(COUP_D_OEIL, veille))) {
      if (!ecrivain.envoyer({}, json_evenement_dictee(*e))) return;
      dernier_envoi = std::chrono::steady_clock::now();
      continue;
    }
    if (recepteur.ferme() || !ecrivain.ouvert()) return;
    if (std::chrono::steady_clock::now() - dernier_envoi >= veille) {
      if (!ecrivain.commentaire({})) return;
      dernier_envoi = std::chrono::steady_clock::now();
    }
  }
}

}  // namespace

http::CorpsFlux preparer_flux_dictee(HubDicteeNative& hub, std::chrono::milliseconds veille) {
  // std::function wants a copyable body: the subscription is shared with it.
  auto recepteur = std::make_shared<AnneauDiffusion<EvenementDictee>::Abonne>(hub.emetteur().abonner());
  return [recepteur, veille](http::EcrivainFlux& e) { diffuser_dictee(*recepteur, e, veille); };
}

}  // namespace zarn::dictee
