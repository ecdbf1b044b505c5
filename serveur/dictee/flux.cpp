#include "serveur/dictee/flux.hpp"

#include <algorithm>

namespace zarn::dictee {

namespace {

// How often a quiet stream looks whether its client is still there.
constexpr std::chrono::milliseconds COUP_D_OEIL{100};

}  // namespace

void diffuser_dictee(HubDicteeNative& hub, http::EcrivainFlux& ecrivain, std::chrono::milliseconds veille) {
  auto recepteur = hub.emetteur().abonner();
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

}  // namespace zarn::dictee
