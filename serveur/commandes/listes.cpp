// Listing the elements of a kind (inside a parent when one is named) and searching them by
// words; both answer in the conversation and change nothing.
#include "serveur/commandes/arguments.hpp"
#include "serveur/commandes/commande.hpp"
#include "serveur/commandes/elements.hpp"
#include "serveur/outils_agent/ecrans.hpp"
#include "types/commandes/objets.hpp"
#include "types/texte.hpp"

namespace zarn::commandes {

namespace {

// Joins at most max labels, each cut by couper_texte with a limit of 60, and gives the text of
// vide when there is nothing to show.
std::string labels(const std::vector<const LigneElement*>& elements, std::size_t max, std::string_view vide) {
  std::string note;
  for (std::size_t i = 0; i < elements.size() && i < max; ++i) {
    if (i > 0) note += " · ";
    note += couper_texte(elements[i]->libelle, 60);
  }
  return note.empty() ? std::string(vide) : note;
}

// Built like a change report, then marked as information, since nothing was modified.
ResultatAction reponse(const Commande& x, std::uint8_t objet, std::string nom, std::string note) {
  ResultatAction r =
      fait(std::move(nom), std::nullopt, agent::lien_ecran(x.manga_id, objet_par_index(objet).ecran), std::move(note));
  r.etat = EtatAction::info;
  return r;
}

}  // namespace

IssueCommande commande_lister(const Commande& x, std::uint8_t objet) {
  auto liste = lister_elements(x.c, x.manga_id, objet);
  if (!liste) return refusee(message_erreur(liste.error()).message);
  const ObjetAgent& genre = objet_par_index(objet);
  std::optional<std::int64_t> parent;
  // The parent filter applies only to a kind that has a parent and when the action names one;
  // otherwise the whole project is listed.
  if (genre.parent && genre.index_parent != AUCUN_PARENT)
    if (lire_argument(x.arguments, *genre.parent)) {
      RechercheElement r =
          trouver_element_argument(x.c, x.manga_id, genre.index_parent, x.arguments, *genre.parent, x.vu);
      auto* e = std::get_if<ElementTrouve>(&r);
      // A parent that is not found, or is ambiguous, ends the command with that refusal or
      // question instead of listing everything.
      if (!e) return issue_de_recherche(std::move(r));
      parent = e->id;
    }
  // These pointers refer to rows of liste, which must stay alive and unchanged until the answer is
  // built.
  std::vector<const LigneElement*> gardes;
  for (const LigneElement& e : *liste)
    if (!parent || e.parent == parent) gardes.push_back(&e);
  // The count covers all the rows kept, while the labels stop at 60: with 75 rows the title says
  // 75 and the note shows 60.
  return reussie(reponse(x, objet, std::to_string(gardes.size()) + " " + std::string(genre.nom_fr) + "(s)",
                         labels(gardes, 60, "(aucun)")));
}

// Keeps the elements whose folded label contains at least one of the significant words, even
// inside a longer word. With no significant word nothing matches and the note is "(rien)".
IssueCommande commande_chercher(const Commande& x, std::uint8_t objet) {
  const std::string texte = lire_argument(x.arguments, "texte").value_or("");
  const auto mots = mots_significatifs(texte);
  auto liste = lister_elements(x.c, x.manga_id, objet);
  if (!liste) return refusee(message_erreur(liste.error()).message);
  std::vector<const LigneElement*> gardes;
  for (const LigneElement& e : *liste) {
    // The search stops at 30 matches, so the number announced never goes above 30.
    if (gardes.size() == 30) break;
    const std::string plie = plier_texte(e.libelle);
    if (std::any_of(mots.begin(), mots.end(), [&](const std::string& m) { return plie.find(m) != std::string::npos; }))
      gardes.push_back(&e);
  }
  return reussie(reponse(x, objet,
                         entre_guillemets(texte) + " : " + std::to_string(gardes.size()) + " " +
                             std::string(objet_par_index(objet).nom_fr) + "(s)",
                         labels(gardes, 30, "(rien)")));
}

}  // namespace zarn::commandes
