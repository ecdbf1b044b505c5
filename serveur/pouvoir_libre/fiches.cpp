/*
 * Creates, edits, moves and removes powers, and turns a rubrique into a power or back. The
 * functions ending in _libre check that ids belong to the manga, and to the right system for a
 * rubrique, then write directly or through the shared helpers. Holders live in two places that
 * must agree: pouvoir_porteur has the ordered list, and fiche_id on the power repeats the first.
 * The conversions write a new row, carry holders and rule text across in the JSON values, and
 * delete the old row last. Several writes may precede a refusal, so callers need a savepoint
 * around them.
 */
#include "serveur/pouvoir_libre/fiches.hpp"

#include <algorithm>
#include <charconv>

#include "noyau/base/ligne.hpp"
#include "serveur/pouvoir/verifications.hpp"
#include "serveur/pouvoir_libre/rubriques.hpp"
#include "types/casse.hpp"

namespace zarn {

namespace {

constexpr std::size_t VALEUR_MAX = 4000;
constexpr std::size_t CLE_VALEUR_MAX = 60;

constexpr const char* SQL_CREER =
    "INSERT INTO pouvoir_fiche (systeme_id, rubrique_id, nom, fiche_id, rang) VALUES (?1, ?2, ?3, ?4, ?5)";
constexpr const char* SQL_AJOUTER_PORTEUR =
    "INSERT INTO pouvoir_porteur (pouvoir_id, fiche_id, rang) VALUES (?1, ?2, ?3)";
constexpr const char* SQL_EFFACER_PORTEURS = "DELETE FROM pouvoir_porteur WHERE pouvoir_id = ?1";
constexpr const char* SQL_PREMIER_PORTEUR = "UPDATE pouvoir_fiche SET fiche_id = ?1 WHERE id = ?2";
constexpr const char* SQL_PORTEURS = "SELECT fiche_id FROM pouvoir_porteur WHERE pouvoir_id = ?1 ORDER BY rang";
constexpr const char* SQL_LIRE_VALEURS = "SELECT valeurs FROM pouvoir_fiche WHERE id = ?1";
constexpr const char* SQL_VALEURS = "UPDATE pouvoir_fiche SET valeurs = ?1 WHERE id = ?2";
constexpr const char* SQL_NOM = "UPDATE pouvoir_fiche SET nom = ?1 WHERE id = ?2";
constexpr const char* SQL_RUBRIQUE = "UPDATE pouvoir_fiche SET rubrique_id = ?1 WHERE id = ?2";
constexpr const char* SQL_EMBLEME = "UPDATE pouvoir_fiche SET embleme = ?1 WHERE id = ?2";
// IS rather than = because a null ?2 must match the powers without a rubrique; in SQL, = never
// matches null.
constexpr const char* SQL_AUTRES =
    "SELECT id FROM pouvoir_fiche WHERE systeme_id = ?1 AND rubrique_id IS ?2 AND id <> ?3 ORDER BY rang, id";
constexpr const char* SQL_RETIRER = "DELETE FROM pouvoir_fiche WHERE id = ?1";

constexpr const char* SQL_LIRE_RUBRIQUE = "SELECT regle, parent_id, valeurs FROM pouvoir_rubrique WHERE id = ?1";
// The picture is copied from row to row without passing through memory.
constexpr const char* SQL_RUBRIQUE_EN_FICHE =
    "INSERT INTO pouvoir_fiche (systeme_id, rubrique_id, nom, valeurs, image, image_type, rang, embleme)\n"
    "SELECT systeme_id, parent_id, nom, ?2, image, image_type, ?3, embleme FROM pouvoir_rubrique WHERE id = ?1";
constexpr const char* SQL_RETIRER_RUBRIQUE = "DELETE FROM pouvoir_rubrique WHERE id = ?1";
// The mirror of SQL_RUBRIQUE_EN_FICHE: rubrique_id becomes parent_id, so the row stays at the same
// place in the tree. Name, emblem and picture are copied as they are, while rule, rang and values
// are bound by the caller.
constexpr const char* SQL_FICHE_EN_RUBRIQUE =
    "INSERT INTO pouvoir_rubrique (systeme_id, parent_id, nom, regle, rang, valeurs, embleme, image, image_type)\n"
    "SELECT systeme_id, rubrique_id, nom, ?2, ?3, ?4, embleme, image, image_type FROM pouvoir_fiche WHERE id = ?1";

std::string valeurs_json(const ValeursPouvoir& valeurs) {
  std::string s;
  ecrire_json(s, valeurs);
  return s;
}

Erreur rubrique_hors_systeme() { return Erreur::refuse("Cette rubrique n'est pas dans ce système."); }

Resultat<std::vector<std::int64_t>> lire_porteurs(Connexion& c, std::int64_t pouvoir_id) {
  std::vector<std::int64_t> porteurs;
  auto& st = c.preparer(SQL_PORTEURS);
  const RemiseAZero raz(st);
  st.bind(1, pouvoir_id);
  while (st.executeStep()) porteurs.push_back(TRY(lire_ligne_seule<std::int64_t>(st)));
  return porteurs;
}

// "4,9": holder ids in decimal, commas without spaces.
std::string joindre_ids(const std::vector<std::int64_t>& ids) {
  std::string texte;
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i > 0) texte += ',';
    texte += std::to_string(ids[i]);
  }
  return texte;
}

