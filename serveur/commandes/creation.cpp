// Creating an element of one kind by command: most kinds are handed to the tool that creates
// them; the structure workshop's four lists are written here, and power systems, branches and
// powers through the power features after the commands' own lookups.
#include "serveur/pouvoir/creation.hpp"
#include "noyau/base/base.hpp"
#include "noyau/base/ligne.hpp"
#include "serveur/commandes/a_cle.hpp"
#include "serveur/commandes/arguments.hpp"
#include "serveur/commandes/commande.hpp"
#include "serveur/commandes/elements.hpp"
#include "serveur/outils_agent/arguments.hpp"
#include "serveur/pouvoir_libre/fiches.hpp"
#include "serveur/pouvoir_libre/rubriques.hpp"
#include "serveur/scenes/scene.hpp"
#include "types/commandes/objets.hpp"

namespace zarn::commandes {

namespace {

// The workshop lists: the next rang, then the row.
struct ListeAtelier {
  // Takes the project id and gives the next rang.
  std::string_view rang;
  // Takes the project id, the rang and the name, in that order.
  std::string_view insertion;
};

// Nothing comes back for a kind that is not a workshop list, and commande_creer then goes on to
// the power-system kinds.
std::optional<ListeAtelier> liste_atelier(std::uint8_t objet) {
  switch (objet) {
    case objet::lieu_drame:
      // An empty list has no MAX, so COALESCE gives -1 and the first rang is 0; after a highest
      // rang of 4 the next is 5. Gaps left lower down are not filled.
      return ListeAtelier{"SELECT COALESCE(MAX(rang), -1) + 1 FROM atelier_lieu WHERE manga_id = ?1",
                          "INSERT INTO atelier_lieu (manga_id, rang, nom) VALUES (?1, ?2, ?3)"};
    case objet::symbole:
      return ListeAtelier{"SELECT COALESCE(MAX(rang), -1) + 1 FROM atelier_symbole WHERE manga_id = ?1",
                          "INSERT INTO atelier_symbole (manga_id, rang, nom) VALUES (?1, ?2, ?3)"};
    // The typed name lands in texte here and in titre for an exchange, as these tables have no use
    // of nom in TABLES either.
    case objet::revelation:
      return ListeAtelier{"SELECT COALESCE(MAX(rang), -1) + 1 FROM atelier_revelation WHERE manga_id = ?1",
                          "INSERT INTO atelier_revelation (manga_id, rang, texte) VALUES (?1, ?2, ?3)"};
    case objet::echange:
      return ListeAtelier{"SELECT COALESCE(MAX(rang), -1) + 1 FROM atelier_echange WHERE manga_id = ?1",
                          "INSERT INTO atelier_echange (manga_id, rang, titre) VALUES (?1, ?2, ?3)"};
    default: return std::nullopt;
  }
}

IssueCommande creer_dans_liste(const Commande& x, std::uint8_t objet, const ListeAtelier& liste,
                               const std::string& nom) {
  auto& st = x.c.preparer(liste.rang);
  const RemiseAZero raz(st);
  st.bind(1, x.manga_id);
  std::int64_t rang = 0;
  if (st.executeStep()) rang = TRY(lire_ligne_seule<std::int64_t>(st));
  // Ends the read before the insert into the same table; raz does not act until the method is
  // left.
  st.reset();
  executer_avec(x.c, liste.insertion, x.manga_id, rang, nom);
  // Must be read before anything else is inserted on this connection, or it would be the id of
  // another row.
  const std::int64_t id = x.c.getLastInsertRowid();
  return reussie(fait(nom, std::nullopt, TRY(lien_element(x.c, x.manga_id, objet, id))));
}

// The chapter is optional, but one that is named and not found stops the command: the scene is not
// created outside the chapter the author asked for.
IssueCommande creer_scene_commande(const Commande& x, const std::string& nom) {
  std::optional<ElementTrouve> chapitre;
  if (auto texte = lire_argument(x.arguments, "chapitre")) {
    RechercheElement r = trouver_element(x.c, x.manga_id, objet::chapitre, *texte, x.vu, x.arguments, "chapitre");
    if (!std::holds_alternative<ElementTrouve>(r)) return issue_de_recherche(std::move(r));
    chapitre = std::get<ElementTrouve>(std::move(r));
  }
  auto scene = creer_scene(x.c, x.manga_id, NouvelleScene{chapitre ? std::optional(chapitre->id) : std::nullopt, nom});
  if (!scene) return refusee(message_erreur(scene.error()).message);
  // Reports the title of the scene as creer_scene returned it, with the chapter as its place.
  ResultatAction r = fait(scene->titre, chapitre ? std::optional(chapitre->nom) : std::nullopt,
                          TRY(lien_element(x.c, x.manga_id, objet::scene, scene->id)));
  if (chapitre) ajouter_note(r, chapitre->note);
  return reussie(std::move(r));
}

IssueCommande creer_systeme_commande(const Commande& x, const std::string& nom) {
  // Three outcomes are told apart: the lookup failed, it found a system whose name is then quoted
  // in the refusal, or the name is free.
  auto existant = trouver_element_exact(x.c, x.manga_id, objet::systeme, nom);
  if (!existant) return refusee(message_erreur(existant.error()).message);
  if (*existant) return refusee("Le système " + entre_guillemets(**existant) + " existe déjà.");
  // The command has no argument for the nature, so the system starts as Autre.
  auto s = creer_systeme(x.c, x.manga_id, NouveauSysteme{nom, NatureSysteme::Autre});
  if (!s) return refusee(message_erreur(s.error()).message);
  return reussie(fait(nom, std::nullopt, TRY(lien_element(x.c, x.manga_id, objet::systeme, s->id))));
}

// The system a new element goes into when no branch says it: named, on screen, or the only one.
RechercheElement systeme_de_la_commande(const Commande& x) {
  return choisir_systeme(x.c, x.manga_id, x.arguments, x.vu, systeme_a_l_ecran(x.arguments));
}

IssueCommande creer_branche_commande(const Commande& x, const std::string& nom) {
  // With a parent found, ajouter_sous_branche takes over and no system has to be chosen.
  if (auto parent = agent::argument_texte(x.arguments, {"dans", "parent", "sous", "branche"})) {
    RechercheElement r = trouver_element(x.c, x.manga_id, objet::branche, *parent, x.vu, x.arguments, "dans");
    // A parent that names no branch is dropped: the branch goes to the top of the system.
    if (auto* e = std::get_if<ElementTrouve>(&r)) return ajouter_sous_branche(x, *e, nom);
  }
  RechercheElement r = systeme_de_la_commande(x);
  auto* s = std::get_if<ElementTrouve>(&r);
  if (!s) return issue_de_recherche(std::move(r));
  const auto regle = agent::argument_texte(x.arguments, {"regle", "règle"}).value_or("");
  // nullopt stands for no parent branch, which puts this one directly under the system.
  auto id = creer_rubrique(x.c, s->id, std::nullopt, nom, regle);
  if (!id) return refusee(message_erreur(id.error()).message);
  ResultatAction res = fait(nom, s->nom, TRY(lien_element(x.c, x.manga_id, objet::branche, *id)));
  ajouter_note(res, s->note);
  return reussie(std::move(res));
}

// Everything is looked up before creer_pouvoir runs, so a branch, system or bearer that cannot be
// settled leaves no half-made power. The emblem and the bearer are then set on the new id.
IssueCommande creer_pouvoir_commande(const Commande& x, const std::string& nom) {
  std::optional<ElementTrouve> branche;
  std::int64_t systeme = 0;
  std::string ou;
  std::optional<std::string> note;
  if (auto texte = lire_argument(x.arguments, "branche")) {
    // Unlike the parent of a new branch, a branch that is named but not found stops the command.
    RechercheElement r = trouver_element(x.c, x.manga_id, objet::branche, *texte, x.vu, x.arguments, "branche");
    if (!std::holds_alternative<ElementTrouve>(r)) return issue_de_recherche(std::move(r));
    branche = std::get<ElementTrouve>(std::move(r));
    // The system comes from the branch itself, so the power and its branch cannot end up in
    // different systems; a system named in the arguments is not looked at here.
    systeme = TRY(systeme_de_ligne(x.c, TablePouvoir::rubrique, branche->id)).value_or(0);
    ou = branche->nom;
    note = branche->note;
  } else {
    RechercheElement r = systeme_de_la_commande(x);
    auto* s = std::get_if<ElementTrouve>(&r);
    if (!s) return issue_de_recherche(std::move(r));
    systeme = s->id;
    ou = s->nom;
    note = s->note;
  }
  std::optional<ElementTrouve> porteur;
  // No result at all means the power gets no bearer; a result that is not an element ends the
  // command.
  if (auto qui = trouver_ou_creer_personnage(x.c, x.manga_id, x.arguments, "porteur", x.vu)) {
    if (!std::holds_alternative<ElementTrouve>(*qui)) return issue_de_recherche(std::move(*qui));
    porteur = std::get<ElementTrouve>(std::move(*qui));
  }
  auto id = creer_pouvoir(x.c, systeme, branche ? std::optional(branche->id) : std::nullopt, nom,
                          porteur ? std::optional(porteur->id) : std::nullopt);
  if (!id) return refusee(message_erreur(id.error()).message);
  // The new power takes over its branch's emblem, when there is one. The condition on
  // pouvoir_systeme keeps the write inside the project.
  if (branche)
    if (auto embleme = TRY(embleme_de_ligne(x.c, TablePouvoir::rubrique, branche->id)))
      executer_avec(x.c,
                    "UPDATE pouvoir_fiche SET embleme = ?1 WHERE id = ?2 AND systeme_id IN (SELECT id FROM "
                    "pouvoir_systeme WHERE manga_id = ?3)",
                    *embleme, *id, x.manga_id);
  // Comes after the creation because it needs the power's id.
  if (porteur)
    if (auto poses = poser_porteurs(x.c, x.manga_id, *id, {porteur->id}); !poses)
      return refusee(message_erreur(poses.error()).message);
  ResultatAction res = fait(nom, ou, TRY(lien_element(x.c, x.manga_id, objet::pouvoir, *id)), note);
  // Says to whom the power was given, along with what the search noted about that character.
  if (porteur) ajouter_note(res, phrase_attribution(porteur->nom, porteur->note));
  return reussie(std::move(res));
}

// The system is settled here and its found name handed to the tool, in place of whatever the
// author typed. Without a "sorte" the field is a text.
IssueCommande creer_champ_commande(const Commande& x, const std::string& nom) {
  RechercheElement r = systeme_de_la_commande(x);
  auto* s = std::get_if<ElementTrouve>(&r);
  if (!s) return issue_de_recherche(std::move(r));
  const std::string sorte = lire_argument(x.arguments, "sorte").value_or("texte");
  return deleguer(x, arguments_delegues(x.arguments, "pouvoir_ajouter_champ",
                                        {{"nom", nom}, {"systeme", s->nom}, {"sorte", sorte}}));
}

}  // namespace

// Three stages, tried in turn: the kinds a tool creates or that are refused outright, then the
// workshop lists, then the power-system kinds. A kind that none of them handles ends in
// pas_encore.
IssueCommande commande_creer(const Commande& x, std::uint8_t objet) {
  auto nom = lire_nom(x.arguments);
  if (!nom) return refusee("Il manque le nom.");
  switch (objet) {
    // Each tool reads the name under its own key, so it is written again there: {"nom": "L'exil"}
    // reaches creer_partie with "titre" set to L'exil as well.
    case objet::partie: return deleguer(x, arguments_delegues(x.arguments, "creer_partie", {{"titre", *nom}}));
    case objet::arc: return deleguer(x, arguments_delegues(x.arguments, "creer_arc", {{"titre", *nom}}));
    case objet::chapitre: return deleguer(x, arguments_delegues(x.arguments, "creer_chapitre", {{"titre", *nom}}));
    case objet::scene: return creer_scene_commande(x, *nom);
    case objet::personnage: {
      // creer_fiche serves more than one genre, so the check for an existing character of that
      // exact name is made here, before handing over.
      auto existant = trouver_element_exact(x.c, x.manga_id, objet, *nom);
      if (!existant) return refusee(message_erreur(existant.error()).message);
      if (*existant) return refusee("Le personnage " + entre_guillemets(**existant) + " existe déjà.");
      return deleguer(x, arguments_delegues(x.arguments, "creer_fiche", {{"nom", *nom}, {"genre", "personnage"}}));
    }
    // These kinds cannot be made from a name alone through this command, so the refusal names the
    // kind and nothing is written.
    case objet::relation:
    case objet::fait:
    case objet::memo:
      return refusee("Je ne sais pas créer " + std::string(objet_par_index(objet).article_fr) + " ainsi.");
    case objet::idee: return deleguer(x, arguments_delegues(x.arguments, "noter_idee", {{"texte", *nom}}));
    case objet::fiche_monde: return deleguer(x, arguments_delegues(x.arguments, "creer_fiche_lore", {{"nom", *nom}}));
    case objet::ere: return deleguer(x, arguments_delegues(x.arguments, "creer_ere", {{"nom", *nom}}));
    case objet::evenement: return deleguer(x, arguments_delegues(x.arguments, "dater_lore", {{"titre", *nom}}));
    default: break;
  }
  // Comes after the first switch, whose default leaves the remaining kinds to it.
  if (auto liste = liste_atelier(objet)) return creer_dans_liste(x, objet, *liste, *nom);
  switch (objet) {
    case objet::systeme: return creer_systeme_commande(x, *nom);
    case objet::branche: return creer_branche_commande(x, *nom);
    case objet::pouvoir: return creer_pouvoir_commande(x, *nom);
    case objet::champ: return creer_champ_commande(x, *nom);
    default: return pas_encore(x);
  }
}

}  // namespace zarn::commandes
