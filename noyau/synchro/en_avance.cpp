#include "noyau/synchro/en_avance.hpp"

#include "noyau/synchro/reception.hpp"

namespace zarn::synchro {

Resultat<SuiviEnAvance> SuiviEnAvance::preparer(
    Connexion& c, const ChangementsRecus& recus, std::size_t nombre_recus, std::uint64_t maintenant,
    const std::function<Resultat<bool>(std::string_view uuid)>& locale_non_envoyee) {
  SuiviEnAvance s;
  s.nombre_recus_ = nombre_recus;
  s.notees_ = TRY(lire_versions_en_avance(c));
  // The version here of a row first met now.
  const auto version_locale = [&](std::string_view uuid, std::string_view table) -> Resultat<std::optional<Hlc>> {
    if (TRY(locale_non_envoyee(uuid))) return TRY(lire_horloge_avant(c, uuid));
    const auto ligne = TRY(lire_ligne_synchro(c, table, uuid));
    return ligne ? ligne->hlc : std::nullopt;
  };
  // Those that waited: noted, or (noted by no earlier receive) still beyond the bound.
  for (std::size_t i = nombre_recus; i < recus.size(); ++i) {
    const auto v = recus.vue(i);
    const auto h = lire_hlc(v.hlc);
    if (!h) continue;
    const std::string uuid(v.uuid);
    if (auto n = s.notees_.find(uuid); n != s.notees_.end())
      s.lignes_[uuid] = {n->second, h->appareil, std::nullopt, std::nullopt};
    else if (trop_en_avance(*h, maintenant))
      s.lignes_[uuid] = {TRY(version_locale(v.uuid, v.table)), h->appareil, std::nullopt, std::nullopt};
  }
  // Those that arrive beyond the bound, the first of each row.
  std::unordered_map<std::string, std::size_t> nouvelles;
  for (std::size_t i = 0; i < nombre_recus; ++i) {
    const auto v = recus.vue(i);
    const auto h = lire_hlc(v.hlc);
    if (!h || !trop_en_avance(*h, maintenant) || s.lignes_.contains(std::string(v.uuid))) continue;
    s.lignes_[std::string(v.uuid)] = {TRY(version_locale(v.uuid, v.table)), h->appareil, i, std::nullopt};
    nouvelles.emplace(v.uuid, i);
  }
  // The newest version of such a row that the lot brings before it is the one it met.
  if (!nouvelles.empty())
    for (std::size_t i = 0; i < nombre_recus; ++i) {
      const auto v = recus.vue(i);
      const auto it = nouvelles.find(std::string(v.uuid));
      if (it == nouvelles.end() || i >= it->second) continue;
      auto& avant = s.lignes_[it->first].avant;
      if (auto h = lire_hlc(v.hlc); h && !trop_en_avance(*h, maintenant) && (!avant || *h > *avant))
        avant = std::move(h);
    }
  return s;
}

bool SuiviEnAvance::avant_dans_le_magasin(std::size_t r, std::size_t s) const {
  // What waited came before everything received now.
  if (r >= nombre_recus_) return s < nombre_recus_;
  return s < nombre_recus_ && r < s;
}

IssueEnAvance SuiviEnAvance::decider(std::string_view uuid, const Hlc& entrant, bool en_avance, std::size_t rang,
                                     const std::optional<Hlc>& locale) {
  const auto it = lignes_.find(std::string(uuid));
  if (it == lignes_.end() || entrant.appareil != it->second.appareil) return IssueEnAvance::Sans;
  auto& l = it->second;
  if (l.fin) return avant_dans_le_magasin(rang, *l.fin) ? IssueEnAvance::Remplacee : IssueEnAvance::Sans;
  // Waiting still; or its device's earlier version, before it in the store. A change of the lot
  // that follows it there is its device's later one whatever its clock (the same store keeps a
  // device's changes in order: one that reaches this device late through a second store is met
  // again after it); one that follows a change waiting from before the lot must also be newer than
  // the version it met (through the other store, an older one can come after it).
  if (en_avance || (l.rang && rang < *l.rang && rang < nombre_recus_) || (!l.rang && l.avant && entrant <= *l.avant))
    return IssueEnAvance::Sans;
  l.fin = rang;
  // The version the waiting change met, or one its own device made since, is what it replaces.
  const bool a_cote = locale && (!l.avant || *locale != *l.avant) && locale->appareil != l.appareil;
  return a_cote ? IssueEnAvance::ACote : IssueEnAvance::Sans;
}

Resultat<void> SuiviEnAvance::ecrire(Connexion& c, const std::unordered_set<std::string>& attendent) const {
  for (const auto& [uuid, l] : lignes_) {
    const bool garder = !l.fin && attendent.contains(uuid);
    const auto n = notees_.find(uuid);
    if (garder && (n == notees_.end() || n->second != l.avant))
      TRY(noter_version_en_avance(c, uuid, l.avant));
    else if (!garder && n != notees_.end())
      TRY(oublier_version_en_avance(c, uuid));
  }
  // A note whose row no longer waits at all.
  for (const auto& [uuid, avant] : notees_)
    if (!lignes_.contains(uuid)) TRY(oublier_version_en_avance(c, uuid));
  return {};
}

}  // namespace zarn::synchro
