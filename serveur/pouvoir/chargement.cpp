/*
 * Reads what the database holds about one manga's power systems and assembles it into a single
 * EtatPouvoir. Most tables pair a statement bound to the manga id with a row reader; lister runs
 * the pair and yields a vector or the first failure. charger_etat_pouvoir drives the sequence,
 * hands the partly filled state to charger_arbre_libre for the tree of rubriques and power sheets,
 * and runs the coherence check last, since that check reads the loaded lists. A failed read leaves
 * through TRY, so its caller gets a complete state or an error, not a half-filled one.
 */
#include "serveur/pouvoir/chargement.hpp"

#include <algorithm>
#include <limits>
#include <tuple>
#include <unordered_map>

#include "noyau/base/lectures.hpp"
#include "noyau/base/ligne.hpp"
#include "serveur/communs/fiches.hpp"
#include "serveur/communs/ordre.hpp"
#include "types/pouvoir/coherence.hpp"

namespace zarn {

namespace {

// The join follows i.de alone, so an interaction belongs to the manga of its source system; the
// system in i.vers is not checked here.
constexpr const char* SQL_INTERACTIONS =
    "SELECT i.id, i.de, i.vers, i.nature, i.note FROM pouvoir_interaction i\n"
    "JOIN pouvoir_systeme s ON s.id = i.de WHERE s.manga_id = ?1 ORDER BY i.id";
// A NULL role is dropped along with the blank ones, because comparing NULL with '' is not true in
// SQL.
constexpr const char* SQL_ROLES = "SELECT fiche_id, role FROM fiche_coeur WHERE manga_id = ?1 AND trim(role) <> ''";
constexpr const char* SQL_VISION = "SELECT donnees FROM pouvoir_vision WHERE manga_id = ?1";
constexpr const char* SQL_SYSTEMES = "SELECT id, nom, donnees FROM pouvoir_systeme WHERE manga_id = ?1 ORDER BY id";
// Element rows carry no manga id and are reached through their system. Branches, techniques and
// regles select the same three columns in the same order because lire_ligne_element reads all of
// them by position.
constexpr const char* SQL_BRANCHES =
    "SELECT e.id, e.systeme_id, e.donnees FROM pouvoir_branche e\n"
    "JOIN pouvoir_systeme s ON s.id = e.systeme_id\nWHERE s.manga_id = ?1 ORDER BY e.id";
constexpr const char* SQL_TECHNIQUES =
    "SELECT e.id, e.systeme_id, e.donnees FROM pouvoir_technique e\n"
    "JOIN pouvoir_systeme s ON s.id = e.systeme_id\nWHERE s.manga_id = ?1 ORDER BY e.id";
constexpr const char* SQL_REGLES =
    "SELECT e.id, e.systeme_id, e.donnees FROM pouvoir_regle e\n"
    "JOIN pouvoir_systeme s ON s.id = e.systeme_id\nWHERE s.manga_id = ?1 ORDER BY e.id";
constexpr const char* SQL_UTILISATEURS =
    "SELECT u.id, u.systeme_id, u.fiche_id, u.donnees FROM pouvoir_utilisateur u\n"
    "JOIN pouvoir_systeme s ON s.id = u.systeme_id\nWHERE s.manga_id = ?1 ORDER BY u.id";
constexpr const char* SQL_PROPOSITIONS =
    "SELECT id, systeme_id, sorte, nom, texte, etat FROM pouvoir_proposition\n"
    "WHERE manga_id = ?1 AND etat = 'attente' ORDER BY id";
constexpr const char* SQL_LORE =
    "SELECT id, nom FROM lore_fiche WHERE manga_id = ?1 AND genre = 'magie'\nORDER BY nom COLLATE NOCASE, id";

constexpr const char* SQL_NIVEAUX =
    "SELECT n.id, n.systeme_id, n.rang, n.nom FROM pouvoir_niveau n\n"
    "JOIN pouvoir_systeme s ON s.id = n.systeme_id WHERE s.manga_id = ?1\n"
    "ORDER BY n.systeme_id, n.rang";
// Rubriques and power sheets come in the order (systeme_id, rang, id), sorted here rather than
// by the statement: no index gives that order, and SQLite's sorter would copy every row, emblem
// pictures included (tens of megabytes for a large tree), before the first one is read.
constexpr const char* SQL_RUBRIQUES =
    "SELECT r.id, r.systeme_id, r.parent_id, r.nom, r.regle, r.rang, r.valeurs, r.embleme,\n"
    "r.image IS NOT NULL\nFROM pouvoir_rubrique r\n"
    "JOIN pouvoir_systeme s ON s.id = r.systeme_id WHERE s.manga_id = ?1";
constexpr const char* SQL_CHAMPS =
    "SELECT ch.id, ch.systeme_id, ch.cle, ch.nom, ch.sorte, ch.rang, ch.options\n"
    "FROM pouvoir_champ ch\nJOIN pouvoir_systeme s ON s.id = ch.systeme_id WHERE s.manga_id = ?1\n"
    "ORDER BY ch.systeme_id, ch.rang, ch.id";
// This order has meaning beyond display: it becomes the order of each sheet's porteurs, and the
// first carrier becomes its fiche_id. The final p.fiche_id settles equal ranks.
constexpr const char* SQL_PORTEURS =
    "SELECT p.pouvoir_id, p.fiche_id FROM pouvoir_porteur p\n"
    "JOIN pouvoir_fiche f ON f.id = p.pouvoir_id\n"
    "JOIN pouvoir_systeme s ON s.id = f.systeme_id\n"
    "WHERE s.manga_id = ?1 ORDER BY p.pouvoir_id, p.rang, p.fiche_id";
// The image is tested for presence only, so its bytes are not fetched with the list. The carriers
// come from SQL_PORTEURS instead of a join, which would repeat the sheet once per carrier.
constexpr const char* SQL_FICHES_POUVOIR =
    "SELECT f.id, f.systeme_id, f.rubrique_id, f.nom, f.valeurs,\n"
    "f.image IS NOT NULL, f.rang, f.embleme\n"
    "FROM pouvoir_fiche f JOIN pouvoir_systeme s ON s.id = f.systeme_id\n"
    "WHERE s.manga_id = ?1";

// Every row of the manga's statement through lire_ligne, in the statement's order; the first row
// that does not read ends the list with its failure.
template <class F>
auto lister(Connexion& c, const char* sql, std::int64_t manga_id, F&& lire_ligne)
    -> Resultat<std::vector<typename std::invoke_result_t<F&, SQLite::Statement&>::value_type>> {
  // The element type is taken from the row reader's Resultat. A manga without rows gives an empty
  // vector, not a failure.
  std::vector<typename std::invoke_result_t<F&, SQLite::Statement&>::value_type> liste;
  auto& st = c.preparer(sql);
  // The statement is held by reference and is not owned here. The guard's destructor runs on every
  // way out, including the early return inside TRY.
  const RemiseAZero raz(st);
  st.bind(1, manga_id);
  while (st.executeStep()) liste.push_back(TRY(lire_ligne(st)));
  return liste;
}

using Id = std::int64_t;

Resultat<Interaction> lire_ligne_interaction(SQLite::Statement& l) {
  // Columns read as string_view are converted while their row is still current; text that is kept,
  // such as note, is read as an owning string and moved. The other row readers follow the same
  // split.
  auto [id, de, vers, nature, note] = TRY(lire_ligne<Id, Id, Id, std::string_view, std::string>(l));
  Interaction i;
  i.id = id;
  i.de = de;
  i.vers = vers;
  i.nature = lire_nature_interaction(nature);
  i.note = std::move(note);
  return i;
}

// An element row: id, systeme_id, donnees.
template <auto depuis_ligne>
Resultat<decltype(depuis_ligne(0, 0, std::string_view{}))> lire_ligne_element(SQLite::Statement& l) {
  // The parser is a template argument, so one reader serves three element types. The call in the
  // return type is never evaluated and only names the parser's result.
  const auto [id, systeme_id, donnees] = TRY(lire_ligne<Id, Id, std::string_view>(l));
  return depuis_ligne(id, systeme_id, donnees);
}

Resultat<Utilisateur> lire_ligne_utilisateur(SQLite::Statement& l) {
  const auto [id, systeme_id, fiche_id, donnees] = TRY(lire_ligne<Id, Id, Id, std::string_view>(l));
  return utilisateur_depuis_ligne(id, systeme_id, fiche_id, donnees);
}

Resultat<LoreMagie> lire_ligne_id_nom(SQLite::Statement& l) {
  auto [id, nom] = TRY(lire_ligne<Id, std::string>(l));
  LoreMagie paire;
  paire.id = id;
  paire.nom = std::move(nom);
  return paire;
}

// The manga's character sheets in the order of the sheet list (genre, then name bytes), each
// with its heart role.
Resultat<std::vector<PersoPouvoir>> lister_persos_pouvoir(Connexion& c, std::int64_t manga_id) {
  // Roles are gathered into a map first, so one query serves all sheets and the order of its rows
  // does not matter.
  std::unordered_map<std::int64_t, std::string> roles;
  auto& st = c.preparer(SQL_ROLES);
  const RemiseAZero raz(st);
  st.bind(1, manga_id);
  while (st.executeStep()) {
    auto [fiche, role] = TRY(lire_ligne<Id, std::string>(st));
    roles[fiche] = std::move(role);
  }
  std::vector<PersoPouvoir> persos;
  for (auto& f : TRY(lister_fiches(c, manga_id))) {
    if (f.genre != GenreFiche::Personnage) continue;
    const auto role = roles.find(f.id);
    // A sheet with no role row and one whose role is blank both end up with an empty string.
    persos.push_back({f.id, std::move(f.nom), role == roles.end() ? std::string() : role->second});
  }
  return persos;
}

// The chapters in story order, numbered from 1 across arcs.
Resultat<std::vector<ChapitrePouvoir>> lister_chapitres_pouvoir(Connexion& c, std::int64_t manga_id) {
  std::vector<ChapitrePouvoir> chapitres;
  // The number is taken from the size before the append and is not reset between arcs: with arcs
  // of 2 and 3 chapters, the second arc holds numbers 3 to 5. An arc without chapters uses up no
  // number.
  for (auto& arc : TRY(lister_arcs_et_chapitres(c, manga_id)))
    for (auto& ch : arc.chapitres) chapitres.push_back({ch.id, chapitres.size() + 1, std::move(ch.titre)});
  return chapitres;
}

Resultat<NiveauRubrique> lire_ligne_niveau(SQLite::Statement& l) {
  auto [id, systeme_id, rang, nom] = TRY(lire_ligne<Id, Id, std::int64_t, std::string>(l));
  NiveauRubrique n;
  n.id = id;
  n.systeme_id = systeme_id;
  // The range is tested before narrowing, as a bare cast would turn -1 into 4294967295. Anything
  // outside 0 to 4294967295 becomes 0, the same value as a genuine rank 0.
  n.rang = rang >= 0 && rang <= std::numeric_limits<std::uint32_t>::max() ? static_cast<std::uint32_t>(rang) : 0;
  n.nom = std::move(nom);
  return n;
}

Resultat<Rubrique> lire_ligne_rubrique(SQLite::Statement& l) {
  auto [id, systeme_id, parent_id, nom, regle, rang, valeurs, embleme, a_image] =
      TRY(lire_ligne<Id, Id, std::optional<Id>, std::string, std::string, std::int64_t, std::string_view,
                     std::string_view, bool>(l));
  Rubrique r;
  r.id = id;
  r.systeme_id = systeme_id;
  r.parent_id = parent_id;
  r.nom = std::move(nom);
  r.regle = std::move(regle);
  r.rang = rang;
  r.valeurs = lire_valeurs_pouvoir(valeurs);
  r.embleme = lire_embleme_json(embleme);
  r.a_image = a_image;
  return r;
}

Resultat<ChampFiche> lire_ligne_champ(SQLite::Statement& l) {
  auto [id, systeme_id, cle, nom, sorte, rang, options] =
      TRY(lire_ligne<Id, Id, std::string, std::string, std::string_view, std::int64_t, std::string_view>(l));
  ChampFiche ch;
  ch.id = id;
  ch.systeme_id = systeme_id;
  ch.cle = std::move(cle);
  ch.nom = std::move(nom);
  ch.sorte = lire_genre_champ(sorte);
  ch.rang = rang;
  ch.options = lire_options_champ(options);
  return ch;
}

// T needs systeme_id, rang and id. The id makes the order total, which matters because std::sort
// is not stable: (1,2,5), (1,0,9), (1,2,3) becomes (1,0,9), (1,2,3), (1,2,5).
template <class T>
void ranger_par_systeme_et_rang(std::vector<T>& liste) {
  std::sort(liste.begin(), liste.end(), [](const T& a, const T& b) {
    return std::tie(a.systeme_id, a.rang, a.id) < std::tie(b.systeme_id, b.rang, b.id);
  });
}

using Porteurs = std::unordered_map<std::int64_t, std::vector<std::int64_t>>;

Resultat<FichePouvoir> lire_ligne_fiche_pouvoir(SQLite::Statement& l, const Porteurs& porteurs) {
  // The types must follow the SELECT list, where the image flag comes before rang, unlike in the
  // rubrique statement.
  auto [id, systeme_id, rubrique_id, nom, valeurs, a_image, rang, embleme] = TRY(
      lire_ligne<Id, Id, std::optional<Id>, std::string, std::string_view, bool, std::int64_t, std::string_view>(l));
  FichePouvoir f;
  f.id = id;
  f.systeme_id = systeme_id;
  f.rubrique_id = rubrique_id;
  f.nom = std::move(nom);
  f.valeurs = lire_valeurs_pouvoir(valeurs);
  f.a_image = a_image;
  f.rang = rang;
  f.embleme = lire_embleme_json(embleme);
  if (auto p = porteurs.find(f.id); p != porteurs.end()) f.porteurs = p->second;
  // Carriers 12 then 3 give fiche_id 12; without carriers, fiche_id keeps its default.
  if (!f.porteurs.empty()) f.fiche_id = f.porteurs.front();
  return f;
}

}  // namespace

Resultat<Vision> lire_vision(Connexion& c, std::int64_t manga_id) {
  auto& st = c.preparer(SQL_VISION);
  const RemiseAZero raz(st);
  st.bind(1, manga_id);
  // Having no vision row is an ordinary case and yields a default Vision, not an error.
  if (!st.executeStep()) return Vision{};
  return vision_depuis_texte(std::get<0>(TRY(lire_ligne<std::string_view>(st))));
}

Resultat<std::vector<Systeme>> lister_systemes(Connexion& c, std::int64_t manga_id) {
  return lister(c, SQL_SYSTEMES, manga_id, [](SQLite::Statement& l) -> Resultat<Systeme> {
    const auto [id, nom, donnees] = TRY(lire_ligne<Id, std::string_view, std::string_view>(l));
    return systeme_depuis_ligne(id, nom, donnees);
  });
}

Resultat<std::vector<LoreMagie>> lister_lore_magie(Connexion& c, std::int64_t manga_id) {
  return lister(c, SQL_LORE, manga_id, lire_ligne_id_nom);
}

// Expects the six columns of SQL_PROPOSITIONS in that order; it is visible outside this unit, so
// another statement passed to it must select the same shape.
Resultat<PropositionPouvoir> lire_proposition_pouvoir(const SQLite::Statement& l) {
  auto [id, systeme_id, sorte, nom, texte, etat] =
      TRY(lire_ligne<Id, std::optional<Id>, std::string_view, std::string, std::string, std::string_view>(l));
  PropositionPouvoir p;
  p.id = id;
  p.systeme_id = systeme_id;
  p.sorte = lire_sorte_proposition(sorte);
  p.nom = std::move(nom);
  p.texte = std::move(texte);
  p.etat = lire_etat_proposition(etat);
  return p;
}

// Fills etat field by field, so after a failure the lists already read stay in it;
// charger_etat_pouvoir drops the whole state in that case.
Resultat<void> charger_arbre_libre(Connexion& c, std::int64_t manga_id, EtatPouvoir& etat) {
  etat.niveaux = TRY(lister(c, SQL_NIVEAUX, manga_id, lire_ligne_niveau));
  etat.rubriques = TRY(lister(c, SQL_RUBRIQUES, manga_id, lire_ligne_rubrique));
  ranger_par_systeme_et_rang(etat.rubriques);
  etat.champs = TRY(lister(c, SQL_CHAMPS, manga_id, lire_ligne_champ));
  // The carriers must be complete before the sheets are read, since each sheet copies its own list
  // from this map. The lambda below may capture it by reference because lister reads all rows
  // before returning.
  Porteurs porteurs;
  auto& st = c.preparer(SQL_PORTEURS);
  const RemiseAZero raz(st);
  st.bind(1, manga_id);
  while (st.executeStep()) {
    const auto [pouvoir, fiche] = TRY(lire_ligne<Id, Id>(st));
    porteurs[pouvoir].push_back(fiche);
  }
  etat.fiches = TRY(lister(c, SQL_FICHES_POUVOIR, manga_id,
                           [&](SQLite::Statement& l) { return lire_ligne_fiche_pouvoir(l, porteurs); }));
  ranger_par_systeme_et_rang(etat.fiches);
  return {};
}

Resultat<EtatPouvoir> charger_etat_pouvoir(Connexion& c, std::int64_t manga_id) {
  // The manga itself is not kept; the call is there so that its failure ends the load before any
  // list is queried.
  TRY(lire_manga(c, manga_id));
  EtatPouvoir etat;
  etat.interactions = TRY(lister(c, SQL_INTERACTIONS, manga_id, lire_ligne_interaction));
  // Links from a system to itself, such as 4 to 4, are left out of the state before the coherence
  // check sees it; the rows stay in the table.
  std::erase_if(etat.interactions, [](const Interaction& i) { return i.de == i.vers; });
  etat.personnages = TRY(lister_persos_pouvoir(c, manga_id));
  etat.vision = TRY(lire_vision(c, manga_id));
  etat.systemes = TRY(lister_systemes(c, manga_id));
  etat.branches = TRY(lister(c, SQL_BRANCHES, manga_id, lire_ligne_element<branche_depuis_ligne>));
  etat.techniques = TRY(lister(c, SQL_TECHNIQUES, manga_id, lire_ligne_element<technique_depuis_ligne>));
  etat.utilisateurs = TRY(lister(c, SQL_UTILISATEURS, manga_id, lire_ligne_utilisateur));
  etat.regles = TRY(lister(c, SQL_REGLES, manga_id, lire_ligne_element<regle_depuis_ligne>));
  etat.propositions = TRY(lister(c, SQL_PROPOSITIONS, manga_id, lire_proposition_pouvoir));
  etat.chapitres = TRY(lister_chapitres_pouvoir(c, manga_id));
  etat.lore = TRY(lister_lore_magie(c, manga_id));
  TRY(charger_arbre_libre(c, manga_id, etat));
  // A list filled after this point would not be covered by the alerts.
  etat.alertes = verifier_coherence_pouvoirs(etat);
  return etat;
}

}  // namespace zarn
