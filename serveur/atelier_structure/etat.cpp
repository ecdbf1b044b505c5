#include "serveur/atelier_structure/etat.hpp"

#include "noyau/base/colonnes.hpp"
#include "noyau/base/lectures.hpp"
#include "serveur/atelier_structure/tables.hpp"

namespace zarn {

namespace {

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
  auto& st = c.preparer(sql);
  st.bind(1, manga_id);
  return st;
}

}  // namespace

std::vector<IdNom> lignes_id_nom(SQLite::Statement& st) {
  std::vector<IdNom> lignes;
  while (st.executeStep()) lignes.emplace_back(st.getColumn(0).getInt64(), st.getColumn(1).getString());
  return lignes;
}

Resultat<EtatTovik> charger_atelier_tovik(Connexion& c, std::int64_t manga_id) {
  TRY(lire_manga(c, manga_id));
  EtatTovik e;
  {
    auto& st = requete_du_manga(c, SQL_LIEUX, manga_id);
    while (st.executeStep())
      e.lieux.push_back({st.getColumn(0).getInt64(), st.getColumn(1).getString(), st.getColumn(2).getString(),
                         st.getColumn(3).getString(), st.getColumn(4).getString(),
                         TRY(entier_ou_nul_colonne(st.getColumn(5))), st.getColumn(6).getString()});
  }
  {
    auto& st = requete_du_manga(c, SQL_SYMBOLES, manga_id);
    while (st.executeStep())
      e.symboles.push_back({st.getColumn(0).getInt64(),
                            st.getColumn(1).getString(),
                            st.getColumn(2).getString(),
                            st.getColumn(3).getString(),
                            {}});
  }
  {
    auto& st = c.preparer(SQL_APPARITIONS);  // prepared once, run per symbol
    for (Symbole& s : e.symboles) {
      st.reset();
      st.bind(1, s.id);
      for (auto& [scene, sens] : lignes_id_nom(st)) s.apparitions.push_back({scene, std::move(sens)});
    }
  }
  {
    auto& st = requete_du_manga(c, SQL_REVELATIONS, manga_id);
    while (st.executeStep()) {
      Revelation r;
      r.id = st.getColumn(0).getInt64();
      r.texte = st.getColumn(1).getString();
      r.genre =
          st.getColumn(2).getString() == "retournement" ? GenreRevelation::Retournement : GenreRevelation::Revelation;
      r.chapitre_id = TRY(entier_ou_nul_colonne(st.getColumn(3)));
      r.force = static_cast<std::int8_t>(st.getColumn(4).getInt());
      e.revelations.push_back(std::move(r));
    }
  }
  {
    const std::vector<IdNom> personnages = lignes_id_nom(requete_du_manga(c, SQL_PERSONNAGES, manga_id));
    auto& st = c.preparer(SQL_VOIX);  // prepared once, run per character
    for (const auto& [id, nom] : personnages) {
      Voix v{id, nom, {}, {}, {}, {}};
      st.reset();
      st.bind(1, id);
      st.bind(2, manga_id);
      if (st.executeStep()) {
        v.maniere = st.getColumn(0).getString();
        v.mots = st.getColumn(1).getString();
        v.tics = st.getColumn(2).getString();
        v.jamais = st.getColumn(3).getString();
      }
      e.voix.push_back(std::move(v));
    }
  }
  {
    auto& st = requete_du_manga(c, SQL_ECHANGES, manga_id);
    while (st.executeStep())
      e.echanges.push_back({st.getColumn(0).getInt64(), st.getColumn(1).getString(),
                            TRY(entier_ou_nul_colonne(st.getColumn(2))), st.getColumn(3).getString(),
                            st.getColumn(4).getString(), st.getColumn(5).getString(), st.getColumn(6).getString()});
  }
  e.fiches_lore = lignes_id_nom(requete_du_manga(c, SQL_FICHES_LORE, manga_id));
  return e;
}

std::optional<TableAtelier> table_element_tovik(std::string_view genre) {
  if (genre == "lieu") return TableAtelier::Lieu;
  if (genre == "symbole") return TableAtelier::Symbole;
  if (genre == "revelation") return TableAtelier::Revelation;
  if (genre == "echange") return TableAtelier::Echange;
  return std::nullopt;
}

Resultat<void> verifier_element_atelier(Connexion& c, TableAtelier table, std::int64_t manga_id, std::int64_t id) {
  auto& st = c.preparer(sql_table(table).verifier);
  st.bind(1, id);
  st.bind(2, manga_id);
  const bool trouve = st.executeStep();
  st.reset();
  if (!trouve) return Echec(Erreur::introuvable());
  return {};
}

Resultat<std::int64_t> rang_suivant_atelier(Connexion& c, TableAtelier table, std::int64_t manga_id) {
  auto& st = requete_du_manga(c, sql_table(table).rang_suivant, manga_id);
  st.executeStep();
  const std::int64_t rang = st.getColumn(0).getInt64();
  st.reset();
  return rang;
}

void to_json(json::JsonOrdonne& j, const LieuDrame& l) {
  j = {{"id", l.id},
       {"nom", l.nom},
       {"role", l.role},
       {"reflet", l.reflet},
       {"changement", l.changement},
       {"lore_id", l.lore_id},
       {"lore_nom", l.lore_nom}};
}

void to_json(json::JsonOrdonne& j, const Apparition& a) { j = {{"scene_id", a.scene_id}, {"sens", a.sens}}; }

void to_json(json::JsonOrdonne& j, const Symbole& s) {
  j = {{"id", s.id}, {"nom", s.nom}, {"debut", s.debut}, {"fin", s.fin}, {"apparitions", s.apparitions}};
}

void to_json(json::JsonOrdonne& j, const Revelation& r) {
  j = {{"id", r.id},
       {"texte", r.texte},
       {"genre", std::string(cle(r.genre))},
       {"chapitre_id", r.chapitre_id},
       {"force", r.force}};
}

void to_json(json::JsonOrdonne& j, const Voix& v) {
  j = {{"fiche_id", v.fiche_id}, {"nom", v.nom},   {"maniere", v.maniere},
       {"mots", v.mots},         {"tics", v.tics}, {"jamais", v.jamais}};
}

void to_json(json::JsonOrdonne& j, const Echange& e) {
  j = {{"id", e.id},     {"titre", e.titre}, {"scene_id", e.scene_id}, {"dit", e.dit},
       {"veut", e.veut}, {"cache", e.cache}, {"entend", e.entend}};
}

void to_json(json::JsonOrdonne& j, const EtatTovik& e) {
  json::JsonOrdonne fiches = json::JsonOrdonne::array();
  for (const auto& [id, nom] : e.fiches_lore) fiches.push_back(json::JsonOrdonne::array({id, nom}));
  j = json::JsonOrdonne::object();
  j["lieux"] = e.lieux;
  j["symboles"] = e.symboles;
  j["revelations"] = e.revelations;
  j["voix"] = e.voix;
  j["echanges"] = e.echanges;
  j["fiches_lore"] = std::move(fiches);
}

}  // namespace zarn
