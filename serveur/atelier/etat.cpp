/*
 * Loads a project's workshop and writes it as one JSON page. page_atelier leads: charger_atelier
 * gathers the settings, hearts, universe sheets and genre answers in memory, then
 * ecrire_page_atelier writes them and calls back for the box, which ecrire_boite writes straight
 * from the database rows. lire_place_boite decides where an idea is filed, and an idea with no
 * place gets the classifier's suggestion instead. The lists of characters and scenes and the
 * campaign cell reader also serve the coach and the saving of hearts.
 */
#include "serveur/atelier/etat.hpp"

#include <algorithm>
#include <array>
#include <unordered_map>

#include <sqlite3.h>

#include "noyau/base/colonnes.hpp"
#include "noyau/base/lectures.hpp"
#include "noyau/base/ligne.hpp"
#include "types/json_direct.hpp"
#include "types/version_lue.hpp"

namespace zarn {

namespace {

constexpr const char* SQL_REGLAGE = "SELECT genre_recit, format, genre FROM manga_profil WHERE manga_id = ?1";
// The LEFT JOIN keeps characters that have no heart row yet, and COALESCE makes their missing
// columns empty texts. The comparison in ORDER BY is 1 for the hero and 0 for the others, so DESC
// puts the hero first.
constexpr const char* SQL_COEURS =
    "SELECT f.id, f.nom, COALESCE(k.role, ''), COALESCE(k.desir, ''), COALESCE(k.besoin_psy, ''),\n"
    "       COALESCE(k.besoin_moral, ''), COALESCE(k.faiblesse, ''), COALESCE(k.blessure, ''),\n"
    "       COALESCE(k.changement, '')\n"
    "FROM fiche f LEFT JOIN fiche_coeur k ON k.fiche_id = f.id\n"
    "WHERE f.manga_id = ?1 AND f.genre = 'personnage'\n"
    "ORDER BY (COALESCE(k.role, '') = 'heros') DESC, f.id";
constexpr const char* SQL_CASE =
    "SELECT texte FROM campagne_reponse WHERE manga_id = ?1 AND mission = ?2 AND question = ?3";
constexpr const char* SQL_PERSONNAGES =
    "SELECT id, nom FROM fiche WHERE manga_id = ?1 AND genre = 'personnage' ORDER BY id";
constexpr const char* SQL_SCENES = "SELECT id, titre FROM scene WHERE manga_id = ?1 ORDER BY rang, id";
// The box as three ranges of one status each, newest first from their index, merged by id here:
// the project's other ideas are never read and tens of thousands of rows are not sorted again.
// No join: a box holds few distinct sheets and scenes, each looked up once (SQL_GENRE_FICHE,
// SQL_SCENE_DU_MANGA) instead of once per idea.
#define BOITE_DE(statut, condition)                                        \
  "SELECT id, texte, cree_le, place, etape, fiche_id, scene_id FROM idee " \
  "WHERE manga_id = ?1 AND statut = '" statut "'" condition " ORDER BY id DESC"
// A draft or canon idea is in the box only when it is filed, by a place or by a sheet alone.
// Notebook ideas need no such condition: they are the unfiled ones.
#define RANGEE " AND (place != '' OR fiche_id IS NOT NULL)"
// The second member is the status shared by the whole range, so the rows need not carry it.
// ecrire_boite relies on there being three entries.
constexpr std::array<std::pair<const char*, std::string_view>, 3> SQL_BOITE{{
    {BOITE_DE("carnet", ""), "carnet"},
    {BOITE_DE("brouillon", RANGEE), "brouillon"},
    {BOITE_DE("canon", RANGEE), "canon"},
}};
#undef RANGEE
#undef BOITE_DE
constexpr const char* SQL_GENRE_FICHE = "SELECT genre FROM fiche WHERE id = ?1";
constexpr const char* SQL_SCENE_DU_MANGA = "SELECT 1 FROM scene WHERE id = ?1 AND manga_id = ?2";
// At most the box's ideas, counted from the index alone, to size the page once.
constexpr const char* SQL_TAILLE_BOITE =
    "SELECT count(*) FROM idee WHERE manga_id = ?1 AND statut IN ('carnet', 'brouillon', 'canon')";
constexpr const char* SQL_FICHES_UNIVERS =
    "SELECT id, nom FROM fiche WHERE manga_id = ?1 AND genre = 'univers' ORDER BY nom";
constexpr const char* SQL_REPONSES_GENRE =
    "SELECT genre, question, texte FROM atelier_reponse_genre WHERE manga_id = ?1\n"
    "ORDER BY genre, question";

// The query must select an id then a text, and take the project as its single parameter. The order
// of the list is the query's.
Resultat<std::vector<IdNom>> lister_id_nom(Connexion& c, const char* sql, std::int64_t manga_id) {
  std::vector<IdNom> liste;
  auto& st = c.preparer(sql);
  const RemiseAZero raz(st);
  st.bind(1, manga_id);
  while (st.executeStep()) {
    auto [id, nom] = TRY(lire_ligne<std::int64_t, std::string>(st));
    liste.emplace_back(id, std::move(nom));
  }
  return liste;
}

Resultat<ReglageLu> lire_reglage(Connexion& c, std::int64_t manga_id) {
  ReglageLu r;
  auto& st = c.preparer(SQL_REGLAGE);
  const RemiseAZero raz(st);
  st.bind(1, manga_id);
  // A project without a profile row gets the default settings, not an error.
  if (!st.executeStep()) return r;
  auto [genre_recit, format, public_] = TRY(lire_ligne<std::string, std::string, TexteNul>(st));
  r.genre = std::move(genre_recit);
  // With no story genre stored, the public stands in: an empty genre with the public "josei" reads
  // as "shojo". Nothing is written back.
  if (r.genre.empty()) {
    if (auto g = genre_atelier_du_public(public_)) r.genre = *g;
  }
  // A stored format that is neither of these two reads as Manga, so an unexpected value does not
  // fail the page.
  r.format = format == "scenario" ? FormatAtelier::Scenario
             : format == "roman"  ? FormatAtelier::Roman
                                  : FormatAtelier::Manga;
  return r;
}

Resultat<std::vector<CoeurLu>> lire_coeurs(Connexion& c, std::int64_t manga_id) {
  std::vector<CoeurLu> coeurs;
  {
    auto& st = c.preparer(SQL_COEURS);
    const RemiseAZero raz(st);
    st.bind(1, manga_id);
    while (st.executeStep()) {
      using S = std::string;
      auto [id, nom, role, desir, besoin_psy, besoin_moral, faiblesse, blessure, changement] =
          TRY(lire_ligne<std::int64_t, S, S, S, S, S, S, S, S>(st));
      // Eight texts in a row: the SELECT, the names bound above and the members of CoeurLu must
      // keep the same order. A swap would still compile and show one field under another's name.
      coeurs.push_back({id, std::move(nom), std::move(role), std::move(desir), std::move(besoin_psy),
                        std::move(besoin_moral), std::move(faiblesse), std::move(blessure), std::move(changement)});
    }
  }
  // The hero's desire, need, weakness and change live in campaign answers, shown even empty.
  for (CoeurLu& k : coeurs) {
    if (k.role != "heros") continue;
    // These cells must be the ones case_campagne_du_coeur names for the save, or the hero's page
    // would not show what was saved. besoin_psy and faiblesse share a mission and differ by the
    // question, 1 and 0. besoin_moral and blessure keep the values of the heart row.
    k.desir = TRY(texte_case_campagne(c, manga_id, "etapes.desir", 0));
    k.besoin_psy = TRY(texte_case_campagne(c, manga_id, "etapes.faiblesse", 1));
    k.faiblesse = TRY(texte_case_campagne(c, manga_id, "etapes.faiblesse", 0));
    k.changement = TRY(texte_case_campagne(c, manga_id, "premisse.changement", 0));
  }
  return coeurs;
}

// The byte count keeps a text holding a zero byte whole. The view points into SQLite's memory and
// holds only until the statement steps or is reset.
std::string_view texte_de(const SQLite::Column& col) {
  return std::string_view(col.getText(), static_cast<std::size_t>(col.getBytes()));
}

std::optional<std::int64_t> entier_de(const SQLite::Column& col) {
  return col.isNull() ? std::nullopt : std::optional<std::int64_t>(col.getInt64());
}

// The whole box's rows are read through SQLite's C API: a SQLiteCpp column object per value copies
// the statement's shared handle, a measurable share of a page of tens of thousands of rows.
std::string_view texte_de(sqlite3_stmt* st, int i) {
  // The text is asked for before its length: SQLite may convert the value at this call, and the
  // byte count must be that of the converted text. NULL gives an empty view.
  const auto* texte = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
  if (texte == nullptr) return {};
  return std::string_view(texte, static_cast<std::size_t>(sqlite3_column_bytes(st, i)));
}

std::optional<std::int64_t> entier_de(sqlite3_stmt* st, int i) {
  // SQLite returns 0 for a NULL read as an integer; without this test an idea with no sheet would
  // seem filed on sheet 0.
  if (sqlite3_column_type(st, i) == SQLITE_NULL) return std::nullopt;
  return sqlite3_column_int64(st, i);
}

// One statement prepared for one page, finalized with it.
class Brute {
 public:
  // When the constructor throws, the destructor does not run; nothing leaks, because SQLite leaves
  // the statement null after a failed prepare.
  Brute(Connexion& c, const char* sql) : db_(c.poignee()) {
    if (const int rc = sqlite3_prepare_v3(db_, sql, -1, 0, &st_, nullptr); rc != SQLITE_OK)
      throw SQLite::Exception(db_, rc);
  }
  ~Brute() { sqlite3_finalize(st_); }
  // A copy would finalize the same statement twice.
  Brute(const Brute&) = delete;
  Brute& operator=(const Brute&) = delete;

