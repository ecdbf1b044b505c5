/*
 * Adds, changes, moves and removes the fields of a system, and applies templates that bring
 * several things at once. A field is created in two steps: ajouter_champ inserts it and returns
 * its key, then the options are written under that key. The functions that take a manga_id check
 * ownership before they write; the two that take only a systeme_id rely on their caller for it.
 */
#include "serveur/pouvoir_libre/champs.hpp"

#include "noyau/base/ligne.hpp"
#include "serveur/pouvoir/verifications.hpp"
#include "serveur/pouvoir_libre/rubriques.hpp"
#include "types/casse.hpp"
#include "types/texte.hpp"

namespace zarn {

namespace {

// Length of one option; OPTIONS_MAX limits how many are kept.
constexpr std::size_t OPTION_MAX = 120;

constexpr const char* SQL_CLE_PRISE = "SELECT 1 FROM pouvoir_champ WHERE systeme_id = ?1 AND cle = ?2";
constexpr const char* SQL_AJOUTER =
    "INSERT INTO pouvoir_champ (systeme_id, cle, nom, sorte, rang) VALUES (?1, ?2, ?3, ?4, ?5)";
// Addressed by system and key because ajouter_champ returns the key, not the row id.
constexpr const char* SQL_OPTIONS_PAR_CLE = "UPDATE pouvoir_champ SET options = ?1 WHERE systeme_id = ?2 AND cle = ?3";
constexpr const char* SQL_OPTIONS = "UPDATE pouvoir_champ SET options = ?1 WHERE id = ?2";
constexpr const char* SQL_NOM = "UPDATE pouvoir_champ SET nom = ?1 WHERE id = ?2";
constexpr const char* SQL_SORTE = "UPDATE pouvoir_champ SET sorte = ?1 WHERE id = ?2";
constexpr const char* SQL_AUTRES = "SELECT id FROM pouvoir_champ WHERE systeme_id = ?1 AND id <> ?2 ORDER BY rang, id";
constexpr const char* SQL_RETIRER = "DELETE FROM pouvoir_champ WHERE id = ?1";
// SQLite's own lower and trim on both sides, as older templates were compared.
constexpr const char* SQL_BRANCHE_EXISTE =
    "SELECT 1 FROM pouvoir_rubrique WHERE systeme_id = ?1 AND parent_id IS NULL\n"
    "AND lower(trim(nom)) = lower(trim(?2))";
constexpr const char* SQL_CHAMP_EXISTE =
    "SELECT 1 FROM pouvoir_champ WHERE systeme_id = ?1 AND lower(trim(nom)) = lower(trim(?2))";

void poser_options(Connexion& c, std::int64_t systeme_id, const std::string& cle_champ,
                   const std::vector<std::string>& options) {
  executer_avec(c, SQL_OPTIONS_PAR_CLE, normaliser_options(options), systeme_id, cle_champ);
}

}  // namespace

std::string normaliser_options(const std::vector<std::string>& options) {
  std::string texte;
  // Counts kept options only, so blank ones do not use up the limit. " Feu ", "", "Eau" gives two
  // lines, "Feu" and "Eau", with no newline at the end.
  std::size_t gardees = 0;
  for (const auto& o : options) {
    if (gardees == OPTIONS_MAX) break;
    auto option = nettoyer_champ(o, OPTION_MAX);
    if (option.empty()) continue;
    if (gardees++ > 0) texte += '\n';
    texte += option;
  }
  return texte;
}

Resultat<std::string> ajouter_champ(Connexion& c, std::int64_t systeme_id, std::string_view nom_donne,
                                    GenreChamp sorte) {
  const auto nom = TRY(nom_requis_pouvoir(nom_donne, "ton champ"));
  // Tested before the insert: with 23 fields the 24th passes, with 24 the next is refused.
  if (TRY(compter_par_systeme(c, TableArbre::Champ, systeme_id)) >= static_cast<std::int64_t>(CHAMPS_MAX))
    return Echec(Erreur::refuse(std::to_string(CHAMPS_MAX) + " champs au plus."));
  const auto base = cle_de_libelle(nom);
  auto cle_champ = base;
  // If puissance and puissance_2 are taken, the third try is puissance_3. The loop ends because
  // the system holds fewer than CHAMPS_MAX fields at this point, so a free suffix is soon met.
  for (std::uint64_t n = 2; ligne_existe(c, SQL_CLE_PRISE, systeme_id, cle_champ); ++n)
    cle_champ = base + "_" + std::to_string(n);
  const auto rang = TRY(rang_suivant(c, TableArbre::Champ, systeme_id));
  auto& st = c.preparer(SQL_AJOUTER);
  st.bind(1, systeme_id);
  st.bind(2, cle_champ);
  st.bind(3, nom);
  st.bind(4, std::string(cle(sorte)));
  st.bind(5, rang);
  st.exec();
  return cle_champ;
}

Resultat<void> appliquer_modele(Connexion& c, std::int64_t systeme_id, const op_libre::Modele& modele) {
  if (!modele.niveaux.empty()) TRY(remplacer_niveaux(c, systeme_id, modele.niveaux));
  for (const auto& [nom, regle] : modele.branches) {
    // creer_rubrique and ajouter_champ can refuse, and a refusal stops the whole template; entries
    // with blank names are therefore skipped beforehand.
    if (ligne_existe(c, SQL_BRANCHE_EXISTE, systeme_id, nom) || que_des_blancs(nom)) continue;
    TRY(creer_rubrique(c, systeme_id, std::nullopt, nom, regle));
  }
  for (const auto& champ : modele.champs) {
    // Looked up again for each entry, so a name repeated within the template finds the field just
    // added and is skipped. A field that already exists also keeps its own options.
    if (ligne_existe(c, SQL_CHAMP_EXISTE, systeme_id, champ.nom) || que_des_blancs(champ.nom)) continue;
    const auto cle_champ = TRY(ajouter_champ(c, systeme_id, champ.nom, champ.sorte));
    poser_options(c, systeme_id, cle_champ, champ.options);
  }
  return {};
}

Resultat<void> ajouter_champ_libre(Connexion& c, std::int64_t manga_id, const op_libre::AjouterChamp& op) {
  TRY(verifier_systeme(c, manga_id, op.systeme_id));
  const auto cle_champ = TRY(ajouter_champ(c, op.systeme_id, op.nom, op.sorte));
  poser_options(c, op.systeme_id, cle_champ, op.options);
  return {};
}

Resultat<void> changer_champ_libre(Connexion& c, std::int64_t manga_id, const op_libre::ChangerChamp& op) {
  TRY(systeme_de(c, manga_id, TableArbre::Champ, op.id));
  // An absent list leaves the options alone; an empty one is a value and clears them.
  if (op.options) executer_avec(c, SQL_OPTIONS, normaliser_options(*op.options), op.id);
  // The key stays: the values sheets hold under it stay attached.
  if (op.nom) executer_avec(c, SQL_NOM, TRY(nom_requis_pouvoir(*op.nom, "ton champ")), op.id);
  if (op.sorte) executer_avec(c, SQL_SORTE, std::string(cle(*op.sorte)), op.id);
  return {};
}

Resultat<void> deplacer_champ_libre(Connexion& c, std::int64_t manga_id, const op_libre::DeplacerChamp& op) {
  const auto systeme_id = TRY(systeme_de(c, manga_id, TableArbre::Champ, op.id));
  // The siblings without the moved field, in display order with the id settling equal rangs.
  // ranger_a_la_position puts the field back in at its new place.
  std::vector<std::int64_t> autres;
  auto& st = c.preparer(SQL_AUTRES);
  const RemiseAZero raz(st);
  st.bind(1, systeme_id);
  st.bind(2, op.id);
  while (st.executeStep()) autres.push_back(TRY(lire_ligne_seule<std::int64_t>(st)));
  ranger_a_la_position(c, TableArbre::Champ, std::move(autres), op.id, op.position);
  return {};
}

Resultat<void> retirer_champ_libre(Connexion& c, std::int64_t manga_id, const op_libre::RetirerChamp& op) {
  // The DELETE goes by id alone, so this lookup is what keeps it within the manga.
  TRY(systeme_de(c, manga_id, TableArbre::Champ, op.id));
  auto& st = c.preparer(SQL_RETIRER);
  st.bind(1, op.id);
  st.exec();
  return {};
}

}  // namespace zarn
