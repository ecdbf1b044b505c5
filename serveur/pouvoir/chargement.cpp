#include "serveur/pouvoir/chargement.hpp"

#include <algorithm>
#include <limits>
#include <tuple>
#include <unordered_map>

#include "noyau/base/colonnes.hpp"
#include "noyau/base/lectures.hpp"
#include "serveur/communs/fiches.hpp"
#include "serveur/communs/ordre.hpp"
#include "types/pouvoir/coherence.hpp"

namespace zarn {

namespace {

constexpr const char* SQL_INTERACTIONS =
    "SELECT i.id, i.de, i.vers, i.nature, i.note FROM pouvoir_interaction i\n"
    "JOIN pouvoir_systeme s ON s.id = i.de WHERE s.manga_id = ?1 ORDER BY i.id";
constexpr const char* SQL_ROLES = "SELECT fiche_id, role FROM fiche_coeur WHERE manga_id = ?1 AND trim(role) <> ''";
constexpr const char* SQL_VISION = "SELECT donnees FROM pouvoir_vision WHERE manga_id = ?1";
constexpr const char* SQL_SYSTEMES = "SELECT id, nom, donnees FROM pouvoir_systeme WHERE manga_id = ?1 ORDER BY id";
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
constexpr const char* SQL_PORTEURS =
    "SELECT p.pouvoir_id, p.fiche_id FROM pouvoir_porteur p\n"
    "JOIN pouvoir_fiche f ON f.id = p.pouvoir_id\n"
    "JOIN pouvoir_systeme s ON s.id = f.systeme_id\n"
    "WHERE s.manga_id = ?1 ORDER BY p.pouvoir_id, p.rang, p.fiche_id";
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
  std::vector<typename std::invoke_result_t<F&, SQLite::Statement&>::value_type> liste;
  auto& st = c.preparer(sql);
  st.bind(1, manga_id);
  while (st.executeStep()) liste.push_back(TRY(lire_ligne(st)));
  return liste;
}

Resultat<Interaction> lire_ligne_interaction(SQLite::Statement& l) {
  Interaction i;
  i.id = TRY(entier_colonne(l.getColumn(0)));
  i.de = TRY(entier_colonne(l.getColumn(1)));
  i.vers = TRY(entier_colonne(l.getColumn(2)));
  i.nature = lire_nature_interaction(TRY(vue_texte_colonne(l.getColumn(3))));
  i.note = TRY(texte_colonne(l.getColumn(4)));
  return i;
}

// An element row: id, systeme_id, donnees.
template <auto depuis_ligne>
Resultat<decltype(depuis_ligne(0, 0, std::string_view{}))> lire_ligne_element(SQLite::Statement& l) {
  const auto id = TRY(entier_colonne(l.getColumn(0)));
  const auto systeme_id = TRY(entier_colonne(l.getColumn(1)));
  return depuis_ligne(id, systeme_id, TRY(vue_texte_colonne(l.getColumn(2))));
}

Resultat<Utilisateur> lire_ligne_utilisateur(SQLite::Statement& l) {
  const auto id = TRY(entier_colonne(l.getColumn(0)));
  const auto systeme_id = TRY(entier_colonne(l.getColumn(1)));
  const auto fiche_id = TRY(entier_colonne(l.getColumn(2)));
  return utilisateur_depuis_ligne(id, systeme_id, fiche_id, TRY(vue_texte_colonne(l.getColumn(3))));
}

Resultat<LoreMagie> lire_ligne_id_nom(SQLite::Statement& l) {
  LoreMagie paire;
  paire.id = TRY(entier_colonne(l.getColumn(0)));
  paire.nom = TRY(texte_colonne(l.getColumn(1)));
  return paire;
}

// The manga's character sheets in the order of the sheet list (genre, then name bytes), each
// with its heart role.
Resultat<std::vector<PersoPouvoir>> lister_persos_pouvoir(Connexion& c, std::int64_t manga_id) {
  std::unordered_map<std::int64_t, std::string> roles;
  auto& st = c.preparer(SQL_ROLES);
  st.bind(1, manga_id);
  while (st.executeStep()) {
    const auto fiche = TRY(entier_colonne(st.getColumn(0)));
    roles[fiche] = TRY(texte_colonne(st.getColumn(1)));
  }
  std::vector<PersoPouvoir> persos;
  for (auto& f : TRY(lister_fiches(c, manga_id))) {
    if (f.genre != GenreFiche::Personnage) continue;
    const auto role = roles.find(f.id);
    persos.push_back({f.id, std::move(f.nom), role == roles.end() ? std::string() : role->second});
  }
  return persos;
}

// The chapters in story order, numbered from 1 across arcs.
Resultat<std::vector<ChapitrePouvoir>> lister_chapitres_pouvoir(Connexion& c, std::int64_t manga_id) {
  std::vector<ChapitrePouvoir> chapitres;
  for (auto& arc : TRY(lister_arcs_et_chapitres(c, manga_id)))
    for (auto& ch : arc.chapitres) chapitres.push_back({ch.id, chapitres.size() + 1, std::move(ch.titre)});
  return chapitres;
}

Resultat<NiveauRubrique> lire_ligne_niveau(SQLite::Statement& l) {
  NiveauRubrique n;
  n.id = TRY(entier_colonne(l.getColumn(0)));
  n.systeme_id = TRY(entier_colonne(l.getColumn(1)));
  const auto rang = TRY(entier_colonne(l.getColumn(2)));
  n.rang = rang >= 0 && rang <= std::numeric_limits<std::uint32_t>::max() ? static_cast<std::uint32_t>(rang) : 0;
  n.nom = TRY(texte_colonne(l.getColumn(3)));
  return n;
}

Resultat<Rubrique> lire_ligne_rubrique(SQLite::Statement& l) {
  Rubrique r;
  r.id = TRY(entier_colonne(l.getColumn(0)));
  r.systeme_id = TRY(entier_colonne(l.getColumn(1)));
  r.parent_id = TRY(entier_ou_nul_colonne(l.getColumn(2)));
  r.nom = TRY(texte_colonne(l.getColumn(3)));
  r.regle = TRY(texte_colonne(l.getColumn(4)));
  r.rang = TRY(entier_colonne(l.getColumn(5)));
  r.valeurs = lire_valeurs_pouvoir(TRY(vue_texte_colonne(l.getColumn(6))));
  r.embleme = lire_embleme_json(TRY(vue_texte_colonne(l.getColumn(7))));
  r.a_image = TRY(entier_colonne(l.getColumn(8))) != 0;
  return r;
}

Resultat<ChampFiche> lire_ligne_champ(SQLite::Statement& l) {
  ChampFiche ch;
  ch.id = TRY(entier_colonne(l.getColumn(0)));
  ch.systeme_id = TRY(entier_colonne(l.getColumn(1)));
  ch.cle = TRY(texte_colonne(l.getColumn(2)));
  ch.nom = TRY(texte_colonne(l.getColumn(3)));
  ch.sorte = lire_genre_champ(TRY(vue_texte_colonne(l.getColumn(4))));
  ch.rang = TRY(entier_colonne(l.getColumn(5)));
  ch.options = lire_options_champ(TRY(vue_texte_colonne(l.getColumn(6))));
  return ch;
}

template <class T>
void ranger_par_systeme_et_rang(std::vector<T>& liste) {
  std::sort(liste.begin(), liste.end(), [](const T& a, const T& b) {
    return std::tie(a.systeme_id, a.rang, a.id) < std::tie(b.systeme_id, b.rang, b.id);
  });
}

using Porteurs = std::unordered_map<std::int64_t, std::vector<std::int64_t>>;

Resultat<FichePouvoir> lire_ligne_fiche_pouvoir(SQLite::Statement& l, const Porteurs& porteurs) {
  FichePouvoir f;
  f.id = TRY(entier_colonne(l.getColumn(0)));
  f.systeme_id = TRY(entier_colonne(l.getColumn(1)));
  f.rubrique_id = TRY(entier_ou_nul_colonne(l.getColumn(2)));
  f.nom = TRY(texte_colonne(l.getColumn(3)));
  f.valeurs = lire_valeurs_pouvoir(TRY(vue_texte_colonne(l.getColumn(4))));
  f.a_image = TRY(entier_colonne(l.getColumn(5))) != 0;
  f.rang = TRY(entier_colonne(l.getColumn(6)));
  f.embleme = lire_embleme_json(TRY(vue_texte_colonne(l.getColumn(7))));
  if (auto p = porteurs.find(f.id); p != porteurs.end()) f.porteurs = p->second;
  if (!f.porteurs.empty()) f.fiche_id = f.porteurs.front();
  return f;
}

}  // namespace

