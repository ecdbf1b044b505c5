#include "noyau/synchro/conflits.hpp"

#include <algorithm>
#include <span>

#include "noyau/base/ligne.hpp"
#include "noyau/base/sql_texte.hpp"
#include "noyau/base/synchro_declencheurs.hpp"
#include "noyau/synchro/etat.hpp"
#include "noyau/synchro/lecture_ligne.hpp"
#include "noyau/synchro/releve.hpp"
#include "noyau/synchro/sql.hpp"
#include "noyau/synchro/tables.hpp"
#include "types/casse.hpp"
#include "types/utf8.hpp"

namespace zarn::synchro {

namespace {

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
    colonnes += it != valeurs.end() ? "?" + std::to_string(it - valeurs.begin() + 1) : "l." + identifiant_sql(col);
    colonnes += " AS " + identifiant_sql(col);
  }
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
  if (cle.condition) sql += " AND (" + *cle.condition + ")";
  SQLite::Statement st(c, sql);
  for (std::size_t i = 0; i < cles.size(); ++i) lier_valeur_sql(st, static_cast<int>(i + 1), *cles[i]);
  std::vector<std::int64_t> lignes;
  while (st.executeStep()) lignes.push_back(TRY(lire_ligne_seule<std::int64_t>(st)));
  return lignes;
}

// The texts of the rows that deleting this one takes with it (cascading keys, a few levels down).
Resultat<void> garder_textes_descendants(Connexion& c, CacheDescriptions& cache, std::string_view table,
                                         std::int64_t rowid, std::vector<TexteGarde>& gardes, int profondeur) {
  if (profondeur > PROFONDEUR_MAX) return {};
  for (const auto& listes :
       {std::span<const std::string_view>(TABLES_013), std::span<const std::string_view>(TABLES_028)})
    for (std::string_view enfant : listes) {
      const DescriptionTable* d = TRY(decrire_table(cache, c, enfant));
      for (const auto& [colonne, ref] : d->references) {
        if (ref.table != table || !ref.cascade) continue;
        std::vector<std::int64_t> lignes;
        TRY(sans_exception([&]() -> Resultat<void> {
          SQLite::Statement st(
              c, "SELECT rowid FROM " + identifiant_sql(enfant) + " WHERE " + identifiant_sql(colonne) + " = ?1");
          st.bind(1, static_cast<std::int64_t>(rowid));
          while (st.executeStep()) lignes.push_back(TRY(lire_ligne_seule<std::int64_t>(st)));
          return {};
        }));
        for (auto ligne : lignes) {
          if (auto colonnes = TRY(lire_ligne_locale(c, cache, enfant, ligne)))
            TRY(garder_textes(c, cache, enfant, ligne, *colonnes, {}, gardes));
          TRY(garder_textes_descendants(c, cache, enfant, ligne, gardes, profondeur + 1));
        }
      }
    }
  return {};
}

}  // namespace

Resultat<std::optional<ColonnesChangement>> lire_ligne_locale(Connexion& c, CacheDescriptions& cache,
                                                              std::string_view table, std::int64_t rowid) {
  const DescriptionTable* d = TRY(decrire_table(cache, c, table));
  return lire_colonnes(c, *d, rowid);
}

std::vector<std::string> textes_a_garder(const ColonnesChangement& perdante, const ColonnesChangement& gagnante,
                                         std::string_view table) {
  std::vector<std::string> textes;
  for (std::string_view colonne : COLONNES_TEXTE) {
    auto it = perdante.find(std::string(colonne));
    if (it == perdante.end() || !it->second.is_string()) continue;
    const auto& texte = it->second.get_ref<const std::string&>();
    if (!vaut_la_peine(texte, table)) continue;
    auto g = gagnante.find(std::string(colonne));
    if (g != gagnante.end() && g->second.is_string() && g->second.get_ref<const std::string&>() == texte) continue;
    textes.push_back(texte);
  }
  return textes;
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
                             const ColonnesChangement& perdante, const ColonnesChangement& gagnante,
                             std::vector<TexteGarde>& gardes) {
  const auto textes = textes_a_garder(perdante, gagnante, table);
  if (textes.empty()) return {};
  const auto manga = TRY(manga_de_ligne(c, cache, table, rowid, 0));
  if (!manga) return {};
  for (const auto& texte : textes) {
    std::string idee(LIBELLE_AUTRE_VERSION);
    if (table == "idee")
      idee += " : ";
    else
      idee += " (" + std::string(table) + ") : ";
    idee += texte;
    gardes.push_back({*manga, std::move(idee)});
  }
  return {};
}

Resultat<bool> resoudre_unicite(Connexion& c, CacheDescriptions& cache, std::string_view table,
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
  std::ranges::sort(conflits);
  conflits.erase(std::unique(conflits.begin(), conflits.end()), conflits.end());
  if (conflits.empty()) return false;

  for (auto ligne : conflits) {
    const bool plus_recente = TRY(sans_exception([&]() -> Resultat<bool> {
      auto& st = c.preparer("SELECT hlc FROM synchro_ligne WHERE table_nom = ?1 AND rowid_local = ?2");
      st.bind(1, std::string(table));
      st.bind(2, static_cast<std::int64_t>(ligne));
      std::optional<Hlc> h;
      if (st.executeStep())
        if (const auto texte = TRY(lire_ligne_seule<std::optional<std::string_view>>(st))) h = lire_hlc(*texte);
      st.reset();
      return h && *h >= entrant;
    }));
    if (plus_recente) return false;
  }

  for (auto ligne : conflits) {
    if (auto colonnes = TRY(lire_ligne_locale(c, cache, table, ligne)))
      TRY(garder_textes(c, cache, table, ligne, *colonnes, {}, gardes));
    // The delete below takes the rows of cascading keys with it, triggers paused: their texts too.
    TRY(garder_textes_descendants(c, cache, table, ligne, gardes, 0));
    const auto uuid = TRY(uuid_de_ligne(c, table, ligne));
    TRY(sans_exception([&]() -> Resultat<void> {
      SQLite::Statement st(c, "DELETE FROM " + identifiant_sql(table) + " WHERE rowid = ?1");
      st.bind(1, static_cast<std::int64_t>(ligne));
      st.exec();
      return {};
    }));
    // Deleted as of the change that pushed it out, not as of now: the row's own later change, in
    // a later lot or a later receive, still wins over its deletion.
    if (uuid) {
      TRY(journaliser_effacement(c, table, *uuid, texte_hlc(entrant)));
      if (non_envoyes) non_envoyes->insert(*uuid);
    }
  }
  return true;
}

}  // namespace zarn::synchro
