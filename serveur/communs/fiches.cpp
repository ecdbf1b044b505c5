/*
 * Reads sheets and ideas from the database, adds sheets, and gives their JSON fields and screen
 * links. The SQL texts at the top feed the loaders, and lire_fiche turns a row into a sheet for
 * both the list and the single load, so their SELECTs must keep the columns it reads by name.
 * Lookups of one element take the project's id as well as its own.
 */
#include "serveur/communs/fiches.hpp"

#include "noyau/base/lectures.hpp"
#include "noyau/base/ligne.hpp"
#include "types/casse.hpp"

namespace zarn {

namespace {

// Genres sort by their stored text, not by their order in the enum.
constexpr const char* SQL_FICHES =
    "SELECT id, manga_id, genre, nom, statut FROM fiche WHERE manga_id = ?1 ORDER BY genre, nom";
constexpr const char* SQL_FICHE = "SELECT id, manga_id, genre, nom, statut FROM fiche WHERE id = ?1 AND manga_id = ?2";
constexpr const char* SQL_AJOUT_FICHE = "INSERT INTO fiche (manga_id, genre, nom) VALUES (?1, ?2, ?3)";
constexpr const char* SQL_TEXTE_IDEE = "SELECT texte FROM idee WHERE id = ?1 AND manga_id = ?2";
constexpr const char* SQL_STATUT_IDEE = "SELECT statut FROM idee WHERE id = ?1 AND manga_id = ?2";

// Serves any query that takes the element as ?1, the project as ?2 and returns one text. An idea
// of another project gives the same introuvable as an id that does not exist.
Resultat<std::string> un_texte(Connexion& c, const char* sql, std::int64_t id, std::int64_t manga_id) {
  auto& st = c.preparer(sql);
  const RemiseAZero raz(st);
  st.bind(1, id);
  st.bind(2, manga_id);
  if (!st.executeStep()) return Echec(Erreur::introuvable());
  return lire_ligne_seule<std::string>(st);
}

}  // namespace

// An unknown genre becomes Univers and an unknown status Brouillon, so such a sheet stays listed;
// a column that cannot be read is an error that TRY passes up.
Resultat<Fiche> lire_fiche(SQLite::Statement& ligne) {
  Fiche f;
  f.genre = genre_depuis_texte(TRY(lire_colonne<std::string_view>(ligne, "genre"))).value_or(GenreFiche::Univers);
  f.statut = lire_statut(TRY(lire_colonne<std::string_view>(ligne, "statut"))).value_or(StatutIdee::Brouillon);
  f.id = TRY(lire_colonne<std::int64_t>(ligne, "id"));
  f.manga_id = TRY(lire_colonne<std::int64_t>(ligne, "manga_id"));
  f.nom = TRY(lire_colonne<std::string>(ligne, "nom"));
  return f;
}

// Unknown words fall back here too, but the status becomes Propose, where a sheet's becomes
// Brouillon.
Resultat<Idee> lire_idee(SQLite::Statement& ligne) {
  Idee i;
  i.origine = origine_depuis_texte(TRY(lire_colonne<std::string_view>(ligne, "origine"))).value_or(Origine::Agent);
  i.statut = lire_statut(TRY(lire_colonne<std::string_view>(ligne, "statut"))).value_or(StatutIdee::Propose);
  i.id = TRY(lire_colonne<std::int64_t>(ligne, "id"));
  i.manga_id = TRY(lire_colonne<std::int64_t>(ligne, "manga_id"));
  i.texte = TRY(lire_colonne<std::string>(ligne, "texte"));
  i.cree_le = TRY(lire_colonne<std::string>(ligne, "cree_le"));
  i.seance_id = TRY(lire_colonne<EntierNul>(ligne, "seance_id"));
  i.fiche_id = TRY(lire_colonne<EntierNul>(ligne, "fiche_id"));
  return i;
}

void champs_json(EcrivainJson& e, const Fiche& f) {
  e("id", f.id);
  e("manga_id", f.manga_id);
  e("genre", f.genre);
  e("nom", f.nom);
  e("statut", f.statut);
}

void champs_json(EcrivainJson& e, const Idee& i) {
  e("id", i.id);
  e("manga_id", i.manga_id);
  e("texte", i.texte);
  e("origine", i.origine);
  e("statut", i.statut);
  e("cree_le", i.cree_le);
  e("seance_id", i.seance_id);
  e("fiche_id", i.fiche_id);
}

Resultat<std::vector<Fiche>> lister_fiches(Connexion& c, std::int64_t manga_id) {
  auto& st = c.preparer(SQL_FICHES);
  const RemiseAZero raz(st);
  st.bind(1, manga_id);
  // A single row that fails to read ends the whole list with its error.
  std::vector<Fiche> fiches;
  while (st.executeStep()) fiches.push_back(TRY(lire_fiche(st)));
  return fiches;
}

Resultat<Fiche> charger_fiche(Connexion& c, std::int64_t manga_id, std::int64_t fiche_id) {
  auto& st = c.preparer(SQL_FICHE);
  const RemiseAZero raz(st);
  st.bind(1, fiche_id);
  st.bind(2, manga_id);
  if (!st.executeStep()) return Echec(Erreur::introuvable());
  return lire_fiche(st);
}

Resultat<Fiche> ajouter_fiche(Connexion& c, std::int64_t manga_id, GenreFiche genre, std::string_view nom) {
  // The trimmed name is both what is tested and what is stored, so a name of blanks is refused
  // before the database is touched.
  const auto propre = retirer_blancs_unicode(nom);
  if (propre.empty()) return Echec(Erreur::refuse("Le nom de la fiche est vide."));
  // Checked before the insert, so that an unknown project comes back as lire_manga's own error and
  // no row is written.
  TRY(lire_manga(c, manga_id));
  auto& st = c.preparer(SQL_AJOUT_FICHE);
  st.bind(1, manga_id);
  st.bind(2, std::string(cle(genre)));
  st.bind(3, std::string(propre));
  st.exec();
  // The INSERT sets no status; reading the row back gives the caller the one the table holds. The
  // new id must be taken before another insert on this connection.
  return charger_fiche(c, manga_id, c.getLastInsertRowid());
}

// In project 3, sheet 12 gives "#/m/3/personnages/12" when its genre is Personnage and
// "#/m/3/fiche/12" otherwise.
std::string lien_ecran_fiche(std::int64_t manga_id, const Fiche& fiche) {
  const char* ecran = fiche.genre == GenreFiche::Personnage ? "/personnages/" : "/fiche/";
  return "#/m/" + std::to_string(manga_id) + ecran + std::to_string(fiche.id);
}

Resultat<std::string> lire_texte_idee(Connexion& c, std::int64_t manga_id, std::int64_t idee_id) {
  return un_texte(c, SQL_TEXTE_IDEE, idee_id, manga_id);
}

Resultat<std::string> lire_statut_idee(Connexion& c, std::int64_t manga_id, std::int64_t idee_id) {
  return un_texte(c, SQL_STATUT_IDEE, idee_id, manga_id);
}

}  // namespace zarn
