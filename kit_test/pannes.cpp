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
  pannes_.push_back(std::move(p));
}

std::optional<ReponseScriptee> Pannes::prendre(const RequeteRecue& r) {
  const auto it = std::ranges::find_if(pannes_, [&](const Panne& p) {
    return p.methode == r.methode &&
           (p.chemin == r.chemin || (p.chemin.ends_with('/') && r.chemin.starts_with(p.chemin)));
  });
  if (it == pannes_.end()) return std::nullopt;
  ReponseScriptee reponse = ReponseScriptee::json(it->corps.value_or(corps_), it->statut);
  reponse.delai = it->delai;
  reponse.fermer_sans_repondre = it->fermer;
  if (it->premier_seulement) pannes_.erase(it);
  return reponse;
}

}  // namespace zarn::test
