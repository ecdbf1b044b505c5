// The sentence the agent and the help receive on the new-project path, in French whatever the
// interface language. The title and cover pages have none of their own.
import { QUESTIONS } from '../profil/choix';
import { traduire } from '../traduction';

export function lieu_nouvelle(page: number): string {
  const champ = QUESTIONS[page];
  if (champ === undefined) return '';
  const question = traduire(`parcours.q.${champ}`, {}, 'fr');
  return `Créer une histoire, question ${page + 1} sur ${QUESTIONS.length} : ${question} (choix en cartes, « Je ne sais pas encore » possible)`;
}
