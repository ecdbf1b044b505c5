// The second command executor's power-system commands, and its dispatch.
#include "serveur/commandes/a_cle.hpp"

#include <algorithm>

#include "noyau/base/base.hpp"
#include "noyau/base/ligne.hpp"
#include "serveur/commandes/arguments.hpp"
#include "serveur/commandes/elements.hpp"
#include "serveur/commandes/pouvoir_noms.hpp"
#include "serveur/commandes/texte_pouvoir.hpp"
#include "serveur/outils_agent/arguments.hpp"
#include "serveur/pouvoir/chargement.hpp"
#include "serveur/pouvoir_libre/appliquer.hpp"
#include "serveur/pouvoir_libre/fiches.hpp"
#include "serveur/pouvoir_libre/rubriques.hpp"

namespace zarn::commandes {

namespace {

// Ends the command with a message for the author, whereas an error met by TRY goes up to the
// caller as an error.
IssueCommande refus_erreur(const Erreur& e) { return refusee(message_erreur(e).message); }

// The element that the argument names, or the lookup's question or refusal as the command's end.
struct Trouve {
  std::optional<ElementTrouve> element;
  // Has a meaning only while the element is empty; callers test the element first and return this
  // as it stands.
  agent::IssueAction fin = refusee("");
};
Trouve trouver(const Commande& x, std::uint8_t objet, std::string_view cle) {
  RechercheElement r = trouver_element_argument(x.c, x.manga_id, objet, x.arguments, cle, x.vu);
  if (auto* e = std::get_if<ElementTrouve>(&r)) return {std::move(*e), {}};
  return {std::nullopt, issue_de_recherche(std::move(r))};
}

// The id is passed apart from the element because a conversion hands back another row: the name
// and the note come from what was found, the link from what it became.
Resultat<ResultatAction> resultat(const Commande& x, const ElementTrouve& e, std::uint8_t objet, std::int64_t id,
                                  std::optional<std::string> ou = std::nullopt) {
  ResultatAction r = fait(e.nom, std::move(ou), TRY(lien_element(x.c, x.manga_id, objet, id)));
  ajouter_note(r, e.note);
  return r;
}

// The holders come in rank order, and the callers pass the edited list back whole, so this order
// is what they preserve.
Resultat<std::vector<std::int64_t>> porteurs(Connexion& c, std::int64_t pouvoir_id) {
  auto& st = c.preparer("SELECT fiche_id FROM pouvoir_porteur WHERE pouvoir_id = ?1 ORDER BY rang");
  // Resets the statement on every way out, including when TRY leaves in the middle of the loop.
  const RemiseAZero raz(st);
  st.bind(1, pouvoir_id);
  std::vector<std::int64_t> ids;
  while (st.executeStep()) ids.push_back(TRY(lire_ligne_seule<std::int64_t>(st)));
  return ids;
}

IssueCommande en_branche(const Commande& x) {
  auto p = trouver(x, objet::pouvoir, "pouvoir");
  if (!p.element) return p.fin;
  auto id = pouvoir_en_rubrique(x.c, x.manga_id, p.element->id);
  if (!id) return refus_erreur(id.error());
  // The link is built for a branch with the id that the conversion returned; the power's old id
  // would point to the wrong kind of element.
  return reussie(TRY(resultat(x, *p.element, objet::branche, *id)));
}

IssueCommande en_pouvoir(const Commande& x) {
  auto b = trouver(x, objet::branche, "branche");
  if (!b.element) return b.fin;
  // The reverse of en_branche, with the same shape: find, convert, then link to the result under
  // its new kind.
  auto id = rubrique_en_pouvoir(x.c, x.manga_id, b.element->id);
  if (!id) return refus_erreur(id.error());
  return reussie(TRY(resultat(x, *b.element, objet::pouvoir, *id)));
}

IssueCommande detacher(const Commande& x) {
  auto p = trouver(x, objet::pouvoir, "pouvoir");
  if (!p.element) return p.fin;
  // Clears the branch alone, so the power stays in its system. The subquery confines the change to
  // this manga's systems.
  executer_avec(x.c,
                "UPDATE pouvoir_fiche SET rubrique_id = NULL WHERE id = ?1 AND systeme_id IN (SELECT id FROM "
                "pouvoir_systeme WHERE manga_id = ?2)",
                p.element->id, x.manga_id);
  return reussie(TRY(resultat(x, *p.element, objet::pouvoir, p.element->id)));
}

IssueCommande donner(const Commande& x) {
  auto p = trouver(x, objet::pouvoir, "pouvoir");
  if (!p.element) return p.fin;
  // Unlike reprendre, this lookup may create the character, since a power can be given to someone
  // who has no sheet yet.
  auto qui = trouver_ou_creer_personnage(x.c, x.manga_id, x.arguments, "personnage", x.vu);
  // An empty result means that nobody was named, which differs from a lookup that ended in a
  // question or a refusal.
  if (!qui) return refusee("À qui ?");
  auto* perso = std::get_if<ElementTrouve>(&*qui);
  if (!perso) return issue_de_recherche(std::move(*qui));
  auto liste = TRY(porteurs(x.c, p.element->id));
  // Checked before writing so that a character is not listed twice as holder of the same power.
  if (std::find(liste.begin(), liste.end(), perso->id) != liste.end())
    return refusee(perso->nom + " a déjà " + entre_guillemets(p.element->nom) + ".");
  // The newcomer takes the last rank and the whole list is written: holders 4 and 9 plus character
  // 12 give 4, 9, 12.
  liste.push_back(perso->id);
  if (auto posees = poser_porteurs(x.c, x.manga_id, p.element->id, liste); !posees) return refus_erreur(posees.error());
  ResultatAction r = TRY(resultat(x, *p.element, objet::pouvoir, p.element->id, perso->nom));
  // Two notes may be due: resultat has added the one from finding the power, and this adds the one
  // about the character.
  ajouter_note(r, perso->note);
  return reussie(std::move(r));
}

IssueCommande reprendre(const Commande& x) {
  auto p = trouver(x, objet::pouvoir, "pouvoir");
  if (!p.element) return p.fin;
  auto perso = trouver(x, objet::personnage, "personnage");
  if (!perso.element) return perso.fin;
  auto liste = TRY(porteurs(x.c, p.element->id));
  auto it = std::find(liste.begin(), liste.end(), perso.element->id);
  // Taking back a power that the character does not hold is refused instead of passing as a
  // success that changed nothing.
  if (it == liste.end()) return refusee(perso.element->nom + " n'a pas " + entre_guillemets(p.element->nom) + ".");
  // The others keep their relative order: 4, 9, 12 without 9 becomes 4, 12.
  liste.erase(it);
  if (auto posees = poser_porteurs(x.c, x.manga_id, p.element->id, liste); !posees) return refus_erreur(posees.error());
  ResultatAction r = TRY(resultat(x, *p.element, objet::pouvoir, p.element->id, perso.element->nom));
  ajouter_note(r, perso.element->note);
  return reussie(std::move(r));
}

IssueCommande ranger(const Commande& x) {
  auto p = trouver(x, objet::pouvoir, "pouvoir");
  if (!p.element) return p.fin;
  auto b = trouver(x, objet::branche, "branche");
  if (!b.element) return b.fin;
  // A branch files powers of its own system only, so a mismatch is refused here, with both names,
  // before the move is attempted.
  if (TRY(systeme_de_ligne(x.c, TablePouvoir::rubrique, b.element->id)) !=
      TRY(systeme_de_ligne(x.c, TablePouvoir::fiche, p.element->id)))
    return refusee(entre_guillemets(p.element->nom) + " et " + entre_guillemets(b.element->nom) +
                   " ne sont pas dans le même système.");
  auto range = appliquer_op_libre(x.c, x.manga_id, OpLibre(op_libre::DeplacerFiche{p.element->id, b.element->id, {}}));
  if (!range) return refus_erreur(range.error());
  ResultatAction r = TRY(resultat(x, *p.element, objet::pouvoir, p.element->id, b.element->nom));
  ajouter_note(r, b.element->note);
  return reussie(std::move(r));
}

IssueCommande sous_branche(const Commande& x) {
  auto parent = trouver(x, objet::branche, "branche");
  // The parent is settled before the name is read, so when both are wrong the author hears about
  // the branch first.
  if (!parent.element) return parent.fin;
  auto nom = lire_nom(x.arguments);
  if (!nom) return refusee("Il manque le nom.");
  return ajouter_sous_branche(x, *parent.element, *nom);
}

IssueCommande pouvoirs_de(const Commande& x) {
  auto perso = trouver(x, objet::personnage, "personnage");
  if (!perso.element) return perso.fin;
  auto& st = x.c.preparer(
      "SELECT f.nom FROM pouvoir_porteur p JOIN pouvoir_fiche f ON f.id = p.pouvoir_id WHERE p.fiche_id = ?1\n"
      "         ORDER BY f.nom");
  const RemiseAZero raz(st);
  st.bind(1, perso.element->id);
  std::vector<std::string> noms;
  while (st.executeStep()) noms.push_back(TRY(lire_ligne_seule<std::string>(st)));
  // Ends the read as soon as the names are copied, before lien_element works on the same
  // connection; the guard would do so only at the end of the function.
  st.reset();
  std::string note;
  // The separator goes between names only: two powers A and B give "A · B", and an empty list
  // leaves the note empty for "(aucun)" to replace.
  for (const std::string& n : noms) note += (note.empty() ? "" : " · ") + n;
  ResultatAction r =
      fait(perso.element->nom + " : " + std::to_string(noms.size()) + " pouvoir(s)", std::nullopt,
           TRY(lien_element(x.c, x.manga_id, objet::personnage, perso.element->id)), note.empty() ? "(aucun)" : note);
  // Marks the result as information, since the command changed nothing.
  r.etat = EtatAction::info;
  return reussie(std::move(r));
}

IssueCommande etat_systeme(const Commande& x) {
  RechercheElement r = choisir_systeme(x.c, x.manga_id, x.arguments, x.vu, systeme_a_l_ecran(x.arguments));
  // The pointer looks into r, so r must stay in place until the result is built; it is moved from
  // only when the pointer is null.
  auto* s = std::get_if<ElementTrouve>(&r);
  if (!s) return issue_de_recherche(std::move(r));
  auto texte = texte_systemes_pouvoir(x.c, x.manga_id, true, s->id);
  if (!texte) return refus_erreur(texte.error());
  ResultatAction res = fait(s->nom, std::nullopt, lien_systeme(x.manga_id, s->id), std::move(*texte));
  res.etat = EtatAction::info;
  return reussie(std::move(res));
}

// Writes fin only when it returns nothing, so the caller can reuse one fin for the target and then
// for the model.
std::optional<PorteurEmbleme> porteur(const Commande& x, std::string_view reference, agent::IssueAction& fin) {
  RecherchePorteur r = trouver_porteur_embleme(x.c, x.manga_id, reference, x.vu);
  if (auto* p = std::get_if<PorteurEmbleme>(&r)) return std::move(*p);
  if (auto* q = std::get_if<QuestionChoix>(&r))
    fin = issue_de_recherche(std::move(*q));
  else
    fin = issue_de_recherche(std::get<RefusElement>(std::move(r)));
  return std::nullopt;
}

// Serves three keys along one path: find the target, work out the new emblem, write it. The state
// is loaded once and used for both reads and for the write.
IssueCommande embleme(const Commande& x, std::string_view cle) {
  agent::IssueAction fin = refusee("");
  auto cible = porteur(x, lire_argument(x.arguments, "cible").value_or(""), fin);
  if (!cible) return fin;
  auto etat = charger_etat_pouvoir(x.c, x.manga_id);
  if (!etat) return refus_erreur(etat.error());
  auto actuel = lire_embleme_element(*etat, *cible);
  if (!actuel) return refus_erreur(actuel.error());
  // Stays at its default for embleme_retirer, which has no case below: removing an emblem means
  // writing the default one.
  Embleme nouveau;
  if (cle == "embleme_copier") {
    auto modele = porteur(x, agent::argument_texte(x.arguments, {"modele", "comme"}).value_or(""), fin);
    if (!modele) return fin;
    // The model is read from the state already loaded, so copying does not load the power system a
    // second time.
    auto lu = lire_embleme_element(*etat, *modele);
    if (!lu) return refus_erreur(lu.error());
    nouveau = std::move(*lu);
  } else if (cle == "embleme_couleur") {
    const auto mot = agent::argument_texte(x.arguments, {"couleur", "color"}).value_or("");
    // Only a colour of the table or "#rrggbb" reaches the emblem the interface paints.
    auto couleur = couleur_depuis_nom(mot);
    if (!couleur) return refusee("Je ne connais pas la couleur " + entre_guillemets(mot) + ".");
    nouveau = std::move(*actuel);
    // Starting from the current emblem and replacing one field keeps the rest of it as it was.
    nouveau.couleur = std::move(*couleur);
  }
  if (auto pose = poser_embleme(x.c, x.manga_id, *etat, *cible, nettoyer_embleme(nouveau)); !pose)
    return refus_erreur(pose.error());
  return reussie(fait(cible->nom, std::nullopt, TRY(lien_element(x.c, x.manga_id, cible->objet, cible->id))));
}

}  // namespace

IssueCommande ajouter_sous_branche(const Commande& x, const ElementTrouve& parent, const std::string& nom) {
  // The system comes from the parent's row, not from the command, so a branch and its parent
  // cannot end up in different systems.
  const auto systeme = TRY(systeme_de_ligne(x.c, TablePouvoir::rubrique, parent.id)).value_or(0);
  auto id = creer_rubrique(x.c, systeme, parent.id, nom, "");
  if (!id) return refus_erreur(id.error());
  // The emblem is copied in its stored form at creation. A parent without one skips the update.
  if (auto embleme = TRY(embleme_de_ligne(x.c, TablePouvoir::rubrique, parent.id)))
    executer_avec(x.c,
                  "UPDATE pouvoir_rubrique SET embleme = ?1 WHERE id = ?2 AND systeme_id IN (SELECT id FROM "
                  "pouvoir_systeme WHERE manga_id = ?3)",
                  *embleme, *id, x.manga_id);
  ResultatAction r = fait(nom, parent.nom, TRY(lien_element(x.c, x.manga_id, objet::branche, *id)));
  ajouter_note(r, parent.note);
  return reussie(std::move(r));
}

IssueCommande executer_commande_a_cle(const Commande& x, std::string_view cle) {
  if (cle == "en_branche") return en_branche(x);
  if (cle == "en_pouvoir") return en_pouvoir(x);
  if (cle == "pouvoir_detacher") return detacher(x);
  if (cle == "pouvoir_donner") return donner(x);
  if (cle == "pouvoir_reprendre") return reprendre(x);
  if (cle == "pouvoir_ranger") return ranger(x);
  if (cle == "creer_sous_branche") return sous_branche(x);
  if (cle == "pouvoirs_de") return pouvoirs_de(x);
  if (cle == "etat_systeme") return etat_systeme(x);
  // The key goes along because the function itself tells the three emblem commands apart.
  if (cle == "embleme_copier" || cle == "embleme_couleur" || cle == "embleme_retirer") return embleme(x, cle);
  // An empty return means that the key is not one of the project's, which is different from a
  // project command that was refused; only the former reaches the line below.
  if (auto issue = commande_a_cle_projet(x, cle)) return std::move(*issue);
  return refusee("Commande inconnue : " + std::string(cle) + ".");
}

}  // namespace zarn::commandes
