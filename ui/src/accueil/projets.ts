// The home list is read again whenever a project appears (created, opened from a file).
import { createSignal } from 'solid-js';
import { AUTRES_CLES, ecrire_cle, lire_cle } from '../reglages';
import { lire_i64, type Id } from '../routes';

const [generation, poser] = createSignal(0);
export { generation };
export const projets_modifies = () => poser((n) => n + 1);

function stockage(): Storage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

export function dernier_manga(): Id | null {
  return lire_i64(lire_cle(stockage(), AUTRES_CLES.dernier_manga) ?? undefined);
}

export function retenir_dernier(m: Id): void {
  ecrire_cle(stockage(), AUTRES_CLES.dernier_manga, m);
}