  sqlite3_stmt* get() const { return st_; }
  // True on a row, false at the end; a failure throws as SQLiteCpp's steps do.
  bool pas() {
    const int rc = sqlite3_step(st_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    throw SQLite::Exception(db_, rc);
  }

 private:
  sqlite3* db_;
  sqlite3_stmt* st_ = nullptr;
};

// One box row, as its columns read.
struct LigneBoite {
  std::int64_t id = 0;
  // Views, not copies: a line must be written before the statement it was read from steps again.
  std::string_view texte, cree_le, place, etape;
  std::optional<std::int64_t> fiche_id, scene_jointe;
  std::optional<std::string_view> genre_fiche;
  std::string_view statut;
};

void ecrire_idee_boite(std::string& s, const LigneBoite& l, const ClasseurRangement* classeur) {
  s += "{\"id\":";
  ecrire_json(s, l.id);
  ecrire_champ(s, ",\"texte\":", l.texte);
  ecrire_champ(s, ",\"cree_le\":", l.cree_le);
  // Resolved before the suggestion, which depends on it.
  const auto rangee = lire_place_boite(l.place, l.etape, l.fiche_id, l.scene_jointe, l.genre_fiche, l.statut);
  ecrire_champ(s, ",\"rangee\":", rangee);
  s += ",\"proposition\":";
  // A filed idea needs no suggestion, so the classifier is spared for it. A null classifier gives
  // null for each idea.
  if (rangee || classeur == nullptr)
    s += "null";
  else
    ecrire_json(s, classeur->proposer(l.texte));
  s += '}';
}

}  // namespace

// The statement comes already bound and must select, in this order: id, text, creation date,
// place, step, sheet, scene, status, genre of the sheet. The last two cross over here, since
// LigneBoite holds the genre before the status. Only the ideas and their commas are written; the
// brackets are the caller's.
void ecrire_idees_boite(SQLite::Statement& st, const ClasseurRangement* classeur, std::string& s) {
  const RemiseAZero raz(st);
  bool premiere = true;
  while (st.executeStep()) {
    if (!premiere) s += ',';
    premiere = false;
    const auto genre_fiche = st.getColumn(8);
    ecrire_idee_boite(
        s,
        {st.getColumn(0).getInt64(), texte_de(st.getColumn(1)), texte_de(st.getColumn(2)), texte_de(st.getColumn(3)),
         texte_de(st.getColumn(4)), entier_de(st.getColumn(5)), entier_de(st.getColumn(6)),
         genre_fiche.isNull() ? std::nullopt : std::optional<std::string_view>(texte_de(genre_fiche)),
         texte_de(st.getColumn(7))},
        classeur);
  }
}

// Two publics are folded into a neighbour: kodomo into shonen, josei into shojo. The views
// returned are on literals, so they outlive the argument.
std::optional<std::string_view> genre_atelier_du_public(std::optional<std::string_view> public_) {
  if (!public_) return std::nullopt;
  if (*public_ == "shonen" || *public_ == "kodomo") return "shonen";
  if (*public_ == "seinen") return "seinen";
  if (*public_ == "shojo" || *public_ == "josei") return "shojo";
  return std::nullopt;
}

// A cell without a row reads as empty, just like a cleared answer. The saving of a heart relies on
// this to find the cells a new hero may fill.
Resultat<std::string> texte_case_campagne(Connexion& c, std::int64_t manga_id, std::string_view mission,
                                          std::int64_t question) {
  auto& st = c.preparer(SQL_CASE);
  const RemiseAZero raz(st);
  st.bind(1, manga_id);
  st.bind(2, std::string(mission));
  st.bind(3, question);
  std::string texte;
  if (st.executeStep()) texte = TRY(lire_ligne_seule<std::string>(st));
  return texte;
}

// The named place decides first. "personnage" with sheet 4 gives character 4, and with no sheet
// gives no place at all. An empty or unknown place, or a step without its key, falls back on the
// sheet: sheet 4 gives character 4 when its genre is "personnage", universe sheet 4 for another
// genre, and nothing when the genre is missing.
std::optional<PlaceAtelier> lire_place_boite(std::string_view place, std::string_view etape,
                                             std::optional<std::int64_t> fiche_id,
                                             std::optional<std::int64_t> scene_jointe,
                                             std::optional<std::string_view> genre_fiche, std::string_view statut) {
  // The status wins over the columns: a sheet still set on a notebook idea does not make it filed.
  if (statut == "carnet") return std::nullopt;
  const auto sur_fiche = [&](VersPlace v) -> std::optional<PlaceAtelier> {
    if (!fiche_id) return std::nullopt;
    return PlaceAtelier::vers_id(v, *fiche_id);
  };
  // An idea filed onto a sheet elsewhere in the program shows as filed on that sheet.
  const auto repli = [&]() -> std::optional<PlaceAtelier> {
    if (!fiche_id || !genre_fiche) return std::nullopt;
    return PlaceAtelier::vers_id(*genre_fiche == "personnage" ? VersPlace::Personnage : VersPlace::Fiche, *fiche_id);
  };
  if (place == "personnage") return sur_fiche(VersPlace::Personnage);
  if (place == "symbole") return PlaceAtelier::sans_cible(VersPlace::Symbole);
  if (place == "etape") return etape.empty() ? repli() : PlaceAtelier::vers_etape(std::string(etape));
  if (place == "scene") {
    // ecrire_boite leaves this null when the scene is not found in the project; the idea then
    // shows as unfiled and can receive a suggestion.
    if (!scene_jointe) return std::nullopt;
    return PlaceAtelier::vers_id(VersPlace::Scene, *scene_jointe);
  }
  if (place == "monde") return PlaceAtelier::sans_cible(VersPlace::Monde);
  if (place == "fiche") return sur_fiche(VersPlace::Fiche);
  return repli();
}

Resultat<std::vector<IdNom>> lister_personnages_atelier(Connexion& c, std::int64_t manga_id) {
  return lister_id_nom(c, SQL_PERSONNAGES, manga_id);
}

Resultat<std::vector<IdNom>> lister_scenes_atelier(Connexion& c, std::int64_t manga_id) {
  return lister_id_nom(c, SQL_SCENES, manga_id);
}

void champs_json(EcrivainJson& e, const ReglageLu& r) {
  e("genre", r.genre);
  e("format", r.format);
}

// The keys match those coeur_depuis_json lists for the save; rename them on both sides.
void champs_json(EcrivainJson& e, const CoeurLu& k) {
  e("fiche_id", k.fiche_id);
  e("nom", k.nom);
  e("role", k.role);
  e("desir", k.desir);
  e("besoin_psy", k.besoin_psy);
  e("besoin_moral", k.besoin_moral);
  e("faiblesse", k.faiblesse);
  e("blessure", k.blessure);
  e("changement", k.changement);
}

// An array where position carries the meaning: genre, question, text, as in ["seinen",1,"..."].
void ecrire_json(std::string& s, const ReponseGenreLue& r) {
  ecrire_champ(s, "[", r.genre);
  ecrire_champ(s, ",", r.question);
  ecrire_champ(s, ",", r.texte);
  s += ']';
}

// The project is read first because the queries below find no rows for an unknown one and would
// give an empty workshop instead of an error. The box is left out, as it may be very large; the
// saving of hearts also calls this and has no use for it.
Resultat<EtatAtelier> charger_atelier(Connexion& c, std::int64_t manga_id) {
  TRY(lire_manga(c, manga_id));
  EtatAtelier e;
  e.reglage = TRY(lire_reglage(c, manga_id));
  e.coeurs = TRY(lire_coeurs(c, manga_id));
  e.fiches = TRY(lister_id_nom(c, SQL_FICHES_UNIVERS, manga_id));
  {
    auto& st = c.preparer(SQL_REPONSES_GENRE);
    const RemiseAZero raz(st);
    st.bind(1, manga_id);
    while (st.executeStep()) {
      auto [genre, question, texte] = TRY(lire_ligne<std::string, std::int64_t, std::string>(st));
      // A negative question number in the table is raised to 0.
      e.reponses_genre.push_back({std::move(genre), std::max<std::int64_t>(0, question), std::move(texte)});
    }
  }
  return e;
}

// The callback must append exactly one JSON value. It receives s itself and not a separate buffer,
// which lets the box be poured out while it is being written.
void ecrire_page_atelier(std::string& s, const EtatAtelier& e, const std::function<void(std::string&)>& boite) {
  ecrire_champ(s, "{\"reglage\":", avec_version(e.reglage));
  s += ",\"genre_suggere\":null";
  ecrire_champ(s, ",\"coeurs\":", avec_versions(e.coeurs));
  s += ",\"boite\":";
  boite(s);
  s += ",\"fiches\":[";
  for (std::size_t n = 0; n < e.fiches.size(); ++n) {
    if (n > 0) s += ',';
    ecrire_champ(s, "[", e.fiches[n].first);
    ecrire_champ(s, ",", e.fiches[n].second);
    s += ']';
  }
  s += ']';
  ecrire_champ(s, ",\"reponses_genre\":", e.reponses_genre);
  s += '}';
}

namespace {

// The whole box, newest first: the three status ranges stepped side by side, the highest id
// written next.
void ecrire_boite(Connexion& c, std::int64_t manga_id, const ClasseurRangement& classeur, std::string& s,
                  const Deversoir& deversoir) {
  constexpr std::size_t N = SQL_BOITE.size();
  static_assert(N == 3);
  // The elements are built in place, which is why a class that cannot be copied fits in the array.
  // The three statements stay open together until the walk ends.
  std::array<Brute, N> etats{Brute(c, SQL_BOITE[0].first), Brute(c, SQL_BOITE[1].first), Brute(c, SQL_BOITE[2].first)};
  std::array<bool, N> a_ligne{};
  std::array<std::int64_t, N> ids{};
  // Moves range k to its next row. ids[k] means something only while a_ligne[k] is true; at the
  // end of a range it keeps its last value.
  const auto avancer = [&](std::size_t k) {
    a_ligne[k] = etats[k].pas();
    if (a_ligne[k]) ids[k] = sqlite3_column_int64(etats[k].get(), 0);
  };
  for (std::size_t k = 0; k < N; ++k) {
    sqlite3_bind_int64(etats[k].get(), 1, manga_id);
    avancer(k);
  }
  // Both caches also remember what was not found, so a missing sheet or scene is looked up once.
  // References into an unordered_map survive later insertions, so genre_de can return one and the
  // line can keep a view on it.
  std::unordered_map<std::int64_t, std::optional<std::string>> genres;
  std::unordered_map<std::int64_t, bool> scenes;
  const auto genre_de = [&](std::int64_t fiche) -> const std::optional<std::string>& {
    auto [it, neuve] = genres.try_emplace(fiche);
    if (neuve) {
      auto& st = c.preparer(SQL_GENRE_FICHE);
      const RemiseAZero raz(st);
      st.bind(1, fiche);
      if (st.executeStep()) it->second = st.getColumn(0).getString();
    }
    return it->second;
  };
  const auto scene_du_manga = [&](std::int64_t scene) {
    auto [it, neuve] = scenes.try_emplace(scene);
    if (neuve) {
      auto& st = c.preparer(SQL_SCENE_DU_MANGA);
      const RemiseAZero raz(st);
      st.bind(1, scene);
      st.bind(2, manga_id);
      it->second = st.executeStep();
    }
    return it->second;
  };

  bool premiere = true;
  for (;;) {
    // N stands for "none yet". Each range is already sorted by falling id, so the highest of the
    // three heads is the next idea overall: with heads 42, 57 and 12, idea 57 is written and only
    // its range moves on. If k is still N after the scan, all three are finished.
    std::size_t k = N;
    for (std::size_t j = 0; j < N; ++j)
      if (a_ligne[j] && (k == N || ids[j] > ids[k])) k = j;
    if (k == N) break;
    sqlite3_stmt* const st = etats[k].get();
    LigneBoite l{ids[k],           texte_de(st, 1), texte_de(st, 2), texte_de(st, 3),    texte_de(st, 4),
                 entier_de(st, 5), std::nullopt,    std::nullopt,    SQL_BOITE[k].second};
    // A notebook idea is never filed, and only a scene filing looks at its scene.
    if (l.statut != "carnet") {
      if (l.fiche_id)
        if (const auto& genre = genre_de(*l.fiche_id)) l.genre_fiche = *genre;
      if (l.place == "scene")
        if (const auto scene = entier_de(st, 6); scene && scene_du_manga(*scene)) l.scene_jointe = scene;
    }
    if (!premiere) s += ',';
    premiere = false;
    ecrire_idee_boite(s, l, &classeur);
    deverser_si_plein(deversoir, s);
    // Comes last because stepping the statement ends the life of the texts l still points to.
    avancer(k);
  }
}

}  // namespace

// The loads that can return an error come before the first character is written, so a project that
// fails to load pours nothing out.
Resultat<std::string> page_atelier(Connexion& c, std::int64_t manga_id, const Deversoir& deversoir) {
  const EtatAtelier e = TRY(charger_atelier(c, manga_id));
  const std::vector<IdNom> personnages = TRY(lister_personnages_atelier(c, manga_id));
  const std::vector<IdNom> scenes = TRY(lister_scenes_atelier(c, manga_id));
  // Names and titles are folded once for the whole box.
  const ClasseurRangement classeur(personnages, scenes);
  std::string s;
  if (deversoir) {
    preparer_morceau(s);
  } else {
    // Room for every idea up front: growing a page of megabytes step by step copies it again and
    // again into fresh memory. Pages reserved and not written are never touched.
    auto& st = c.preparer(SQL_TAILLE_BOITE);
    const RemiseAZero raz(st);
    st.bind(1, manga_id);
    std::int64_t idees = 0;
    if (st.executeStep()) idees = TRY(lire_ligne_seule<std::int64_t>(st));
    // For 10,000 ideas this reserves 4096 + 3,200,000 = 3,204,096 bytes. The count includes
    // unfiled drafts, which the page leaves out; longer texts only make the string grow as usual.
    s.reserve(4096 + static_cast<std::size_t>(std::max<std::int64_t>(0, idees)) * 320);
  }
  // The brackets are added here because ecrire_boite writes only the ideas; an empty box thus
  // gives [].
  ecrire_page_atelier(s, e, [&](std::string& t) {
    t += '[';
    ecrire_boite(c, manga_id, classeur, t, deversoir);
    t += ']';
  });
  return s;
}

}  // namespace zarn
