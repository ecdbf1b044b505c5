#include "serveur/pouvoir_libre/rubriques.hpp"

#include <algorithm>
#include <unordered_map>
#include <unordered_set>

#include "noyau/base/ligne.hpp"
#include "serveur/pouvoir/verifications.hpp"
#include "types/casse.hpp"

namespace zarn {

namespace {

constexpr const char* SQL_EFFACER_NIVEAUX = "DELETE FROM pouvoir_niveau WHERE systeme_id = ?1";
constexpr const char* SQL_AJOUTER_NIVEAU = "INSERT INTO pouvoir_niveau (systeme_id, rang, nom) VALUES (?1, ?2, ?3)";
constexpr const char* SQL_SYSTEME_RUBRIQUE = "SELECT systeme_id FROM pouvoir_rubrique WHERE id = ?1";
constexpr const char* SQL_CREER_RUBRIQUE =
    "INSERT INTO pouvoir_rubrique (systeme_id, parent_id, nom, regle, rang) VALUES (?1, ?2, ?3, ?4, ?5)";
constexpr const char* SQL_NOM_RUBRIQUE = "UPDATE pouvoir_rubrique SET nom = ?1 WHERE id = ?2";
constexpr const char* SQL_REGLE_RUBRIQUE = "UPDATE pouvoir_rubrique SET regle = ?1 WHERE id = ?2";
constexpr const char* SQL_EMBLEME_RUBRIQUE = "UPDATE pouvoir_rubrique SET embleme = ?1 WHERE id = ?2";
constexpr const char* SQL_RUBRIQUES_SYSTEME =
    "SELECT id, parent_id FROM pouvoir_rubrique WHERE systeme_id = ?1 ORDER BY rang, id";
constexpr const char* SQL_PARENT_RUBRIQUE = "UPDATE pouvoir_rubrique SET parent_id = ?1 WHERE id = ?2";
constexpr const char* SQL_LIRE_PARENT = "SELECT parent_id FROM pouvoir_rubrique WHERE id = ?1";
constexpr const char* SQL_REMONTER_RUBRIQUES = "UPDATE pouvoir_rubrique SET parent_id = ?1 WHERE parent_id = ?2";
constexpr const char* SQL_REMONTER_FICHES = "UPDATE pouvoir_fiche SET rubrique_id = ?1 WHERE rubrique_id = ?2";
constexpr const char* SQL_RETIRER_RUBRIQUE = "DELETE FROM pouvoir_rubrique WHERE id = ?1";

Erreur hors_systeme() { return Erreur::refuse("Cette rubrique n'est pas dans ce système."); }

}  // namespace

Resultat<void> remplacer_niveaux(Connexion& c, std::int64_t systeme_id, const std::vector<std::string>& noms) {
  std::vector<std::string> gardes;
  for (const auto& n : noms) {
    if (gardes.size() == NIVEAUX_MAX) break;
    if (auto nom = nettoyer_champ(n, NOM_POUVOIR_MAX); !nom.empty()) gardes.push_back(std::move(nom));
  }
  auto& effacer = c.preparer(SQL_EFFACER_NIVEAUX);
  effacer.bind(1, systeme_id);
  effacer.exec();
  auto& st = c.preparer(SQL_AJOUTER_NIVEAU);
  for (std::size_t i = 0; i < gardes.size(); ++i) {
    st.reset();
    st.bind(1, systeme_id);
    st.bind(2, static_cast<std::int64_t>(i));
    st.bind(3, gardes[i]);
    st.exec();
  }
  return {};
}

Resultat<std::int64_t> creer_rubrique(Connexion& c, std::int64_t systeme_id, std::optional<std::int64_t> parent_id,
                                      std::string_view nom_donne, std::string_view regle) {
  const auto nom = TRY(nom_requis_pouvoir(nom_donne, "ta rubrique"));
  if (TRY(compter_par_systeme(c, TableArbre::Rubrique, systeme_id)) >= static_cast<std::int64_t>(RUBRIQUES_MAX))
    return Echec(Erreur::refuse(std::to_string(RUBRIQUES_MAX) + " rubriques au plus : regroupe-les."));
  if (parent_id) {
    auto& st = c.preparer(SQL_SYSTEME_RUBRIQUE);
    const RemiseAZero raz(st);
    st.bind(1, *parent_id);
    if (!st.executeStep() || TRY(lire_ligne_seule<std::int64_t>(st)) != systeme_id) return Echec(hors_systeme());
  }
  const auto rang = TRY(rang_suivant(c, TableArbre::Rubrique, systeme_id));
  auto& st = c.preparer(SQL_CREER_RUBRIQUE);
  st.bind(1, systeme_id);
  lier(st, 2, parent_id);
  st.bind(3, nom);
  st.bind(4, nettoyer_champ(regle, REGLE_RUBRIQUE_MAX));
  st.bind(5, rang);
  st.exec();
  return c.getLastInsertRowid();
}

Resultat<void> changer_rubrique(Connexion& c, std::int64_t rubrique_id, const std::optional<std::string>& nom,
                                const std::optional<std::string>& regle) {
  if (nom) executer_avec(c, SQL_NOM_RUBRIQUE, TRY(nom_requis_pouvoir(*nom, "ta rubrique")), rubrique_id);
  if (regle) executer_avec(c, SQL_REGLE_RUBRIQUE, nettoyer_champ(*regle, REGLE_RUBRIQUE_MAX), rubrique_id);
  return {};
}

Resultat<void> deplacer_rubrique(Connexion& c, std::int64_t manga_id, std::int64_t rubrique_id,
                                 std::optional<std::int64_t> parent_id, std::optional<std::uint64_t> position) {
  const auto systeme_id = TRY(systeme_de(c, manga_id, TableArbre::Rubrique, rubrique_id));
  // The system's rubriques in sibling order, each with its parent.
  std::vector<std::pair<std::int64_t, std::optional<std::int64_t>>> rubriques;
  std::unordered_map<std::int64_t, std::optional<std::int64_t>> parents;
  auto& st = c.preparer(SQL_RUBRIQUES_SYSTEME);
  const RemiseAZero raz(st);
  st.bind(1, systeme_id);
  while (st.executeStep()) {
    const auto [id, parent] = TRY(lire_ligne<std::int64_t, EntierNul>(st));
    rubriques.emplace_back(id, parent);
    parents[id] = parent;
  }
  if (parent_id) {
    if (!parents.contains(*parent_id)) return Echec(hors_systeme());
    // Up from the new parent to the top; the visited set ends a loop left by older data.
    std::unordered_set<std::int64_t> vus;
    for (std::optional<std::int64_t> r = parent_id; r && parents.contains(*r) && vus.insert(*r).second;
         r = parents[*r]) {
      if (*r == rubrique_id) return Echec(Erreur::refuse("Une rubrique ne peut pas aller dans elle-même."));
    }
  }
  std::vector<std::int64_t> freres;
  for (const auto& [id, parent] : rubriques)
    if (parent == parent_id && id != rubrique_id) freres.push_back(id);
  executer_avec(c, SQL_PARENT_RUBRIQUE, parent_id, rubrique_id);
  ranger_a_la_position(c, TableArbre::Rubrique, std::move(freres), rubrique_id, position);
  return {};
}

Resultat<void> retirer_rubrique(Connexion& c, std::int64_t manga_id, std::int64_t rubrique_id) {
  TRY(systeme_de(c, manga_id, TableArbre::Rubrique, rubrique_id));
  auto& st = c.preparer(SQL_LIRE_PARENT);
  const RemiseAZero raz(st);
  st.bind(1, rubrique_id);
  st.executeStep();
  const auto parent = TRY(lire_ligne_seule<EntierNul>(st));
  st.reset();
  remonter_contenu(c, rubrique_id, parent);
  auto& retirer = c.preparer(SQL_RETIRER_RUBRIQUE);
  retirer.bind(1, rubrique_id);
  retirer.exec();
  return {};
}

void remonter_contenu(Connexion& c, std::int64_t rubrique_id, std::optional<std::int64_t> parent_id) {
  executer_avec(c, SQL_REMONTER_RUBRIQUES, parent_id, rubrique_id);
  executer_avec(c, SQL_REMONTER_FICHES, parent_id, rubrique_id);
}

Resultat<void> changer_rubrique_libre(Connexion& c, std::int64_t manga_id, const op_libre::ChangerRubrique& op) {
  TRY(systeme_de(c, manga_id, TableArbre::Rubrique, op.id));
  if (op.embleme) executer_avec(c, SQL_EMBLEME_RUBRIQUE, ecrire_embleme_nettoye(*op.embleme), op.id);
  return changer_rubrique(c, op.id, op.nom, op.regle);
}

}  // namespace zarn
