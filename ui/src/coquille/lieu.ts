// What the author has in front of them, in the one French sentence the agent and the help receive
// as the screen's description (`lieu`). A screen describes itself while it is shown; the
// sentence goes with it when the screen closes.
import { createEffect, createSignal, onCleanup } from 'solid-js';

const [lieu, poser] = createSignal('');
export { lieu };

export function decrire_ecran(phrase: () => string): void {
  createEffect(() => poser(phrase()));
  onCleanup(() => poser(''));
}

// A screen with a text being written adds that text.
export function avec_ecriture(phrase: string, texte: string): string {
  return texte.trim() === '' ? phrase : `${phrase} Ce que l'auteur est en train d'écrire : ${texte.trim()}`;
}

// A list inside a sentence: the first few items, then how many more, so that a large project
// does not drown the sentence.
export const LISTE_MAX = 8;
export function liste_courte(mots: string[], vide = 'aucun', separateur = ', '): string {
  if (mots.length === 0) return vide;
  const vus = mots.slice(0, LISTE_MAX).join(separateur);
  return mots.length > LISTE_MAX ? `${vus}${separateur}et ${mots.length - LISTE_MAX} autre(s)` : vus;
}