// The pieces between commas that read as signed 64-bit integers once trimmed.
std::vector<std::int64_t> lire_ids(std::string_view texte) {
  std::vector<std::int64_t> ids;
  std::size_t debut = 0;
  // With "4, 9" the first piece ends at the comma and gives 4. No further comma is found, so fin
  // is clamped to the size, 4, the piece " 9" gives 9, and debut becomes 5, which ends the loop.
  // Empty text makes a single empty piece, skipped below.
  while (debut <= texte.size()) {
    const auto fin = std::min(texte.find(',', debut), texte.size());
    const auto piece = retirer_blancs_unicode(texte.substr(debut, fin - debut));
    std::int64_t n = 0;
    const auto [p, ec] = std::from_chars(piece.data(), piece.data() + piece.size(), n);
    // The parse must use up the whole piece: "12a" stops early and is dropped, as is a number too
    // large for 64 bits.
    if (!piece.empty() && ec == std::errc{} && p == piece.data() + piece.size()) ids.push_back(n);
    debut = fin + 1;
  }
  return ids;
}

// An optional rubrique of the system `systeme_id`: Introuvable when it is not the manga's.
Resultat<void> rubrique_du_systeme(Connexion& c, std::int64_t manga_id, std::int64_t rubrique_id,
                                   std::int64_t systeme_id, const Erreur& ailleurs) {
  // Two different refusals: a rubrique outside the manga already fails in systeme_de, while one of
  // the manga's other systems gets the caller's message.
  if (TRY(systeme_de(c, manga_id, TableArbre::Rubrique, rubrique_id)) != systeme_id) return Echec(ailleurs);
  return {};
}

}  // namespace

// Does not check that the system, rubrique or holder belongs to the manga: the caller must. The
// limit and the rang are taken over the whole system, not the rubrique, so the new power sorts
// after all the others wherever it is put.
Resultat<std::int64_t> creer_pouvoir(Connexion& c, std::int64_t systeme_id, std::optional<std::int64_t> rubrique_id,
                                     std::string_view nom_donne, std::optional<std::int64_t> porteur) {
  const auto nom = TRY(nom_requis_pouvoir(nom_donne, "ce pouvoir"));
  if (TRY(compter_par_systeme(c, TableArbre::Fiche, systeme_id)) >= static_cast<std::int64_t>(FICHES_POUVOIR_MAX))
    return Echec(Erreur::refuse(std::to_string(FICHES_POUVOIR_MAX) + " fiches au plus."));
  const auto rang = TRY(rang_suivant(c, TableArbre::Fiche, systeme_id));
  auto& st = c.preparer(SQL_CREER);
  st.bind(1, systeme_id);
  lier(st, 2, rubrique_id);
  st.bind(3, nom);
  lier(st, 4, porteur);
  st.bind(5, rang);
  st.exec();
  // Read at once, because the holder insert below can change the connection's last rowid.
  const auto id = c.getLastInsertRowid();
  if (porteur) {
    auto& p = c.preparer(SQL_AJOUTER_PORTEUR);
    p.bind(1, id);
    p.bind(2, *porteur);
    p.bind(3, std::int64_t{0});
    p.exec();
  }
  return id;
}

