#include "serveur/rythme/detecteur.hpp"

#include <algorithm>

namespace zarn::rythme {

namespace {

std::uint64_t ecart(std::uint64_t t, std::uint64_t avant) { return t > avant ? t - avant : 0; }

}  // namespace

DetectionRythme DetecteurRythme::mesurer(float f0, float f1, std::uint64_t t) {
  DetectionRythme sortie;
  while (!historique.empty() && ecart(t, historique.front().t) > FENETRE_MS) historique.pop_front();

  float somme_f0 = 0, somme_f1 = 0;
  for (const auto& e : historique) {
    somme_f0 += e.f0;
    somme_f1 += e.f1;
  }
  const float n = historique.empty() ? 1.0f : static_cast<float>(historique.size());
  // The current block is left out of the f0 mean (a beat stands out against what came before)
  // and taken into the f1 mean (a first loud block already counts as sound).
  const float moyenne_f0 = somme_f0 / n;
  const float moyenne_f1 = (f1 + somme_f1) / (n + 1.0f);
  const bool jeune = historique.empty() || ecart(t, historique.front().t) <= JEUNESSE_MS;
  const bool sonore = moyenne_f1 > SEUIL_SONORE;

  if (sonore == son) {
    bascule_depuis.reset();
  } else if (!bascule_depuis) {
    bascule_depuis = t;
  } else if (ecart(t, *bascule_depuis) >= (sonore ? TENUE_ECOUTE_MS : TENUE_SILENCE_MS)) {
    son = sonore;
    bascule_depuis.reset();
    sortie.etat = EvenementRythme::de_etat(sonore ? ETAT_ECOUTE : ETAT_SILENCE);
  }

  if (sonore && !jeune && (!dernier_bat || ecart(t, *dernier_bat) >= ECART_BATS_MS) && f0 > SEUIL_BAT * moyenne_f0 &&
      moyenne_f0 > 0 && f0 > f0_precedent) {
    const float ratio = f0 / moyenne_f0;
    const float f = std::min((ratio - 1.0f) * 0.5f, 1.0f);
    dernier_bat = t;
    sortie.bat = EvenementRythme::bat(f, ratio > SEUIL_GROS);
  }

  f0_precedent = f0;
  historique.push_back({t, f0, f1});
  return sortie;
}

void DetecteurRythme::remettre_a_zero() {
  dernier_bat.reset();
  bascule_depuis.reset();
  historique = {};  // releases the storage too
  f0_precedent = 0;
  son = false;
}

}  // namespace zarn::rythme
