/*
 * Saves the author's texts when a version of a row loses, and settles clashes on unique keys
 * during a receive. garder_textes picks a losing version's texts, finds the manga they belong to
 * and appends them to a list its caller owns; ecrire_gardes later turns that list into notebook
 * ideas. resoudre_unicite looks for the local rows in the way and compares clocks, and changes the
 * database only once every one proves older. It then saves texts and dependants before each
 * deletion, while they can still be read.
 */
#include "noyau/synchro/conflits.hpp"

#include <algorithm>

#include "noyau/base/ligne.hpp"
#include "noyau/base/sql_texte.hpp"
#include "noyau/empreinte.hpp"
#include "noyau/synchro/cles_etat.hpp"
#include "noyau/synchro/dependants.hpp"
#include "noyau/synchro/etat.hpp"
#include "noyau/synchro/lecture_ligne.hpp"
#include "noyau/synchro/releve.hpp"
#include "noyau/synchro/sql.hpp"
#include "noyau/synchro/tables.hpp"
#include "types/casse.hpp"
#include "types/utf8.hpp"

namespace zarn::synchro {

namespace {

// manga_de_ligne starts at 0 and tests for the manga before the depth, so rows at depths 0 to 4
// are followed and a manga reached at depth 5 is still found. The bound also ends a walk round a
// reference cycle.
constexpr int PROFONDEUR_MAX = 4;

bool vaut_la_peine(std::string_view texte, std::string_view table) {
  if (table == "campagne_reponse" || table == "atelier_reponse_genre") return !que_des_blancs(texte);
  return texte.find('\n') != std::string_view::npos || utf8::nombre_caracteres(texte) >= 40;
}

// Whether the incoming row falls under a partial index's WHERE clause: the clause is evaluated
// over the row as it would be written (the incoming values, the local row's for the columns the
// change does not carry, NULL for a new row's).
bool sous_condition(Connexion& c, const DescriptionTable& d, std::optional<std::int64_t> rowid,
                    const ValeursLigne& valeurs, const std::string& condition) {
  std::string colonnes;
  for (const auto& col : d.colonnes) {
    if (!colonnes.empty()) colonnes += ", ";
    auto it = std::ranges::find_if(valeurs, [&](const auto& v) { return v.first == col; });
    // Parameter numbers follow the position in valeurs, not in the table. With columns a and b and
    // only a carried, the inner select reads ?1 AS a, l.b AS b, and the rowid takes ?2.
    colonnes += it != valeurs.end() ? "?" + std::to_string(it - valeurs.begin() + 1) : "l." + identifiant_sql(col);
    colonnes += " AS " + identifiant_sql(col);
  }
  // The one-row SELECT 1 on the left of the join guarantees a row to test even when the table has
  // none at that rowid. The rowid's parameter has the highest number, so SQLite accepts a bind on
  // every lower index, used by a column or not.
  const std::string sql = "SELECT 1 FROM (SELECT " + colonnes + " FROM (SELECT 1) LEFT JOIN " +
                          identifiant_sql(d.table) + " AS l ON l.rowid = ?" + std::to_string(valeurs.size() + 1) +
                          ") WHERE (" + condition + ")";
  SQLite::Statement st(c, sql);
  for (std::size_t i = 0; i < valeurs.size(); ++i) lier_valeur_sql(st, static_cast<int>(i + 1), valeurs[i].second);
  if (rowid)
    st.bind(static_cast<int>(valeurs.size() + 1), static_cast<std::int64_t>(*rowid));
  else
    st.bind(static_cast<int>(valeurs.size() + 1));
  return st.executeStep();
}

// The local rows that hold the incoming values under one key.
Resultat<std::vector<std::int64_t>> lignes_en_conflit(Connexion& c, const DescriptionTable& d, const CleUnique& cle,
                                                      const std::vector<const ValeurSql*>& cles) {
  std::string sql = "SELECT rowid FROM " + identifiant_sql(d.table) + " WHERE ";
  for (std::size_t i = 0; i < cle.colonnes.size(); ++i) {
    if (i) sql += " AND ";
    sql += identifiant_sql(cle.colonnes[i]) + " IS ?" + std::to_string(i + 1);
  }
  // The parentheses keep an OR inside the clause from escaping the AND: without them, a row that
  // matches only its second half would be returned whatever its key values.
  if (cle.condition) sql += " AND (" + *cle.condition + ")";
  SQLite::Statement st(c, sql);
  for (std::size_t i = 0; i < cles.size(); ++i) lier_valeur_sql(st, static_cast<int>(i + 1), *cles[i]);
  std::vector<std::int64_t> lignes;
  while (st.executeStep()) lignes.push_back(TRY(lire_ligne_seule<std::int64_t>(st)));
  return lignes;
}

}  // namespace

Resultat<std::optional<ColonnesChangement>> lire_ligne_locale(Connexion& c, CacheDescriptions& cache,
                                                              std::string_view table, std::int64_t rowid) {
  const DescriptionTable* d = TRY(decrire_table(cache, c, table));
  return lire_colonnes(c, *d, rowid);
}

namespace {

// textes_a_garder with each text's column.
std::vector<std::pair<std::string_view, std::string>> textes_par_colonne(const ColonnesChangement& perdante,
                                                                         const ColonnesChangement& gagnante,
                                                                         std::string_view table) {
  std::vector<std::pair<std::string_view, std::string>> textes;
  for (std::string_view colonne : COLONNES_TEXTE) {
    auto it = perdante.find(std::string(colonne));
    if (it == perdante.end() || !it->second.is_string()) continue;
    const auto& texte = it->second.get_ref<const std::string&>();
    if (!vaut_la_peine(texte, table)) continue;
    auto g = gagnante.find(std::string(colonne));
    // Only the same column is compared, so a text the winner holds under another column is still
    // kept. With an empty gagnante, as resoudre_unicite passes, nothing is left out here.
    if (g != gagnante.end() && g->second.is_string() && g->second.get_ref<const std::string&>() == texte) continue;
    textes.emplace_back(colonne, texte);
  }
  return textes;
}

}  // namespace

std::vector<std::string> textes_a_garder(const ColonnesChangement& perdante, const ColonnesChangement& gagnante,
                                         std::string_view table) {
  std::vector<std::string> textes;
  for (auto& [colonne, texte] : textes_par_colonne(perdante, gagnante, table)) textes.push_back(std::move(texte));
  return textes;
}

std::string uuid_garde(std::string_view table, const VersionPerdue& perdue, std::string_view colonne) {
  Sha256 h;
  // The line feed after each part marks where it ends, so that "ab" then "c" and "a" then "bc"
  // give different digests. perdue.base stays out: the identity is the same whether or not the
  // base version is known.
  for (std::string_view partie : {std::string_view("garde"), table, perdue.uuid, perdue.hlc, colonne}) {
    h.ajouter(partie);
    h.ajouter("\n", 1);
  }
  return h.hex().substr(0, 32);
}

namespace {

// The idea `uuid` goes when a kept text wrote its version and nothing points at it.
Resultat<void> retirer_garde_remplacee(Connexion& c, CacheDescriptions& cache, const std::string& uuid) {
  std::optional<std::int64_t> rowid;
  {
    auto& st = c.preparer("SELECT rowid_local FROM synchro_ligne WHERE table_nom = 'idee' AND uuid = ?1");
    const RemiseAZero raz(st);
    st.bind(1, uuid);
    if (st.executeStep()) rowid = TRY(lire_ligne_seule<EntierNul>(st));
  }
  // An idea with no local rowid has nothing to delete, and one whose current version was not
  // written by a kept text stays, for its words may be the author's own.
  if (!rowid || !TRY(lire_histoire(c, uuid)).garde) return {};
  if (!TRY(dependants_directs(c, cache, "idee", *rowid)).empty()) return {};
  executer_avec(c, "DELETE FROM idee WHERE id = ?1", *rowid);
  return {};
}

}  // namespace

Resultat<std::size_t> ecrire_gardes(Connexion& c, const std::vector<TexteGarde>& gardes) {
  return sans_exception([&]() -> Resultat<std::size_t> {
    std::size_t ecrites = 0;
    CacheDescriptions cache;
    HistoireLigne gardee;
    gardee.garde = true;
    const HistoireLigne nouvelle;
    for (std::size_t i = 0; i < gardes.size(); ++i) {
      const auto& g = gardes[i];
      if (!g.remplace.empty()) TRY(retirer_garde_remplacee(c, cache, g.remplace));
      // Takes a chain within one list down to its last text. With A, then B whose remplace is A, A
      // is skipped here; at B, an A stored earlier is removed first if it still qualifies, and
      // only B is inserted.
      const bool remplacee_ensuite =
          std::any_of(gardes.begin() + static_cast<std::ptrdiff_t>(i) + 1, gardes.end(),
                      [&](const TexteGarde& suivante) { return suivante.remplace == g.uuid; });
      if (remplacee_ensuite ||
          ligne_existe(c, "SELECT 1 FROM synchro_ligne WHERE table_nom = 'idee' AND uuid = ?1", g.uuid))
        continue;
      executer_avec(c, "INSERT INTO idee (manga_id, texte, origine, statut) VALUES (?1, ?2, 'auteur', 'carnet')",
                    g.manga_id, g.texte);
      // Changes the uuid of the registration that the insert has already left in synchro_ligne;
      // without that row the UPDATE would match nothing. A second entry of the list with the same
      // identity then stops at the ligne_existe test above.
      executer_avec(c, "UPDATE synchro_ligne SET uuid = ?1 WHERE table_nom = 'idee' AND rowid_local = ?2", g.uuid,
                    static_cast<std::int64_t>(c.getLastInsertRowid()));
      TRY(ecrire_histoire(c, g.uuid, gardee, &nouvelle));
      ++ecrites;
    }
    return ecrites;
  });
}

Resultat<std::optional<std::int64_t>> manga_de_ligne(Connexion& c, CacheDescriptions& cache, std::string_view table,
                                                     std::int64_t rowid, int profondeur) {
  if (table == "manga") return rowid;
  if (profondeur > PROFONDEUR_MAX || !est_table_synchro(table)) return std::nullopt;
  const DescriptionTable* d = TRY(decrire_table(cache, c, table));
  std::vector<const std::pair<const std::string, ReferenceSynchro>*> ordre;
  if (auto it = d->references.find("manga_id"); it != d->references.end()) ordre.push_back(&*it);
  for (const auto& r : d->references)
    if (r.first != "manga_id") ordre.push_back(&r);
  for (const auto* r : ordre) {
    std::optional<std::int64_t> parent;
    TRY(sans_exception([&]() -> Resultat<void> {
      SQLite::Statement st(
          c, "SELECT " + identifiant_sql(r->first) + " FROM " + identifiant_sql(table) + " WHERE rowid = ?1");
      st.bind(1, static_cast<std::int64_t>(rowid));
      if (st.executeStep()) parent = TRY(lire_ligne_seule<EntierNul>(st));
      return {};
    }));
    if (!parent) continue;
    if (auto manga = TRY(manga_de_ligne(c, cache, r->second.table, *parent, profondeur + 1))) return manga;
  }
  return std::nullopt;
}

Resultat<void> garder_textes(Connexion& c, CacheDescriptions& cache, std::string_view table, std::int64_t rowid,
                             const VersionPerdue& perdue, const ColonnesChangement& perdante,
                             const ColonnesChangement& gagnante, std::vector<TexteGarde>& gardes) {
  const auto textes = textes_par_colonne(perdante, gagnante, table);
  if (textes.empty()) return {};
  const auto manga = TRY(manga_de_ligne(c, cache, table, rowid, 0));
  if (!manga) return {};
  for (const auto& [colonne, texte] : textes) {
    std::string idee(LIBELLE_AUTRE_VERSION);
    if (table == "idee")
      idee += " : ";
    else
      idee += " (" + std::string(table) + ") : ";
    idee += texte;
    // remplace is the same digest with the base clock in the clock's place. A version of clock h2
    // written from h1 gets the identity of h2 and replaces that of h1, which is the one h1's text
    // in this column received if it was kept.
    gardes.push_back({*manga, std::move(idee), uuid_garde(table, perdue, colonne),
                      perdue.base.empty() ? std::string() : uuid_garde(table, {perdue.uuid, perdue.base}, colonne)});
  }
  return {};
}

Resultat<Unicite> resoudre_unicite(Connexion& c, CacheDescriptions& cache, std::string_view table,
                                   std::optional<std::int64_t> rowid, const ValeursLigne& valeurs, const Hlc& entrant,
                                   std::vector<TexteGarde>& gardes, NonEnvoyes* non_envoyes) {
  const DescriptionTable* d = TRY(decrire_table(cache, c, table));
  std::vector<std::int64_t> conflits;
  TRY(sans_exception([&]() -> Resultat<void> {
    for (const auto& cle : d->cles_uniques) {
      std::vector<const ValeurSql*> cles;
      for (const auto& col : cle.colonnes) {
        auto it = std::ranges::find_if(valeurs, [&](const auto& v) { return v.first == col; });
        if (it == valeurs.end()) break;
        cles.push_back(&it->second);
      }
      if (cles.size() != cle.colonnes.size()) continue;
      // A unique index never holds two rows apart on a NULL: such a key cannot clash.
      if (std::ranges::any_of(cles, [](const ValeurSql* v) { return std::holds_alternative<std::monostate>(*v); }))
        continue;
      if (cle.condition && !sous_condition(c, *d, rowid, valeurs, *cle.condition)) continue;
      for (auto ligne : TRY(lignes_en_conflit(c, *d, cle, cles)))
        if (ligne != rowid) conflits.push_back(ligne);
    }
    return {};
  }));
  // A row that clashes on two keys was found twice: 7, 3, 7 becomes 3, 7, so it is saved and
  // deleted once.
  std::ranges::sort(conflits);
  conflits.erase(std::unique(conflits.begin(), conflits.end()), conflits.end());
  if (conflits.empty()) return Unicite::SansConflit;

  // Each clashing row's registration, its clock read (none: older than anything).
  std::vector<std::pair<InscriptionLigne, std::optional<Hlc>>> inscrites;
  for (auto ligne : conflits) {
    auto ins = TRY(inscription_de_ligne(c, table, ligne)).value_or(InscriptionLigne{});
    auto h = lire_hlc(ins.hlc);
    // This pass over the rows ends before the first deletion. If row 3 is older and row 7 is not,
    // the return here leaves row 3 untouched.
    if (h && *h >= entrant) return Unicite::TenueParPlusRecente;
    inscrites.emplace_back(std::move(ins), std::move(h));
  }

  for (std::size_t i = 0; i < conflits.size(); ++i) {
    const auto ligne = conflits[i];
    const auto& [ins, h] = inscrites[i];
    // The row may be gone already, taken by the cascade of an earlier one in the list; then it has
    // no texts to save. No base is given, so these ideas replace none.
    if (auto colonnes = TRY(lire_ligne_locale(c, cache, table, ligne)))
      TRY(garder_textes(c, cache, table, ligne, {ins.uuid, ins.hlc}, *colonnes, {}, gardes));
    // The delete below takes the rows of cascading keys with it, triggers paused: their texts too,
    // and every row it changes is kept against the row's return.
    TRY(parcourir_dependants(
        c, cache, table, ligne, [&](const Dependant& d, std::string_view, std::int64_t, int) -> Resultat<bool> {
          // A key that does not cascade leaves its row in place when the parent goes, so that row
          // keeps its texts itself.
          if (!d.cascade) return true;
          if (auto colonnes = TRY(lire_ligne_locale(c, cache, d.table, d.rowid))) {
            const auto ins = TRY(inscription_de_ligne(c, d.table, d.rowid)).value_or(InscriptionLigne{});
            TRY(garder_textes(c, cache, d.table, d.rowid, {ins.uuid, ins.hlc}, *colonnes, {}, gardes));
          }
          return true;
        }));
    // Must come before the DELETE, while the dependants can still be read. They are filed under
    // the row's uuid, so an unregistered row has nowhere to file them.
    if (!ins.uuid.empty()) TRY(garder_dependants(c, cache, table, ligne, ins.uuid));
    TRY(sans_exception([&]() -> Resultat<void> {
      SQLite::Statement st(c, "DELETE FROM " + identifiant_sql(table) + " WHERE rowid = ?1");
      st.bind(1, static_cast<std::int64_t>(ligne));
      st.exec();
      return {};
    }));
    if (!ins.uuid.empty()) {
      TRY(journaliser_effacement(c, table, ins.uuid, texte_hlc(juste_apres(h.value_or(Hlc{})))));
      if (non_envoyes) non_envoyes->insert_or_assign(ins.uuid, std::string());
    }
  }
  return Unicite::Liberee;
}

}  // namespace zarn::synchro