Resultat<void> poser_porteurs(Connexion& c, std::int64_t manga_id, std::int64_t pouvoir_id,
                              const std::vector<std::int64_t>& porteurs) {
  // Duplicates are dropped and each id is checked before the old holders are erased, so a refusal
  // here leaves them in place. 9, 4, 9 is kept as 9 with rang 0 and 4 with rang 1, and fiche_id
  // becomes 9.
  std::vector<std::int64_t> gardes;
  for (auto id : porteurs) {
    if (std::find(gardes.begin(), gardes.end(), id) != gardes.end()) continue;
    TRY(verifier_fiche_du_manga(c, manga_id, id));
    gardes.push_back(id);
  }
  auto& effacer = c.preparer(SQL_EFFACER_PORTEURS);
  effacer.bind(1, pouvoir_id);
  effacer.exec();
  auto& st = c.preparer(SQL_AJOUTER_PORTEUR);
  for (std::size_t i = 0; i < gardes.size(); ++i) {
    st.reset();
    st.bind(1, pouvoir_id);
    st.bind(2, gardes[i]);
    st.bind(3, static_cast<std::int64_t>(i));
    st.exec();
  }
  // Keeps the power's own column in step with the list; with no holder left it becomes null.
  executer_avec(c, SQL_PREMIER_PORTEUR, gardes.empty() ? std::nullopt : std::optional<std::int64_t>(gardes.front()),
                pouvoir_id);
  return {};
}

// A merge, not a replacement: stored keys that the caller does not mention keep their values, and
// a text that is empty after cleaning erases instead of storing an empty string.
Resultat<void> changer_valeurs(Connexion& c, std::int64_t pouvoir_id, const ValeursPouvoir& valeurs) {
  auto& st = c.preparer(SQL_LIRE_VALEURS);
  const RemiseAZero raz(st);
  st.bind(1, pouvoir_id);
  if (!st.executeStep()) return Echec(Erreur::introuvable());
  // Parsed before the reset below: text read as a view belongs to SQLite's current row and is no
  // longer valid once the statement is reset.
  auto stockees = lire_valeurs_pouvoir(TRY(lire_ligne_seule<std::string_view>(st)));
  st.reset();
  for (const auto& [cle_donnee, valeur] : valeurs) {
    auto texte = nettoyer_champ(valeur, VALEUR_MAX);
    if (texte.empty())
      stockees.erase(cle_donnee);
    else
      stockees[nettoyer_champ(cle_donnee, CLE_VALEUR_MAX)] = std::move(texte);
  }
  executer_avec(c, SQL_VALEURS, valeurs_json(stockees), pouvoir_id);
  return {};
}

