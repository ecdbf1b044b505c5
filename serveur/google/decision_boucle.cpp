/*
 * Decides turn by turn whether the loop runs; the memory is passed by value, so the caller must
 * keep the copy each function returns.
 */
#include "serveur/google/decision_boucle.hpp"

namespace zarn::google {

TourBoucle decider_tour(MemoireBoucle m, bool en_attente, InstantBoucle maintenant, const ReglesBoucle& r) {
  if (!en_attente)
    m.attente_depuis.reset();
  else if (!m.attente_depuis)
    m.attente_depuis = maintenant;
  const bool attente_longue = m.attente_depuis && maintenant - *m.attente_depuis >= r.attente_min;
  bool du = !m.derniere_execution || attente_longue || maintenant - *m.derniere_execution >= r.periode;
  // The offline pause outweighs even a first run or a wake-up: 59 s after the failure nothing
  // goes, at 60 s it may.
  if (du && m.hors_ligne_depuis) du = maintenant - *m.hors_ligne_depuis >= r.recul_hors_ligne;
  return {du, m};
}

MemoireBoucle apres_run(MemoireBoucle m, InstantBoucle maintenant, bool reussi, bool hors_ligne) {
  m.derniere_execution = maintenant;
  if (hors_ligne)
    m.hors_ligne_depuis = maintenant;
  else
    m.hors_ligne_depuis.reset();
  // After a failure the waiting start stays, so the changes remain due.
  if (reussi) m.attente_depuis.reset();
  return m;
}

MemoireBoucle apres_reveil(MemoireBoucle m) {
  m.derniere_execution.reset();
  return m;
}

}  // namespace zarn::google
