// A scene dropped on another: where it lands, as the server's moves of one place each.
import type { Id } from '../routes';

export interface Mouvement {
  id: Id;
  sens: -1 | 1;
  pas: number;
}

// `apres`: dropped on the lower half of the target, so the scene goes after it. Null when the
// scene would stay where it is, or when either id is not in the list.
export function mouvement_depuis_depot(ordre: readonly Id[], glisse: Id, cible: Id, apres: boolean): Mouvement | null {
  const depart = ordre.indexOf(glisse);
  if (depart < 0 || !ordre.includes(cible) || glisse === cible) return null;
  const sans = ordre.filter((x) => x !== glisse);
  const arrivee = sans.indexOf(cible) + (apres ? 1 : 0);
  const ecart = arrivee - depart;
  if (ecart === 0) return null;
  return { id: glisse, sens: ecart < 0 ? -1 : 1, pas: Math.abs(ecart) };
}