Resultat<std::int64_t> rubrique_en_pouvoir(Connexion& c, std::int64_t manga_id, std::int64_t rubrique_id) {
  const auto systeme_id = TRY(systeme_de(c, manga_id, TableArbre::Rubrique, rubrique_id));
  auto& lire = c.preparer(SQL_LIRE_RUBRIQUE);
  const RemiseAZero raz_lire(lire);
  lire.bind(1, rubrique_id);
  lire.executeStep();
  const auto [regle, parent, donnees] = TRY(lire_ligne<std::string, EntierNul, std::string_view>(lire));
  auto valeurs = lire_valeurs_pouvoir(donnees);
  lire.reset();

  std::vector<std::int64_t> porteurs;
  // pouvoir_en_rubrique leaves the holders under this key. They are taken out of the values here
  // and become real holder rows again once the power exists.
  if (auto p = valeurs.find("_porteurs"); p != valeurs.end()) {
    porteurs = lire_ids(p->second);
    valeurs.erase(p);
  }
  valeurs.erase("_origine");
  // The rule must not be lost, as a power has no rule column. With the rule "Brûle", an empty
  // effet becomes "Brûle"; "Brûle fort" already contains it, so nothing is added; "Gèle" stays and
  // the rule goes under _regle, where pouvoir_en_rubrique looks for it.
  if (const auto r = retirer_blancs_unicode(regle); !r.empty()) {
    auto effet = valeurs.find("effet");
    if (effet == valeurs.end() || retirer_blancs_unicode(effet->second).empty())
      valeurs["effet"] = regle;
    else if (effet->second.find(r) == std::string::npos)
      valeurs["_regle"] = regle;
  }
  remonter_contenu(c, rubrique_id, parent);
  const auto rang = TRY(rang_suivant(c, TableArbre::Fiche, systeme_id));
  auto& inserer = c.preparer(SQL_RUBRIQUE_EN_FICHE);
  inserer.bind(1, rubrique_id);
  inserer.bind(2, valeurs_json(valeurs));
  inserer.bind(3, rang);
  inserer.exec();
  // Taken before poser_porteurs inserts its own rows.
  const auto pouvoir_id = c.getLastInsertRowid();
  // Holders deleted meanwhile are left out without a word.
  std::erase_if(porteurs, [&](std::int64_t id) { return !verifier_fiche_du_manga(c, manga_id, id); });
  // One unknown id would make this call refuse the whole conversion, hence the filtering just
  // above.
  TRY(poser_porteurs(c, manga_id, pouvoir_id, porteurs));
  // Last, since the insert above selects its name, emblem and picture from this row.
  auto& retirer = c.preparer(SQL_RETIRER_RUBRIQUE);
  retirer.bind(1, rubrique_id);
  retirer.exec();
  return pouvoir_id;
}

Resultat<std::int64_t> pouvoir_en_rubrique(Connexion& c, std::int64_t manga_id, std::int64_t pouvoir_id) {
  const auto systeme_id = TRY(systeme_de(c, manga_id, TableArbre::Fiche, pouvoir_id));
  // The conversion adds a rubrique, so it obeys the rubrique limit; tested before any write.
  if (TRY(compter_par_systeme(c, TableArbre::Rubrique, systeme_id)) >= static_cast<std::int64_t>(RUBRIQUES_MAX))
    return Echec(Erreur::refuse(std::to_string(RUBRIQUES_MAX) + " branches au plus : regroupe-les."));
  auto& lire = c.preparer(SQL_LIRE_VALEURS);
  const RemiseAZero raz_lire(lire);
  lire.bind(1, pouvoir_id);
  lire.executeStep();
  auto valeurs = lire_valeurs_pouvoir(TRY(lire_ligne_seule<std::string_view>(lire)));
  lire.reset();
  const auto porteurs = TRY(lire_porteurs(c, pouvoir_id));
  // The new rubrique row has no holder column, so the ids travel as text in the values, in their
  // order, for rubrique_en_pouvoir to restore.
  if (!porteurs.empty()) valeurs["_porteurs"] = joindre_ids(porteurs);
  valeurs["_origine"] = "pouvoir";
  std::string regle;
  // Only a rule set aside under _regle returns to the rule column. Text that went into effet stays
  // there, and the rule is then empty.
  if (auto r = valeurs.find("_regle"); r != valeurs.end()) {
    regle = std::move(r->second);
    valeurs.erase(r);
  }
  const auto rang = TRY(rang_suivant(c, TableArbre::Rubrique, systeme_id));
  auto& inserer = c.preparer(SQL_FICHE_EN_RUBRIQUE);
  inserer.bind(1, pouvoir_id);
  inserer.bind(2, regle);
  inserer.bind(3, rang);
  inserer.bind(4, valeurs_json(valeurs));
  inserer.exec();
  const auto rubrique_id = c.getLastInsertRowid();
  auto& retirer = c.preparer(SQL_RETIRER);
  retirer.bind(1, pouvoir_id);
  retirer.exec();
  return rubrique_id;
}

Resultat<void> creer_fiche_libre(Connexion& c, std::int64_t manga_id, const op_libre::CreerFiche& op) {
  TRY(verifier_systeme(c, manga_id, op.systeme_id));
  // creer_pouvoir trusts the ids it is given, so the optional ones are checked here first.
  if (op.rubrique_id) TRY(rubrique_du_systeme(c, manga_id, *op.rubrique_id, op.systeme_id, rubrique_hors_systeme()));
  if (op.fiche_id) TRY(verifier_fiche_du_manga(c, manga_id, *op.fiche_id));
  TRY(creer_pouvoir(c, op.systeme_id, op.rubrique_id, op.nom, op.fiche_id));
  return {};
}

