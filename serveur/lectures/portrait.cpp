/*
 * Has the model sum up what is already written about one character. portrait_personnage gives
 * lire_par_le_modele a gatherer that loads the manga and the character, refuses a sheet without
 * ideas, and lets texte_portrait lay out the message.
 */
#include "serveur/lectures/portrait.hpp"

#include "serveur/bible/textes_fixes.hpp"
#include "serveur/memoire/profil_texte.hpp"
#include "types/casse.hpp"

namespace zarn {

const std::string_view TACHE_PORTRAIT =
    "# Ta réponse, maintenant — PORTRAIT D'UN PERSONNAGE\n"
    "\n"
    "L'auteur ouvre la cartographie d'un de ses personnages. Tu lui rends en trois à cinq phrases\n"
    "simples ce qu'il en a déjà écrit, pour qu'il voie le personnage d'un coup d'œil.\n"
    "Tu n'utilises QUE ses mots : tu n'inventes rien, tu ne complètes pas les trous.\n"
    "Tu peux finir par une seule question qui l'aide à creuser ce qui manque.\n"
    "Réponds uniquement par un objet JSON de cette forme, sans rien autour :\n"
    "\n"
    "{\"texte\":\"ton résumé\"}\n"
    "\n"
    "Contraintes : français, tutoiement, mots simples, pas de markdown.";

std::string texte_portrait(std::string_view profil, const VuePersonnage& v) {
  std::string s(profil);
  s += "\n\nPersonnage : " + v.fiche.nom + "\n\nIdées rangées dans sa fiche :\n";
  // No budget applies here, unlike the link's message: the text grows with the sheet.
  for (const Idee& i : v.idees) s += "- " + i.texte + "\n";
  // From here on, an empty list drops its heading as well, so the model is not shown a section
  // with nothing in it.
  if (!v.etapes.empty()) {
    s += "\nÉtapes du mode Histoire où il apparaît :\n";
    for (const EtapePersonnage& e : v.etapes) {
      s += "- " + e.titre + " : ";
      // The separator goes before every text but the first: "a" and "b" give "a / b".
      for (std::size_t i = 0; i < e.textes.size(); ++i) s += (i > 0 ? " / " : "") + e.textes[i];
      s += "\n";
    }
  }
  if (!v.liens.empty()) {
    s += "\nSes liens avec les autres personnages :\n";
    for (const LienPersonnage& l : v.liens) {
      // The character may be at either end of the relation, and its id decides which name goes on
      // the left. In the portrait of B, a stored link from A to B still reads "A → B".
      const bool depuis_lui = l.relation.de == v.fiche.id;
      s += "- " + (depuis_lui ? v.fiche.nom : l.autre.nom) + " → " + (depuis_lui ? l.autre.nom : v.fiche.nom) +
           " : " + l.relation.nature;
      if (const auto detail = retirer_blancs_unicode(l.relation.detail); !detail.empty())
        s += " (" + std::string(detail) + ")";
      s += "\n";
    }
  }
  if (!v.lieux.empty()) {
    s += "\nCartes où il est épinglé : ";
    for (std::size_t i = 0; i < v.lieux.size(); ++i) s += (i > 0 ? ", " : "") + v.lieux[i];
    s += "\n";
  }
  return s;
}

Resultat<TexteProposes> portrait_personnage(const EtatServeur& etat, std::int64_t manga_id, std::int64_t fiche_id,
                                            std::string_view langue) {
  return lire_par_le_modele(etat, langue, [&](Connexion& c) -> Resultat<LectureModele> {
    LectureModele l;
    l.manga = TRY(lire_manga(c, manga_id));
    const VuePersonnage v = TRY(charger_personnage(c, manga_id, fiche_id));
    // Only ideas count: steps, links or maps alone do not make a portrait possible.
    if (v.idees.empty())
      return Echec(Erreur::refuse(
          PERSONNAGE_VIDE, "Il n'y a encore rien d'écrit sur ce personnage. Range d'abord une idée dans sa fiche."));
    l.message = texte_portrait(texte_profil_manga(l.manga), v);
    // Replaces the default page of LectureModele, so the skills are chosen for the single
    // character's page.
    l.ecran = PageEcran::Personnage;
    l.tache = TACHE_PORTRAIT;
    l.genre = "portrait";
    l.ecran_historique = ecrire_texte_fixe(texte_fixe::PORTRAIT_ECRAN, v.fiche.nom);
    l.demande = texte_fixe::PORTRAIT_DEMANDE.avant;
    return l;
  });
}

}  // namespace zarn
