// One server page of a screen (the campaign, a workshop, the scenes): read when the screen
// opens, replaced by every write's reply, so that everything drawn from it changes together. A
// record that keeps its id keeps its place in the page (its row, and a form open in it), changed
// in place; the page is read again when the tab comes back to the front, and after a write
// refused because what it wrote over changed elsewhere.
import { createComputed, createResource, type Resource } from 'solid-js';
import { createStore, reconcile } from 'solid-js/store';
import type { Reponse } from './api/client';
import { relire_au_premier_plan } from './premier_plan';
import type { Id } from './routes';

export interface PageServeur<T> {
  lu: Resource<Reponse<T>>;
  valeur: () => T | undefined;
  // A write's reply: its page replaces the one shown; a refusal gives its message (after reading
  // the page again when the refusal says it changed elsewhere).
  prendre: (r: Reponse<T>) => string | null;
  recharger: () => void;
  // Reads the page again now; what it holds once the read answered (unchanged on a failed read).
  relire: () => Promise<void>;
}

export const CHANGE_AILLEURS = 'change_ailleurs';

export function charger_page<T>(m: () => Id, lire: (m: Id) => Promise<Reponse<T>>): PageServeur<T> {
  const [lu, { mutate, refetch }] = createResource(m, lire);
  const [tenu, poser] = createStore<{ v?: T }>({});
  createComputed(() => {
    const r = lu();
    if (r?.ok) poser('v', reconcile(r.valeur as never, { key: 'id' }));
  });
  const valeur = () => (lu()?.ok ? (tenu.v as T) : undefined);
  const relire = async () => {
    const r = await lire(m());
    if (r.ok) mutate(() => r);
  };
  relire_au_premier_plan(
    () => lire(m()),
    valeur,
    (v) => mutate(() => ({ ok: true, valeur: v })),
  );
  return {
    lu,
    valeur,
    prendre: (r) => {
      if (!r.ok) {
        if (r.erreur.code === CHANGE_AILLEURS) void relire();
        return r.erreur.message;
      }
      mutate(() => r);
      return null;
    },
    recharger: () => void refetch(),
    relire,
  };
}

// Several reads as one, for a screen that needs them all: the first refusal, or nothing until
// every one has answered.
export function lectures(...lus: Array<() => Reponse<unknown> | undefined>): () => Reponse<true> | undefined {
  return () => {
    let attente = false;
    for (const l of lus) {
      const r = l();
      if (r === undefined) attente = true;
      else if (!r.ok) return r;
    }
    return attente ? undefined : { ok: true, valeur: true };
  };
}
