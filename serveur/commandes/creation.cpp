// Creating an element of one kind by command: most kinds are handed to the tool that creates
// them; the structure workshop's four lists are written here.
#include "serveur/commandes/arguments.hpp"
#include "serveur/commandes/commande.hpp"
#include "serveur/commandes/elements.hpp"
#include "serveur/scenes/scene.hpp"
#include "types/commandes/objets.hpp"

namespace zarn::commandes {

namespace {

// The workshop lists: the next rang, then the row.
struct ListeAtelier {
  std::string_view rang;
  std::string_view insertion;
};

std::optional<ListeAtelier> liste_atelier(std::uint8_t objet) {
  switch (objet) {
    case objet::lieu_drame:
      return ListeAtelier{"SELECT COALESCE(MAX(rang), -1) + 1 FROM atelier_lieu WHERE manga_id = ?1",
                          "INSERT INTO atelier_lieu (manga_id, rang, nom) VALUES (?1, ?2, ?3)"};
    case objet::symbole:
      return ListeAtelier{"SELECT COALESCE(MAX(rang), -1) + 1 FROM atelier_symbole WHERE manga_id = ?1",
                          "INSERT INTO atelier_symbole (manga_id, rang, nom) VALUES (?1, ?2, ?3)"};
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
  st.bind(1, x.manga_id);
  std::int64_t rang = 0;
  if (st.executeStep()) rang = st.getColumn(0).getInt64();
  st.reset();
  executer_avec(x.c, liste.insertion, x.manga_id, rang, nom);
  const std::int64_t id = x.c.getLastInsertRowid();
  return reussie(fait(nom, std::nullopt, lien_element(x.c, x.manga_id, objet, id)));
}

IssueCommande creer_scene_commande(const Commande& x, const std::string& nom) {
  std::optional<ElementTrouve> chapitre;
  if (auto texte = lire_argument(x.arguments, "chapitre")) {
    RechercheElement r = trouver_element(x.c, x.manga_id, objet::chapitre, *texte, x.vu, x.arguments, "chapitre");
    if (!std::holds_alternative<ElementTrouve>(r)) return issue_de_recherche(std::move(r));
    chapitre = std::get<ElementTrouve>(std::move(r));
  }
  auto scene = creer_scene(x.c, x.manga_id, NouvelleScene{chapitre ? std::optional(chapitre->id) : std::nullopt, nom});
  if (!scene) return refusee(message_erreur(scene.error()).message);
  ResultatAction r = fait(scene->titre, chapitre ? std::optional(chapitre->nom) : std::nullopt,
                          lien_element(x.c, x.manga_id, objet::scene, scene->id));
  if (chapitre) ajouter_note(r, chapitre->note);
  return reussie(std::move(r));
}

}  // namespace

IssueCommande commande_creer(const Commande& x, std::uint8_t objet) {
  auto nom = lire_nom(x.arguments);
  if (!nom) return refusee("Il manque le nom.");
  switch (objet) {
    case objet::partie: return deleguer(x, arguments_delegues(x.arguments, "creer_partie", {{"titre", *nom}}));
    case objet::arc: return deleguer(x, arguments_delegues(x.arguments, "creer_arc", {{"titre", *nom}}));
    case objet::chapitre: return deleguer(x, arguments_delegues(x.arguments, "creer_chapitre", {{"titre", *nom}}));
    case objet::scene: return creer_scene_commande(x, *nom);
    case objet::personnage: {
      auto existant = trouver_element_exact(x.c, x.manga_id, objet, *nom);
      if (!existant) return refusee(message_erreur(existant.error()).message);
      if (*existant) return refusee("Le personnage " + entre_guillemets(**existant) + " existe déjà.");
      return deleguer(x, arguments_delegues(x.arguments, "creer_fiche", {{"nom", *nom}, {"genre", "personnage"}}));
    }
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
  if (auto liste = liste_atelier(objet)) return creer_dans_liste(x, objet, *liste, *nom);
  // Systems, branches, powers and fields are created with the power-system services.
  return pas_encore(x);
}

}  // namespace zarn::commandes
