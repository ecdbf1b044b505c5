// The sentences the agent and the help receive on the idea screens, in French whatever the
// interface language.
import type { FicheAvecIdees, Recap } from '../api/idees';
import { liste_courte } from '../coquille/lieu';
import { jour_lisible } from '../bord/jour';

export function lieu_fiche(f: FicheAvecIdees): string {
  const idees =
    f.idees.length > 0
      ? ` (${liste_courte(
          f.idees.map((i) => i.texte),
          '',
          ' ; ',
        )})`
      : '';
  return `Fiche brute de ${f.fiche.nom} : ${f.idees.length} idée(s) rangée(s)${idees}`;
}

export const lieu_seance = (titre: string, notees: number) =>
  `Séance d'idées en vrac du manga « ${titre} ». ${notees} idée(s) notée(s) ; rien n'est rangé avant le récap.`;

// Once everything is filed, nothing is left to file.
export const lieu_recap = (r: Recap, rangee: boolean) =>
  `Récap de la séance du ${jour_lisible(r.seance.jour, 'fr')} : ${rangee ? 0 : r.actions.length} idée(s) à ranger, ` +
  `rien n'est rangé avant l'accord de l'auteur.`;

export const lieu_reserve = (titre: string, validees: number) =>
  `Réserve d'idées du manga ${titre} : ${validees} idée(s) validée(s) sans place`;
