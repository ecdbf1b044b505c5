/*
 * Reads the local sync tables and edits the keys each store has in synchro_etat. The mark
 * functions fold the stores in VOIES into one value, a minimum or a maximum. tout_renvoyer and
 * oublier_voie both delete a store's keys and then recompute the `envoye` flags under one
 * PointDeReprise, because the common mark depends on which stores still have one.
 */
#include "noyau/synchro/etat.hpp"

#include <algorithm>

#include "noyau/base/ligne.hpp"
#include "noyau/synchro/sql.hpp"

namespace zarn::synchro {

namespace {

// Removes the rows instead of zeroing them: a store without a mark drops out of marque_commune,
// while a mark of 0 would hold the minimum at 0.
void effacer_cles(Connexion& c, Voie v) {
  for (const auto& cle : cles_de_voie(v)) executer_avec(c, "DELETE FROM synchro_etat WHERE cle = ?1", cle);
}

}  // namespace

Resultat<bool> changements_en_attente(Connexion& c, Voie v) {
  const bool complet = TRY(attend_etat_complet(c, v));
  const auto non_envoyees = TRY(non_envoyees_a(c, v));
  return sans_exception([&]() -> Resultat<bool> {
    if (complet) return ligne_existe(c, "SELECT 1 FROM synchro_ligne LIMIT 1");
    SQLite::Statement q(c,
                        "SELECT EXISTS (SELECT 1 FROM synchro_ligne WHERE sale = 1) "
                        "OR EXISTS (SELECT 1 FROM synchro_journal WHERE " +
                            non_envoyees.condition + ")");
    // The condition text and its values come from the same object, so they must be bound here,
    // before the step.
    non_envoyees.lier(q);
    if (!q.executeStep()) return false;
    return lire_ligne_seule<bool>(q);
  });
}

Resultat<std::optional<std::string>> uuid_de_ligne(Connexion& c, std::string_view table, std::int64_t rowid) {
  return sans_exception([&]() -> Resultat<std::optional<std::string>> {
    auto& st = c.preparer("SELECT uuid FROM synchro_ligne WHERE table_nom = ?1 AND rowid_local = ?2");
    const RemiseAZero raz(st);
    st.bind(1, std::string(table));
    st.bind(2, rowid);
    if (!st.executeStep()) return std::nullopt;
    std::optional<std::string> uuid = TRY(lire_ligne_seule<std::string>(st));
    return uuid;
  });
}

Resultat<std::optional<InscriptionLigne>> inscription_de_ligne(Connexion& c, std::string_view table,
                                                               std::int64_t rowid) {
  return sans_exception([&]() -> Resultat<std::optional<InscriptionLigne>> {
    auto& st = c.preparer("SELECT uuid, hlc FROM synchro_ligne WHERE table_nom = ?1 AND rowid_local = ?2");
    const RemiseAZero raz(st);
    st.bind(1, std::string(table));
    st.bind(2, rowid);
    if (!st.executeStep()) return std::nullopt;
    auto [uuid, hlc] = TRY((lire_ligne<std::string, std::optional<std::string>>(st)));
    return InscriptionLigne{std::move(uuid), hlc.value_or("")};
  });
}

// Takes the greatest of three sources. With marks 40 and 55, a passed-on range ending at 60 and a
// journal whose last entry is 52, it gives 60.
Resultat<std::int64_t> derniere_seq(Connexion& c) {
  std::int64_t marque = TRY(plus_grande_marque(c));
  // A range of a store's own changes passed on reaches as far as its last entry, removed or not.
  for (Voie v : VOIES)
    for (const auto& plage : TRY(lire_retenues(c, v))) marque = std::max(marque, plage.second);
  return sans_exception([&]() -> Resultat<std::int64_t> {
    // MAX over an empty table is NULL, which COALESCE turns into 0.
    SQLite::Statement st(c, "SELECT COALESCE(MAX(seq), 0) FROM synchro_journal");
    st.executeStep();
    return std::max(marque, TRY(lire_ligne_seule<std::int64_t>(st)));
  });
}

// A store without a mark is skipped, not counted as 0: marks 120 and 80 give 80, a single mark of
// 120 gives 120.
Resultat<std::optional<std::int64_t>> marque_commune(Connexion& c) {
  std::optional<std::int64_t> commune;
  for (Voie v : VOIES)
    if (auto m = TRY(lire_marque_envoi(c, v))) commune = commune ? std::min(*commune, *m) : *m;
  return commune;
}

Resultat<std::int64_t> plus_grande_marque(Connexion& c) {
  std::int64_t plus_grande = 0;
  for (Voie v : VOIES)
    if (auto m = TRY(lire_marque_envoi(c, v))) plus_grande = std::max(plus_grande, *m);
  return plus_grande;
}

Resultat<void> actualiser_drapeaux_envoi(Connexion& c) {
  auto commune = TRY(marque_commune(c));
  if (!commune) return {};
  return sans_exception([&]() -> Resultat<void> {
    executer_avec(c, "UPDATE synchro_journal SET envoye = 1 WHERE envoye = 0 AND seq <= ?1", *commune);
    return {};
  });
}

Resultat<void> tout_renvoyer(Connexion& c, Voie v) {
  return sans_exception([&]() -> Resultat<void> {
    PointDeReprise ecriture(c);
    effacer_cles(c, v);
    // Must follow effacer_cles, which drops the reception position too and would otherwise erase
    // this 0.
    TRY(ecrire_curseur(c, v, 0));
    TRY(actualiser_drapeaux_envoi(c));
    ecriture.valider();
    return {};
  });
}

Resultat<void> oublier_voie(Connexion& c, Voie v) {
  return sans_exception([&]() -> Resultat<void> {
    PointDeReprise ecriture(c);
    effacer_cles(c, v);
    // With this store's mark gone, the minimum covers the others alone: if it stood at 80 and the
    // other at 120, entries 81 to 120 become flagged here.
    TRY(actualiser_drapeaux_envoi(c));
    ecriture.valider();
    return {};
  });
}

}  // namespace zarn::synchro
