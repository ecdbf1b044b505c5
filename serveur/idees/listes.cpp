/*
 * Reads whole idea rows for the callers that need a complete list rather than a page. A condition
 * picks one constant SQL text, one value is bound to it, and collecter_idees steps the statement
 * and turns each row into an Idee. The sheet and project functions first load what the id names,
 * then list.
 */
#include "serveur/idees/listes.hpp"

#include "noyau/base/lectures.hpp"

namespace zarn {

namespace {

#define IDEES_OU(condition) "SELECT " COLONNES_IDEE " FROM idee WHERE " condition " ORDER BY id"

const char* sql_de(IdeesOu condition) {
  switch (condition) {
    case IdeesOu::CarnetDeSeance: return IDEES_OU("statut = 'carnet' AND seance_id = ?1");
    case IdeesOu::ReserveDuManga: return IDEES_OU("statut = 'reserve' AND manga_id = ?1");
    case IdeesOu::RangeesDeFiche: return IDEES_OU("statut IN " STATUTS_GARDES " AND fiche_id = ?1");
  }
  return IDEES_OU("0");
}

constexpr const char* SQL_IDEES_MANGA = IDEES_OU("manga_id = ?1");

#undef IDEES_OU

Resultat<std::vector<Idee>> idees_de(Connexion& c, const char* sql, std::int64_t valeur) {
  auto& st = c.preparer(sql);
  st.bind(1, valeur);
  return collecter_idees(st);
}

}  // namespace

Resultat<std::vector<Idee>> collecter_idees(SQLite::Statement& st) {
  // Declared before the first step, so the guard also covers the early return TRY makes when a row
  // does not read.
  const RemiseAZero raz(st);
  std::vector<Idee> idees;
  while (st.executeStep()) idees.push_back(TRY(lire_idee(st)));
  return idees;
}

Resultat<std::vector<Idee>> idees_ou(Connexion& c, IdeesOu condition, std::int64_t valeur) {
  return idees_de(c, sql_de(condition), valeur);
}

Resultat<std::vector<Idee>> idees_du_manga(Connexion& c, std::int64_t manga_id) {
  return idees_de(c, SQL_IDEES_MANGA, manga_id);
}

void champs_json(EcrivainJson& e, const FicheEtIdees& f) {
  e("fiche", f.fiche);
  e("idees", f.idees);
}

Resultat<std::vector<Fiche>> fiches_du_manga(Connexion& c, std::int64_t manga_id) {
  TRY(lire_manga(c, manga_id));
  return lister_fiches(c, manga_id);
}

Resultat<FicheEtIdees> fiche_et_idees(Connexion& c, std::int64_t manga_id, std::int64_t fiche_id) {
  FicheEtIdees f{TRY(charger_fiche(c, manga_id, fiche_id)), {}};
  // The condition filters on the sheet alone, not on the project, so the sheet must have been
  // loaded under this project first.
  f.idees = TRY(idees_ou(c, IdeesOu::RangeesDeFiche, f.fiche.id));
  return f;
}

}  // namespace zarn
