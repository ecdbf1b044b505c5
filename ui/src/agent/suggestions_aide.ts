// The help's suggested questions come by group of screens: "aide.sug.<group>.1" to ".3".
import type { Route } from '../routes';

// How many turns of the help exchange go back with a question (the question included).
export const ECHANGES_AIDE = 12;

export function groupe_suggestions(r: Route): string {
  switch (r.nom) {
    case 'Seance':
      return 'seance';
    case 'Recap':
      return 'recap';
    case 'Histoire':
    case 'HistoireFocus':
      return 'histoire';
    case 'Niveau':
      return 'etape';
    case 'Personnages':
    case 'Portrait':
      return 'persos';
    default:
      return 'defaut';
  }
}