Resultat<Vision> lire_vision(Connexion& c, std::int64_t manga_id) {
  auto& st = c.preparer(SQL_VISION);
  st.bind(1, manga_id);
  if (!st.executeStep()) return Vision{};
  return vision_depuis_texte(TRY(vue_texte_colonne(st.getColumn(0))));
}

Resultat<std::vector<Systeme>> lister_systemes(Connexion& c, std::int64_t manga_id) {
  return lister(c, SQL_SYSTEMES, manga_id, [](SQLite::Statement& l) -> Resultat<Systeme> {
    const auto id = TRY(entier_colonne(l.getColumn(0)));
    const auto nom = TRY(vue_texte_colonne(l.getColumn(1)));
    return systeme_depuis_ligne(id, nom, TRY(vue_texte_colonne(l.getColumn(2))));
  });
}

Resultat<std::vector<LoreMagie>> lister_lore_magie(Connexion& c, std::int64_t manga_id) {
  return lister(c, SQL_LORE, manga_id, lire_ligne_id_nom);
}

Resultat<PropositionPouvoir> lire_proposition_pouvoir(const SQLite::Statement& l) {
  PropositionPouvoir p;
  p.id = TRY(entier_colonne(l.getColumn(0)));
  p.systeme_id = TRY(entier_ou_nul_colonne(l.getColumn(1)));
  p.sorte = lire_sorte_proposition(TRY(vue_texte_colonne(l.getColumn(2))));
  p.nom = TRY(texte_colonne(l.getColumn(3)));
  p.texte = TRY(texte_colonne(l.getColumn(4)));
  p.etat = lire_etat_proposition(TRY(vue_texte_colonne(l.getColumn(5))));
  return p;
}

