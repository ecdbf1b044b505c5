/*
 * Keeps the faults in insertion order and turns the first match into a scripted answer. Both
 * prendre and repondre go through retirer, which picks the fault and uses it up if it was for one
 * request, then reponse_de, which builds its answer. They differ in that repondre can also run the
 * fake's own handler.
 */
#include "kit_test/pannes.hpp"

#include <algorithm>

namespace zarn::test {

void Pannes::injecter_json(const json::Json& v) {
  Panne p;
  p.methode = v.value("methode", std::string("GET"));
  p.chemin = v.value("chemin", chemin_);
  p.statut = static_cast<std::uint16_t>(v.value("statut", 500));
  if (v.contains("corps")) p.corps = v["corps"].get<std::string>();
  p.delai = std::chrono::milliseconds(v.value("delai_ms", 0));
  p.fermer = v.value("fermer", false);
  p.premier_seulement = v.value("premier_seulement", true);
  p.apres = v.value("apres", false);
  p.retenir = v.value("retenir", false);
  pannes_.push_back(std::move(p));
}

std::optional<Panne> Pannes::retirer(const RequeteRecue& r) {
  const auto it = std::ranges::find_if(pannes_, [&](const Panne& p) {
    // A fault on "/files/" matches "/files/7", while one on "/files" matches that exact path only.
    return p.methode == r.methode &&
           (p.chemin == r.chemin || (p.chemin.ends_with('/') && r.chemin.starts_with(p.chemin)));
  });
  if (it == pannes_.end()) return std::nullopt;
  // Copied first, since erase invalidates the iterator.
  Panne panne = *it;
  if (it->premier_seulement) pannes_.erase(it);
  return panne;
}

ReponseScriptee Pannes::reponse_de(const Panne& p) const {
  ReponseScriptee reponse = ReponseScriptee::json(p.corps.value_or(corps_), p.statut);
  reponse.delai = p.delai;
  reponse.fermer_sans_repondre = p.fermer;
  reponse.retenue = p.retenir;
  return reponse;
}

std::optional<ReponseScriptee> Pannes::prendre(const RequeteRecue& r) {
  auto panne = retirer(r);
  if (!panne) return std::nullopt;
  return reponse_de(*panne);
}

ReponseScriptee Pannes::repondre(const RequeteRecue& r, const std::function<ReponseScriptee()>& executer) {
  auto panne = retirer(r);
  if (!panne) return executer();
  // Run for its effects alone; its reply is dropped.
  if (panne->apres) (void)executer();
  return reponse_de(*panne);
}

}  // namespace zarn::test
