// One server page of a screen (the campaign, a workshop, the scenes): read when the screen
// opens, replaced whole by every write's reply, so that everything drawn from it changes together.
import { createResource, type Resource } from 'solid-js';
import type { Reponse } from './api/client';
import type { Id } from './routes';

export interface PageServeur<T> {
  lu: Resource<Reponse<T>>;
  valeur: () => T | undefined;
  // A write's reply: its page replaces the one shown; a refusal gives its message.
  prendre: (r: Reponse<T>) => string | null;
  recharger: () => void;
}

export function charger_page<T>(m: () => Id, lire: (m: Id) => Promise<Reponse<T>>): PageServeur<T> {
  const [lu, { mutate, refetch }] = createResource(m, lire);
  return {
    lu,
    valeur: () => {
      const r = lu();
      return r?.ok ? r.valeur : undefined;
    },
    prendre: (r) => {
      if (!r.ok) return r.erreur.message;
      mutate(r);
      return null;
    },
    recharger: () => void refetch(),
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
