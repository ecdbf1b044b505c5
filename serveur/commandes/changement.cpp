// Renaming an element and setting one of its declared fields by command.
#include <algorithm>
#include <array>

#include "noyau/base/base.hpp"
#include "serveur/commandes/arguments.hpp"
#include "serveur/commandes/commande.hpp"
#include "serveur/commandes/elements.hpp"
#include "serveur/commandes/ressemblance.hpp"
#include "serveur/pouvoir/chargement.hpp"
#include "serveur/pouvoir/systemes.hpp"
#include "types/casse.hpp"
#include "types/commandes/objets.hpp"
#include "types/texte.hpp"

namespace zarn::commandes {

namespace {

// The character fields kept in atelier_voix; ecrire_champ sends the other character fields to
// fiche_coeur, so a new voice column must be listed here too.
constexpr std::array<std::string_view, 4> CHAMPS_VOIX{"maniere", "mots", "tics", "jamais"};

const ChampObjet* champ_declare(std::uint8_t objet, std::string_view cle) {
  for (const ChampObjet& ch : objet_par_index(objet).champs)
    if (ch.cle == cle) return &ch;
  return nullptr;
}

}  // namespace

Resultat<void> ecrire_champ(Connexion& c, std::int64_t manga_id, std::uint8_t objet, std::string_view champ,
                            std::int64_t id, std::string_view valeur) {
  // The column is the catalogue's own key, never the caller's text: only a declared field passes.
  const ChampObjet* declare = champ_declare(objet, champ);
  if (!declare) return Echec(Erreur::refuse("Le champ " + entre_guillemets(champ) + " n'existe pas."));
  // A column name cannot be a bound parameter, so this text is joined into the SQL below; the
  // value itself is always bound.
  const std::string_view colonne = declare->cle;
  std::string texte(retirer_blancs_unicode(valeur));
  std::optional<std::int64_t> nombre;
  if (declare->nombre) {
    nombre = entier_strict(texte);
    if (!nombre) return Echec(Erreur::refuse(entre_guillemets(declare->nom_fr) + " doit être un nombre."));
  }
  if (objet == objet::personnage) {
    // Clearing the former hero and writing the new one belong together: valider() is reached only
    // once the row is written, and a sheet that is not found returns before it.
    PointDeReprise reprise(c);
    const bool voix = std::find(CHAMPS_VOIX.begin(), CHAMPS_VOIX.end(), colonne) != CHAMPS_VOIX.end();
    if (colonne == "role" && plier_texte(texte) == "heros") {
      // The hero's role is stored as its key, so that the one-hero rule holds whatever the spelling.
      texte = "heros";
      // Must run before the write below: afterwards it would also clear the role just given.
      executer_avec(c, "UPDATE fiche_coeur SET role = '' WHERE manga_id = ?1 AND role = 'heros'", manga_id);
    }
    // Both tables are keyed by fiche_id, so one statement serves them. The first write inserts the
    // row; a later one meets the conflict and sets this column alone, leaving the others as they
    // were.
    const std::string table = voix ? "atelier_voix" : "fiche_coeur";
    // Only a sheet of this project gets a heart or voice row, new or updated.
    const std::string sql = "INSERT INTO " + table + " (fiche_id, manga_id, " + std::string(colonne) +
                            ")\n                 SELECT ?1, ?2, ?3 WHERE EXISTS (SELECT 1 FROM fiche WHERE id = ?1 AND "
                            "manga_id = ?2)\n                 ON CONFLICT (fiche_id) DO UPDATE SET " +
                            std::string(colonne) + " = excluded." + std::string(colonne);
    // No row written means the SELECT found no such sheet in this project.
    if (executer_avec(c, sql, id, manga_id, texte) == 0) return Echec(Erreur::introuvable());
    reprise.valider();
    return {};
  }
  const TableObjet& t = table_objet(objet);
  // SQLite numbers a named parameter after the highest one before it, so :manga, met after ?1 and
  // ?2, becomes the third and takes manga_id as the third value bound. Moving the project
  // condition ahead of them would shift that.
  const std::string sql = "UPDATE " + std::string(t.table) + " SET " + std::string(colonne) +
                          " = ?1 WHERE id = ?2 AND " + std::string(t.projet);
  // A numeric field is bound as an integer, the others as text.
  const int lignes = nombre ? executer_avec(c, sql, *nombre, id, manga_id) : executer_avec(c, sql, texte, id, manga_id);
  if (lignes == 0) return Echec(Erreur::introuvable());
  return {};
}

IssueCommande commande_renommer(const Commande& x, std::uint8_t objet) {
  // e points into r, so r may be moved away only on the branch where no element was found.
  RechercheElement r = element_cible(x, objet);
  auto* e = std::get_if<ElementTrouve>(&r);
  if (!e) return issue_de_recherche(std::move(r));
  // The new name as the author gave it, without the quotation marks around it.
  auto nom = lire_nom(x.arguments);
  if (!nom || nom->empty()) return refusee("Il manque le nouveau nom.");
  if (objet == objet::systeme) {
    auto etat = charger_etat_pouvoir(x.c, x.manga_id);
    if (!etat) return refusee(message_erreur(etat.error()).message);
    const auto s =
        std::find_if(etat->systemes.begin(), etat->systemes.end(), [&](const Systeme& sys) { return sys.id == e->id; });
    if (s == etat->systemes.end()) return refusee("Système introuvable.");
    // The system is written back whole, so the clone carries everything else it holds and only the
    // name differs.
    Systeme copie = cloner_systeme(*s);
    copie.nom = *nom;
    if (auto pose = poser_systeme(x.c, x.manga_id, e->id, copie); !pose)
      return refusee(message_erreur(pose.error()).message);
    // The old name goes in second place: renaming Kai to Rin reports Rin, with Kai beside it.
    return reussie(fait(*nom, e->nom, TRY(lien_element(x.c, x.manga_id, objet, e->id)), e->note));
  }
  const TableObjet& t = table_objet(objet);
  if (executer_avec(x.c,
                    "UPDATE " + std::string(t.table) + " SET " + std::string(t.nom) + " = ?1 WHERE id = ?2 AND " +
                        std::string(t.projet),
                    *nom, e->id, x.manga_id) == 0)
    return refusee("Cet élément n'existe plus.");
  return reussie(fait(*nom, e->nom, TRY(lien_element(x.c, x.manga_id, objet, e->id)), e->note));
}

IssueCommande commande_modifier(const Commande& x, std::uint8_t objet, std::string_view champ) {
  RechercheElement r = element_cible(x, objet);
  auto* e = std::get_if<ElementTrouve>(&r);
  if (!e) return issue_de_recherche(std::move(r));
  // A missing value becomes an empty text, which empties a text field.
  const std::string valeur = lire_argument(x.arguments, "valeur").value_or("");
  auto ecrit = ecrire_champ(x.c, x.manga_id, objet, champ, e->id, valeur);
  if (!ecrit) return refusee(message_erreur(ecrit.error()).message);
  // Looked up again for its label; after a successful write it is found, since ecrire_champ
  // refuses an undeclared field.
  const ChampObjet* declare = champ_declare(objet, champ);
  // The summary is cut to 80, while the field received the whole value.
  ResultatAction res = fait(e->nom + " › " + std::string(declare ? declare->nom_fr : champ), std::nullopt,
                            TRY(lien_element(x.c, x.manga_id, objet, e->id)), couper_texte(valeur, 80));
  ajouter_note(res, e->note);
  return reussie(std::move(res));
}

}  // namespace zarn::commandes
