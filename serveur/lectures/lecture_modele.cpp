/*
 * Carries one reading from gathered data to recorded answer: the caller's gatherer fills a
 * LectureModele, the small model answers it, and the prose drawn from the reply is both kept in
 * the history and returned.
 */
#include "serveur/lectures/lecture_modele.hpp"

#include "serveur/bible/discussions.hpp"
#include "serveur/memoire/choix_skills.hpp"

namespace zarn {

std::vector<MessageIa> messages_lecture(const LectureModele& l) {
  ContexteSkills skills;
  skills.moment.sorte = SorteMoment::Personnages;
  skills.ecran.page = l.ecran;
  skills.profil_rempli = l.manga.profil && l.manga.profil->genre.has_value();
  skills.avec_memoire = true;
  return {composer_consigne_agent(skills, l.tache), {"user", l.message}};
}

Resultat<TexteProposes> lire_par_le_modele(const EtatServeur& etat, std::string_view langue,
                                           const std::function<Resultat<LectureModele>(Connexion&)>& rassembler) {
  if (!etat.agent) return Echec(Erreur::cle_agent());
  const LectureModele l = TRY(avec_base(etat.base, rassembler));
  const auto reponse = TRY(etat.agent->discuter(TailleModele::Petit, messages_lecture(l), langue));
  auto texte = TRY(texte_reponse_ia(reponse));
  // Reached only once the call and the reading of its reply have succeeded. It must stay before
  // the return, which moves texte away.
  garder_echange(etat.base, l.manga.id, l.genre, l.ecran_historique, std::string(l.demande), texte);
  return TexteProposes{std::move(texte), 0};
}

}  // namespace zarn