Resultat<void> charger_arbre_libre(Connexion& c, std::int64_t manga_id, EtatPouvoir& etat) {
  etat.niveaux = TRY(lister(c, SQL_NIVEAUX, manga_id, lire_ligne_niveau));
  etat.rubriques = TRY(lister(c, SQL_RUBRIQUES, manga_id, lire_ligne_rubrique));
  ranger_par_systeme_et_rang(etat.rubriques);
  etat.champs = TRY(lister(c, SQL_CHAMPS, manga_id, lire_ligne_champ));
  Porteurs porteurs;
  auto& st = c.preparer(SQL_PORTEURS);
  st.bind(1, manga_id);
  while (st.executeStep()) {
    const auto pouvoir = TRY(entier_colonne(st.getColumn(0)));
    porteurs[pouvoir].push_back(TRY(entier_colonne(st.getColumn(1))));
  }
  etat.fiches = TRY(lister(c, SQL_FICHES_POUVOIR, manga_id,
                           [&](SQLite::Statement& l) { return lire_ligne_fiche_pouvoir(l, porteurs); }));
  ranger_par_systeme_et_rang(etat.fiches);
  return {};
}

Resultat<EtatPouvoir> charger_etat_pouvoir(Connexion& c, std::int64_t manga_id) {
  TRY(lire_manga(c, manga_id));
  EtatPouvoir etat;
  etat.interactions = TRY(lister(c, SQL_INTERACTIONS, manga_id, lire_ligne_interaction));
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
  etat.alertes = verifier_coherence_pouvoirs(etat);
  return etat;
}

}  // namespace zarn
