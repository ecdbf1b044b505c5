// Deleting an element by command (through its feature's removal where it has one) and copying
// its row under a new name.
#include "noyau/base/base.hpp"
#include "noyau/base/ligne.hpp"
#include "noyau/base/sql_texte.hpp"
#include "serveur/carte_histoire/monde.hpp"
#include "serveur/commandes/arguments.hpp"
#include "serveur/commandes/commande.hpp"
#include "serveur/commandes/elements.hpp"
#include "serveur/communs/place.hpp"
#include "serveur/outils_agent/ecrans.hpp"
#include "serveur/personnages/deplacements.hpp"
#include "serveur/pouvoir/systemes.hpp"
#include "serveur/pouvoir_libre/rubriques.hpp"
#include "serveur/scenes/scene.hpp"
#include "serveur/univers/fiches.hpp"
#include "types/commandes/objets.hpp"

namespace zarn::commandes {

namespace {

// Drops the value but keeps the error, so removals that return something fit the Resultat<void> of
// retirer_element.
template <class T>
Resultat<void> sans_valeur(Resultat<T> r) {
  if (!r) return Echec(r.error());
  return {};
}

Resultat<void> retirer_element(Connexion& c, std::int64_t manga_id, std::uint8_t objet, std::int64_t id) {
  switch (objet) {
    case objet::partie: return retirer_partie(c, manga_id, id);
    case objet::arc:
    case objet::chapitre: {
      const Place place{objet == objet::arc ? NiveauPlace::Arc : NiveauPlace::Chapitre, id};
      // The arc or chapter is checked against the project first; TRY leaves on an error, before
      // anything is removed.
      TRY(verifier_niveau(c, manga_id, place));
      if (objet == objet::arc)
        TRY(retirer_arc(c, manga_id, id));
      else
        TRY(retirer_chapitre(c, manga_id, id));
      // The loaded outline is thrown away, yet an error while loading it still comes back as the
      // result of the removal.
      return sans_valeur(charger_squelette(c, manga_id));
    }
    case objet::scene: return sans_valeur(retirer_scene(c, manga_id, id));
    case objet::fiche_monde: return sans_valeur(univers::retirer_fiche_lore(c, manga_id, id));
    case objet::systeme: return sans_valeur(retirer_systeme(c, manga_id, id));
    case objet::branche: return retirer_rubrique(c, manga_id, id);
    default: {
      // The id comes from the project's own listing; the schema's cascades remove what hangs on it.
      const TableObjet& t = table_objet(objet);
      // The project condition comes after the numbered id because manga_id is bound right behind
      // it: second here, third in commande_dupliquer. A fixed number inside t.projet would suit
      // only one of the two.
      if (executer_avec(c, "DELETE FROM " + std::string(t.table) + " WHERE id = ?1 AND " + std::string(t.projet), id,
                        manga_id) == 0)
        return Echec(Erreur::introuvable());
      return {};
    }
  }
}

}  // namespace

IssueCommande commande_supprimer(const Commande& x, std::uint8_t objet) {
  RechercheElement r = element_cible(x, objet);
  auto* e = std::get_if<ElementTrouve>(&r);
  if (!e) return issue_de_recherche(std::move(r));
  std::optional<std::string> lien;
  // These three kinds get a link worked out from the element's id, so it is taken while the row
  // still exists; the others link to the screen of their kind.
  if (objet == objet::branche || objet == objet::pouvoir || objet == objet::champ)
    lien = TRY(lien_element(x.c, x.manga_id, objet, e->id));
  else
    lien = agent::lien_ecran(x.manga_id, objet_par_index(objet).ecran);
  auto retire = retirer_element(x.c, x.manga_id, objet, e->id);
  // A failed removal becomes a refusal with the error's message, whereas an error from the link
  // above is handed on as it is.
  if (!retire) return refusee(message_erreur(retire.error()).message);
  return reussie(fait(e->nom, std::nullopt, lien, e->note));
}

// Copies the row inside the database, with the column list read from the schema, so a new column
// is copied without a change here. Columns other than the id and the name keep the source's
// values.
IssueCommande commande_dupliquer(const Commande& x, std::uint8_t objet) {
  RechercheElement r = element_cible(x, objet);
  auto* e = std::get_if<ElementTrouve>(&r);
  if (!e) return issue_de_recherche(std::move(r));
  const std::string nom = lire_argument(x.arguments, "nom").value_or(e->nom + " (copie)");
  const TableObjet& t = table_objet(objet);
  std::string colonnes, valeurs;
  {
    auto& st = x.c.preparer("SELECT name FROM pragma_table_info(?1)");
    // Resets the statement when this block ends, so the schema read is over before the insert
    // starts.
    const RemiseAZero raz(st);
    st.bind(1, std::string(t.table));
    while (st.executeStep()) {
      const std::string colonne = TRY(lire_ligne_seule<std::string>(st));
      // Without the id in the list, the copy gets a fresh one instead of colliding with its
      // source.
      if (colonne == "id") continue;
      if (!colonnes.empty()) colonnes += ", ", valeurs += ", ";
      colonnes += identifiant_sql(colonne);
      // Both lists grow in step. For columns id, nom, rang with nom as the name column, they
      // become "nom, rang" and "?1, rang", quoting aside.
      valeurs += colonne == t.nom ? std::string("?1") : identifiant_sql(colonne);
    }
  }
  const std::string table(t.table);
  // Covers the copy and the carriers together: valider is reached only after both inserts, and the
  // refusal below returns before it.
  PointDeReprise reprise(x.c);
  if (executer_avec(x.c,
                    "INSERT INTO " + table + " (" + colonnes + ") SELECT " + valeurs + " FROM " + table +
                        " WHERE id = ?2 AND " + std::string(t.projet),
                    nom, e->id, x.manga_id) == 0)
    return refusee("Cet élément n'existe plus.");
  // Read at once, since the carrier insert below may change the last row id.
  const std::int64_t copie = x.c.getLastInsertRowid();
  // Carriers live in their own table, so the row copy alone would give a power nobody holds.
  if (objet == objet::pouvoir)
    executer_avec(x.c,
                  "INSERT INTO pouvoir_porteur (pouvoir_id, fiche_id, rang)\n"
                  "             SELECT ?1, fiche_id, rang FROM pouvoir_porteur WHERE pouvoir_id = ?2",
                  copie, e->id);
  reprise.valider();
  return reussie(fait(nom, e->nom, TRY(lien_element(x.c, x.manga_id, objet, copie))));
}

}  // namespace zarn::commandes