Resultat<void> changer_fiche_libre(Connexion& c, std::int64_t manga_id, const op_libre::ChangerFiche& op) {
  const auto systeme_id = TRY(systeme_de(c, manga_id, TableArbre::Fiche, op.id));
  if (op.nom) executer_avec(c, SQL_NOM, TRY(nom_requis_pouvoir(*op.nom, "ce pouvoir")), op.id);
  // Leaving the rubrique wins over a new one when both are given. With neither, the rubrique is
  // unchanged, as is the rang in all cases.
  if (op.sans_rubrique) {
    executer_avec(c, SQL_RUBRIQUE, std::optional<std::int64_t>(), op.id);
  } else if (op.rubrique_id) {
    TRY(rubrique_du_systeme(c, manga_id, *op.rubrique_id, systeme_id, rubrique_hors_systeme()));
    executer_avec(c, SQL_RUBRIQUE, op.rubrique_id, op.id);
  }
  // One holder instruction applies, in this order: the full list, even an empty one, then the
  // removal of all holders, then the new first holder.
  if (op.porteurs) {
    TRY(poser_porteurs(c, manga_id, op.id, *op.porteurs));
  } else if (op.sans_utilisateur) {
    TRY(poser_porteurs(c, manga_id, op.id, {}));
  } else if (op.fiche_id) {
    // The given holder first, the others in their order.
    auto porteurs = TRY(lire_porteurs(c, op.id));
    // Erased before being put in front, so a present holder moves up: 4, 9 with 9 given becomes 9,
    // 4.
    std::erase(porteurs, *op.fiche_id);
    porteurs.insert(porteurs.begin(), *op.fiche_id);
    TRY(poser_porteurs(c, manga_id, op.id, porteurs));
  }
  if (op.embleme) executer_avec(c, SQL_EMBLEME, ecrire_embleme_nettoye(*op.embleme), op.id);
  if (!op.valeurs.empty()) TRY(changer_valeurs(c, op.id, op.valeurs));
  return {};
}

Resultat<void> deplacer_fiche_libre(Connexion& c, std::int64_t manga_id, const op_libre::DeplacerFiche& op) {
  const auto systeme_id = TRY(systeme_de(c, manga_id, TableArbre::Fiche, op.id));
  if (op.rubrique_id)
    TRY(rubrique_du_systeme(c, manga_id, *op.rubrique_id, systeme_id,
                            Erreur::refuse("Cette branche n'est pas dans ce système.")));
  // The powers already at the destination, which may be the rubrique the power is in now. Unlike
  // in changer_fiche_libre, an absent rubrique_id here means the place outside any rubrique, not
  // "unchanged".
  std::vector<std::int64_t> autres;
  auto& st = c.preparer(SQL_AUTRES);
  const RemiseAZero raz(st);
  st.bind(1, systeme_id);
  lier(st, 2, op.rubrique_id);
  st.bind(3, op.id);
  while (st.executeStep()) autres.push_back(TRY(lire_ligne_seule<std::int64_t>(st)));
  // Rubrique and rang are both written, even for a move within the same rubrique, since rangs are
  // compared among the powers sharing one.
  executer_avec(c, SQL_RUBRIQUE, op.rubrique_id, op.id);
  ranger_a_la_position(c, TableArbre::Fiche, std::move(autres), op.id, op.position);
  return {};
}

Resultat<void> retirer_fiche_libre(Connexion& c, std::int64_t manga_id, const op_libre::RetirerFiche& op) {
  // The system id is not used; the call is there to refuse a power of another manga before the
  // DELETE by id.
  TRY(systeme_de(c, manga_id, TableArbre::Fiche, op.id));
  auto& st = c.preparer(SQL_RETIRER);
  st.bind(1, op.id);
  st.exec();
  return {};
}

}  // namespace zarn
