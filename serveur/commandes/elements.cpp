/*
 * Reads the elements of a project and builds their interface links, with the kind number choosing
 * both the SQL and the link. Listing picks a statement from one table by that number, and counting
 * goes through listing. Links are mostly built from the ids alone, but those of branches, powers
 * and fields first look up the system that owns the row. Nothing is cached: each call reads the
 * connection it is given, and a failed read goes back to the caller through TRY.
 */
#include "serveur/commandes/elements.hpp"

#include <array>
#include <string_view>

#include "noyau/base/ligne.hpp"
#include "types/commandes/objets.hpp"

namespace zarn::commandes {

namespace {

// Indexed by kind, so the order must follow the constants of the objet namespace. Each statement
// takes the project as ?1 and returns id, label and a parent that may be null, the shape
// lister_elements reads. The parent of a branch here is its system, not the branch above it, while
// the parent of a power is its branch.
constexpr std::array<std::string_view, 20> LISTES{
    "SELECT id, titre, NULL FROM partie WHERE manga_id = ?1 ORDER BY rang, id",
    "SELECT id, titre, partie_id FROM arc WHERE manga_id = ?1 ORDER BY rang, id",
    "SELECT c.id, c.titre, c.arc_id FROM chapitre c JOIN arc a ON a.id = c.arc_id WHERE a.manga_id = ?1\n"
    "         ORDER BY a.rang, c.rang",
    "SELECT id, titre, chapitre_id FROM scene WHERE manga_id = ?1 ORDER BY rang, id",
    "SELECT id, nom, NULL FROM fiche WHERE manga_id = ?1 AND genre = 'personnage' ORDER BY id",
    "SELECT r.id, a.nom || ' et ' || b.nom, NULL FROM relation r JOIN fiche a ON a.id = r.de\n"
    "         JOIN fiche b ON b.id = r.vers WHERE r.manga_id = ?1",
    // The 2000 newest kept ideas. Each kept status is read newest first through the index on
    // (manga_id, statut, id), so a project of 50000 ideas costs 8000 index entries, not a sort of all.
    "SELECT id, texte, NULL FROM idee WHERE id IN (\n"
    "           SELECT id FROM (SELECT id FROM idee WHERE manga_id = ?1 AND statut = 'carnet' ORDER BY id DESC LIMIT "
    "2000)\n"
    "           UNION ALL SELECT id FROM (SELECT id FROM idee WHERE manga_id = ?1 AND statut = 'brouillon'\n"
    "                                     ORDER BY id DESC LIMIT 2000)\n"
    "           UNION ALL SELECT id FROM (SELECT id FROM idee WHERE manga_id = ?1 AND statut = 'canon' ORDER BY id "
    "DESC LIMIT 2000)\n"
    "           UNION ALL SELECT id FROM (SELECT id FROM idee WHERE manga_id = ?1 AND statut = 'reserve'\n"
    "                                     ORDER BY id DESC LIMIT 2000)\n"
    "           ORDER BY id DESC LIMIT 2000)\n"
    "         ORDER BY id DESC",
    "SELECT id, nom, NULL FROM lore_fiche WHERE manga_id = ?1 ORDER BY id",
    "SELECT id, nom, NULL FROM lore_ere WHERE manga_id = ?1 ORDER BY debut",
    "SELECT id, titre, NULL FROM lore_evenement WHERE manga_id = ?1 ORDER BY annee",
    "SELECT id, nom, NULL FROM atelier_lieu WHERE manga_id = ?1 ORDER BY rang",
    "SELECT id, nom, NULL FROM atelier_symbole WHERE manga_id = ?1 ORDER BY rang",
    "SELECT id, texte, NULL FROM atelier_revelation WHERE manga_id = ?1 ORDER BY rang",
    "SELECT id, titre, NULL FROM atelier_echange WHERE manga_id = ?1 ORDER BY rang",
    "SELECT id, nom, NULL FROM pouvoir_systeme WHERE manga_id = ?1 ORDER BY id",
    "SELECT r.id, r.nom, r.systeme_id FROM pouvoir_rubrique r JOIN pouvoir_systeme s ON s.id = r.systeme_id\n"
    "         WHERE s.manga_id = ?1 ORDER BY r.rang, r.id",
    "SELECT f.id, f.nom, f.rubrique_id FROM pouvoir_fiche f JOIN pouvoir_systeme s ON s.id = f.systeme_id\n"
    "         WHERE s.manga_id = ?1 ORDER BY f.rang, f.id",
    "SELECT ch.id, ch.nom, ch.systeme_id FROM pouvoir_champ ch JOIN pouvoir_systeme s ON s.id = ch.systeme_id\n"
    "         WHERE s.manga_id = ?1 ORDER BY ch.rang",
    "SELECT id, texte, NULL FROM fait WHERE manga_id = ?1 AND statut <> 'ecarte'",
    "SELECT id, texte, NULL FROM agent_memo WHERE manga_id = ?1",
};

// Has a statement for each of the three tables; the empty return after the switch only serves a
// value outside the enum.
std::string_view sql_systeme(TablePouvoir t) {
  switch (t) {
    case TablePouvoir::rubrique: return "SELECT systeme_id FROM pouvoir_rubrique WHERE id = ?1";
    case TablePouvoir::fiche: return "SELECT systeme_id FROM pouvoir_fiche WHERE id = ?1";
    case TablePouvoir::champ: return "SELECT systeme_id FROM pouvoir_champ WHERE id = ?1";
  }
  return {};
}

// Gives empty text for a field, which must not be prepared; embleme_de_ligne returns before that
// can happen.
std::string_view sql_embleme(TablePouvoir t) {
  switch (t) {
    case TablePouvoir::rubrique: return "SELECT embleme FROM pouvoir_rubrique WHERE id = ?1";
    case TablePouvoir::fiche: return "SELECT embleme FROM pouvoir_fiche WHERE id = ?1";
    case TablePouvoir::champ: break;  // a field carries no emblem
  }
  return {};
}

// Keeps the index inside LISTES, whose last entry is 19. A kind of 200 is thus handled as a memo:
// it lists the memos and has no link.
std::uint8_t borne(std::uint8_t objet) { return objet > 19 ? 19 : objet; }

}  // namespace

// Returns the whole list or an error, not a partial list: the first row that cannot be read ends
// the call.
Resultat<std::vector<LigneElement>> lister_elements(Connexion& c, std::int64_t manga_id, std::uint8_t objet) {
  auto& st = c.preparer(LISTES[borne(objet)]);
  const RemiseAZero raz(st);
  st.bind(1, manga_id);
  std::vector<LigneElement> lignes;
  while (st.executeStep()) {
    auto [id, libelle, parent] = TRY(lire_ligne<std::int64_t, std::string, EntierNul>(st));
    lignes.push_back({std::move(libelle), id, parent});
  }
  return lignes;
}

// Loads all the rows to count them, so the count follows the same filters and limits as the list.
// A project with 5000 kept ideas counts 2000.
Resultat<std::size_t> compter_elements(Connexion& c, std::int64_t manga_id, std::uint8_t objet) {
  return TRY(lister_elements(c, manga_id, objet)).size();
}

Resultat<std::optional<std::string>> lien_element(Connexion& c, std::int64_t manga_id, std::uint8_t objet,
                                                  std::int64_t id) {
  // Common start of the links: scene 12 of project 4 gives "#/m/4/histoire/scene/12". Kinds
  // without a page of their own, such as relations or ideas, lead to the page that shows them all,
  // and their id is not used.
  const std::string m = "#/m/" + std::to_string(manga_id);
  const std::string n = std::to_string(id);
  switch (borne(objet)) {
    case objet::partie: return m + "/histoire/partie/" + n;
    case objet::arc: return m + "/histoire/arc/" + n;
    case objet::chapitre: return m + "/histoire/chapitre/" + n;
    case objet::scene: return m + "/histoire/scene/" + n;
    case objet::personnage: return m + "/personnages/" + n;
    case objet::relation: return m + "/personnages";
    case objet::idee: return m + "/idees";
    case objet::fiche_monde: return m + "/univers/" + n;
    case objet::ere:
    case objet::evenement: return m + "/univers/chronologie";
    case objet::lieu_drame: return m + "/atelier/monde";
    case objet::symbole: return m + "/atelier/symboles";
    case objet::revelation: return m + "/atelier/intrigue";
    case objet::echange: return m + "/atelier/dialogue";
    case objet::systeme: return m + "/pouvoir/" + n;
    case objet::branche:
    case objet::pouvoir:
    case objet::champ: {
      const TablePouvoir t = objet == objet::branche   ? TablePouvoir::rubrique
                             : objet == objet::pouvoir ? TablePouvoir::fiche
                                                       : TablePouvoir::champ;
      // These three open on the page of their system, so the link carries the system's id and not
      // their own: branch 7 of system 3 in project 4 gives "#/m/4/pouvoir/3". The row is found by
      // its id alone; manga_id only goes into the link.
      const auto systeme = TRY(systeme_de_ligne(c, t, id));
      if (!systeme) return std::nullopt;
      return m + "/pouvoir/" + std::to_string(*systeme);
    }
    case objet::fait: return m + "/bible";
    default: return std::nullopt;
  }
}

// Keeps two cases apart: a missing row is a success holding nothing, a failed read is an error.
// lien_element relies on this to return no link for a row that is gone.
Resultat<std::optional<std::int64_t>> systeme_de_ligne(Connexion& c, TablePouvoir table, std::int64_t id) {
  auto& st = c.preparer(sql_systeme(table));
  const RemiseAZero raz(st);
  st.bind(1, id);
  std::optional<std::int64_t> systeme;
  if (st.executeStep()) systeme = TRY(lire_ligne_seule<std::int64_t>(st));
  return systeme;
}

Resultat<std::optional<std::string>> embleme_de_ligne(Connexion& c, TablePouvoir table, std::int64_t id) {
  if (table == TablePouvoir::champ) return std::nullopt;
  auto& st = c.preparer(sql_embleme(table));
  const RemiseAZero raz(st);
  st.bind(1, id);
  std::optional<std::string> embleme;
  if (st.executeStep()) embleme = TRY(lire_ligne_seule<std::string>(st));
  // The emblem is already held in its own string, so the statement can be released before the text
  // is examined.
  st.reset();
  // Text made only of spaces, tabs or line breaks counts as no emblem. The test for "{}" is exact,
  // so "{ }" would be returned as it is.
  if (!embleme || *embleme == "{}" || embleme->find_first_not_of(" \t\r\n") == std::string::npos) return std::nullopt;
  return embleme;
}

// A missing sheet and a sheet with an empty name look the same to the caller; only a failed read
// is an error.
Resultat<std::string> nom_fiche(Connexion& c, std::int64_t fiche_id) {
  auto& st = c.preparer("SELECT nom FROM fiche WHERE id = ?1");
  const RemiseAZero raz(st);
  st.bind(1, fiche_id);
  std::string nom;
  if (st.executeStep()) nom = TRY(lire_ligne_seule<std::string>(st));
  return nom;
}

}  // namespace zarn::commandes
