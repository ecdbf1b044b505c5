// The campaign state of one screen: read when the screen opens, replaced whole by every write's
// reply, so that bars, locks, the pawn and the goal card change together.
import { createResource, type Resource } from 'solid-js';
import { lire_campagne, type Campagne } from '../api/campagne';
import type { Reponse } from '../api/client';
import type { Id } from '../routes';
import { jour_local } from './jour';

export interface EtatEcran {
  lu: Resource<Reponse<Campagne>>;
  campagne: () => Campagne | undefined;
  // The write's reply: its state replaces the one shown; a refusal gives its message.
  prendre: (r: Reponse<Campagne>) => string | null;
  recharger: () => void;
}

// `lu_a_l_ouverture` sees each state read from the server (not the writes' replies).
export function charger_campagne(m: () => Id, lu_a_l_ouverture?: (c: Campagne) => void): EtatEcran {
  const [lu, { mutate, refetch }] = createResource(m, async (id) => {
    const r = await lire_campagne(id, jour_local());
    if (r.ok) lu_a_l_ouverture?.(r.valeur);
    return r;
  });
  return {
    lu,
    campagne: () => {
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
