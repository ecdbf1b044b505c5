// A tab left in the background while another tab, device or the agent changes the project shows
// what it read before: it reads again what it shows when it comes back to the front.
import { onCleanup } from 'solid-js';
import type { Reponse } from './api/client';
import { egal } from './saisie';

// Calls `relire` each time the page becomes visible again, for as long as the calling component lives.
export function au_premier_plan(relire: () => void): void {
  if (typeof document === 'undefined') return;
  const vu = () => {
    if (document.visibilityState === 'visible') relire();
  };
  document.addEventListener('visibilitychange', vu);
  onCleanup(() => document.removeEventListener('visibilitychange', vu));
}

// The same for a read whose reply replaces what is shown only when it differs: an unchanged page
// keeps its rows (and the forms open in them), and a failed read keeps what is shown.
export function relire_au_premier_plan<T>(
  lire: () => Promise<Reponse<T>> | null,
  actuel: () => T | undefined,
  poser: (v: T) => void,
): void {
  au_premier_plan(() => {
    const l = lire();
    if (!l) return;
    void l.then((r) => {
      if (r.ok && !egal(r.valeur, actuel())) poser(r.valeur);
    });
  });
}
