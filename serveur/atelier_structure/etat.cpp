/*
 * Loads the whole workshop page of one manga, writes it as JSON and runs the checks that saves
 * rely on. charger_atelier_tovik fills one list after another, with a further query for each
 * symbol's appearances and each character's voice, and the first error ends the load. The
 * verifier_version_tovik overloads load that same page and compare the stored record with the
 * version a save names, so they have to run before the write. Statements come from the
 * connection's cache and outlive each call, which is why they are reset after reading.
 */
#include "serveur/atelier_structure/etat.hpp"

#include <algorithm>

#include "noyau/base/lectures.hpp"
#include "noyau/base/ligne.hpp"
#include "serveur/atelier_structure/tables.hpp"
#include "serveur/communs/version_lue.hpp"

namespace zarn {

namespace {

// The left join keeps a place that has no lore sheet, and COALESCE turns its missing name into ''
// because the row is read into a plain string. Equal rangs fall back on the id, so the order stays
// stable.
constexpr const char* SQL_LIEUX =
    "SELECT l.id, l.nom, l.role, l.reflet, l.changement, l.lore_id, COALESCE(f.nom, '')\n"
    "         FROM atelier_lieu l LEFT JOIN lore_fiche f ON f.id = l.lore_id\n"
    "         WHERE l.manga_id = ?1 ORDER BY l.rang, l.id";
constexpr const char* SQL_SYMBOLES =
    "SELECT id, nom, debut, fin FROM atelier_symbole WHERE manga_id = ?1 ORDER BY rang, id";
constexpr const char* SQL_APPARITIONS =
    "SELECT a.scene_id, a.sens FROM atelier_apparition a JOIN scene s ON s.id = a.scene_id\n"
    "         WHERE a.symbole_id = ?1 ORDER BY s.rang, s.id";
constexpr const char* SQL_REVELATIONS =
    "SELECT id, texte, genre, chapitre_id, force FROM atelier_revelation\n"
    "         WHERE manga_id = ?1 ORDER BY rang, id";
// Here ?1 is the sheet and the manga comes second, so requete_du_manga, which binds the manga to
// ?1, does not fit this query.
constexpr const char* SQL_VOIX =
    "SELECT maniere, mots, tics, jamais FROM atelier_voix WHERE fiche_id = ?1 AND manga_id = ?2";
constexpr const char* SQL_PERSONNAGES =
    "SELECT id, nom FROM fiche WHERE manga_id = ?1 AND genre = 'personnage' ORDER BY id";
constexpr const char* SQL_ECHANGES =
    "SELECT id, titre, scene_id, dit, veut, cache, entend FROM atelier_echange\n"
    "         WHERE manga_id = ?1 ORDER BY rang, id";
constexpr const char* SQL_FICHES_LORE =
    "SELECT id, nom FROM lore_fiche WHERE manga_id = ?1 ORDER BY nom COLLATE NOCASE";

// A statement of the connection's cache, bound to the manga.
SQLite::Statement& requete_du_manga(Connexion& c, const char* sql, std::int64_t manga_id) {
  // Binds but does not reset: the caller holds a RemiseAZero or passes the statement to
  // lignes_id_nom, which holds one. SQLite refuses to bind a statement that was stepped and not
  // reset.
  auto& st = c.preparer(sql);
  st.bind(1, manga_id);
  return st;
}

}  // namespace

// The guard resets the statement on every way out, a row that fails to read included, so a caller
// can bind and run it again at once.
Resultat<std::vector<IdNom>> lignes_id_nom(SQLite::Statement& st) {
  const RemiseAZero raz(st);
  std::vector<IdNom> lignes;
  while (st.executeStep()) {
    auto [id, texte] = TRY(lire_ligne<std::int64_t, std::string>(st));
    lignes.emplace_back(id, std::move(texte));
  }
  return lignes;
}

Resultat<EtatTovik> charger_atelier_tovik(Connexion& c, std::int64_t manga_id) {
  // An error here ends the load before any list is read, so it is not mistaken for an empty
  // workshop.
  TRY(lire_manga(c, manga_id));
  EtatTovik e;
  {
    auto& st = requete_du_manga(c, SQL_LIEUX, manga_id);
    const RemiseAZero raz(st);
    while (st.executeStep()) {
      auto [id, nom, role, reflet, changement, lore_id, lore_nom] =
          TRY(lire_ligne<std::int64_t, std::string, std::string, std::string, std::string, EntierNul, std::string>(st));
      // The last member, version, stays empty in a loaded record; only a save carries one.
      e.lieux.push_back({id,
                         std::move(nom),
                         std::move(role),
                         std::move(reflet),
                         std::move(changement),
                         lore_id,
                         std::move(lore_nom),
                         {}});
    }
  }
  {
    auto& st = requete_du_manga(c, SQL_SYMBOLES, manga_id);
    const RemiseAZero raz(st);
    while (st.executeStep()) {
      auto [id, nom, debut, fin] = TRY(lire_ligne<std::int64_t, std::string, std::string, std::string>(st));
      e.symboles.push_back({id, std::move(nom), std::move(debut), std::move(fin), {}, {}});
    }
  }
  {
    auto& st = c.preparer(SQL_APPARITIONS);  // prepared once, run per symbol
    for (Symbole& s : e.symboles) {
      // Clears whatever an earlier use of the cached statement left, since the bind below needs a
      // reset statement.
      st.reset();
      st.bind(1, s.id);
      // The id and text pair is used here for a scene and its sens, not for an id and a name.
      for (auto& [scene, sens] : TRY(lignes_id_nom(st))) s.apparitions.push_back({scene, std::move(sens)});
    }
  }
  {
    auto& st = requete_du_manga(c, SQL_REVELATIONS, manga_id);
    const RemiseAZero raz(st);
    while (st.executeStep()) {
      // genre is only a view, so it is compared before the next step: SQLite's column text does
      // not last beyond it.
      auto [id, texte, genre, chapitre_id, force] =
          TRY(lire_ligne<std::int64_t, std::string, std::string_view, EntierNul, int>(st));
      Revelation r;
      r.id = id;
      r.texte = std::move(texte);
      // Any stored word other than "retournement" reads as a plain revelation instead of failing
      // the load.
      r.genre = genre == "retournement" ? GenreRevelation::Retournement : GenreRevelation::Revelation;
      r.chapitre_id = chapitre_id;
      r.force = static_cast<std::int8_t>(force);
      e.revelations.push_back(std::move(r));
    }
  }
  {
    // The characters are read to the end first, which frees their statement before the voices are
    // queried one by one.
    const std::vector<IdNom> personnages = TRY(lignes_id_nom(requete_du_manga(c, SQL_PERSONNAGES, manga_id)));
    auto& st = c.preparer(SQL_VOIX);  // prepared once, run per character
    const RemiseAZero raz(st);
    for (const auto& [id, nom] : personnages) {
      Voix v{id, nom, {}, {}, {}, {}, {}};
      st.reset();
      st.bind(1, id);
      st.bind(2, manga_id);
      // A character without a saved voice is still listed, with its id and name and four empty
      // texts, so the list has one entry per character sheet.
      if (st.executeStep())
        std::tie(v.maniere, v.mots, v.tics, v.jamais) =
            TRY(lire_ligne<std::string, std::string, std::string, std::string>(st));
      e.voix.push_back(std::move(v));
    }
  }
  {
    auto& st = requete_du_manga(c, SQL_ECHANGES, manga_id);
    const RemiseAZero raz(st);
    while (st.executeStep()) {
      auto [id, titre, scene_id, dit, veut, cache, entend] =
          TRY(lire_ligne<std::int64_t, std::string, EntierNul, std::string, std::string, std::string, std::string>(st));
      e.echanges.push_back(
          {id, std::move(titre), scene_id, std::move(dit), std::move(veut), std::move(cache), std::move(entend), {}});
    }
  }
  e.fiches_lore = TRY(lignes_id_nom(requete_du_manga(c, SQL_FICHES_LORE, manga_id)));
  return e;
}

// No word leads to Scene or LoreFiche, so a removal or a move named by a request cannot reach
// those tables.
std::optional<TableAtelier> table_element_tovik(std::string_view genre) {
  if (genre == "lieu") return TableAtelier::Lieu;
  if (genre == "symbole") return TableAtelier::Symbole;
  if (genre == "revelation") return TableAtelier::Revelation;
  if (genre == "echange") return TableAtelier::Echange;
  return std::nullopt;
}

// The id is passed before the manga, the order in which the table's verifier query has to number
// its parameters.
Resultat<void> verifier_element_atelier(Connexion& c, TableAtelier table, std::int64_t manga_id, std::int64_t id) {
  if (!ligne_existe(c, sql_table(table).verifier, id, manga_id)) return Echec(Erreur::introuvable());
  return {};
}

// The result of the step is not looked at, so the rang_suivant query has to give one row even when
// the list is empty.
Resultat<std::int64_t> rang_suivant_atelier(Connexion& c, TableAtelier table, std::int64_t manga_id) {
  auto& st = requete_du_manga(c, sql_table(table).rang_suivant, manga_id);
  const RemiseAZero raz(st);
  st.executeStep();
  return lire_ligne_seule<std::int64_t>(st);
}

void champs_json(EcrivainJson& e, const LieuDrame& l) {
  e("id", l.id);
  e("nom", l.nom);
  e("role", l.role);
  e("reflet", l.reflet);
  e("changement", l.changement);
  e("lore_id", l.lore_id);
  e("lore_nom", l.lore_nom);
}

void champs_json(EcrivainJson& e, const Apparition& a) {
  e("scene_id", a.scene_id);
  e("sens", a.sens);
}

void champs_json(EcrivainJson& e, const Symbole& s) {
  e("id", s.id);
  e("nom", s.nom);
  e("debut", s.debut);
  e("fin", s.fin);
  e("apparitions", s.apparitions);
}

void champs_json(EcrivainJson& e, const Revelation& r) {
  e("id", r.id);
  e("texte", r.texte);
  e("genre", r.genre);
  e("chapitre_id", r.chapitre_id);
  e("force", r.force);
}

void champs_json(EcrivainJson& e, const Voix& v) {
  e("fiche_id", v.fiche_id);
  e("nom", v.nom);
  e("maniere", v.maniere);
  e("mots", v.mots);
  e("tics", v.tics);
  e("jamais", v.jamais);
}

void champs_json(EcrivainJson& ecr, const Echange& e) {
  ecr("id", e.id);
  ecr("titre", e.titre);
  ecr("scene_id", e.scene_id);
  ecr("dit", e.dit);
  ecr("veut", e.veut);
  ecr("cache", e.cache);
  ecr("entend", e.entend);
}

// Records go through avec_versions, which adds what their own champs_json leaves out: none of the
// overloads above writes version.
void champs_json(EcrivainJson& ecr, const EtatTovik& e) {
  // The lore sheets as [id, name] pairs, which have no record of their own.
  json::JsonOrdonne fiches = json::JsonOrdonne::array();
  for (const auto& [id, nom] : e.fiches_lore) fiches.push_back(json::JsonOrdonne::array({id, nom}));
  ecr("lieux", avec_versions(e.lieux));
  ecr("symboles", avec_versions(e.symboles));
  ecr("revelations", avec_versions(e.revelations));
  ecr("voix", avec_versions(e.voix));
  ecr("echanges", avec_versions(e.echanges));
  ecr("fiches_lore", fiches);
}

namespace {

// The record of the list whose key is the save's, against the version the save names.
template <class R, class Cle>
Resultat<void> meme_version(const std::vector<R>& liste, const R& r, Cle cle) {
  // A key of 0 is a creation, with no stored record to compare. For a save of id 7 that names a
  // version, the list is searched for 7: absent, the save fails as introuvable; present, its
  // current state is checked against that version.
  if (!r.version || cle(r) == 0) return {};
  const auto lu = std::find_if(liste.begin(), liste.end(), [&](const R& x) { return cle(x) == cle(r); });
  if (lu == liste.end()) return Echec(Erreur::introuvable());
  return verifier_version_de(r.version, *lu);
}

// Serves the four kinds that have an id; a voice is keyed by its sheet instead.
const auto par_id = [](const auto& x) { return x.id; };

}  // namespace

// The test repeats the one in meme_version so that a creation, or a save without a version, does
// not load the whole workshop for nothing. The saves call this inside their savepoint, which keeps
// the check and the write together.
Resultat<void> verifier_version_tovik(Connexion& c, std::int64_t manga_id, const LieuDrame& l) {
  if (!l.version || l.id == 0) return {};
  return meme_version(TRY(charger_atelier_tovik(c, manga_id)).lieux, l, par_id);
}
Resultat<void> verifier_version_tovik(Connexion& c, std::int64_t manga_id, const Symbole& s) {
  if (!s.version || s.id == 0) return {};
  return meme_version(TRY(charger_atelier_tovik(c, manga_id)).symboles, s, par_id);
}
Resultat<void> verifier_version_tovik(Connexion& c, std::int64_t manga_id, const Revelation& r) {
  if (!r.version || r.id == 0) return {};
  return meme_version(TRY(charger_atelier_tovik(c, manga_id)).revelations, r, par_id);
}
// A voice has no id of its own, so only the version is tested before loading; meme_version still
// lets a fiche_id of 0 through.
Resultat<void> verifier_version_tovik(Connexion& c, std::int64_t manga_id, const Voix& v) {
  if (!v.version) return {};
  return meme_version(TRY(charger_atelier_tovik(c, manga_id)).voix, v, [](const Voix& x) { return x.fiche_id; });
}
Resultat<void> verifier_version_tovik(Connexion& c, std::int64_t manga_id, const Echange& e) {
  if (!e.version || e.id == 0) return {};
  return meme_version(TRY(charger_atelier_tovik(c, manga_id)).echanges, e, par_id);
}

}  // namespace zarn
