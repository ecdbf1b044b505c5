// The map of one story screen: read when the screen opens and replaced by every write's reply.
// The reply is merged by id into the store, so that rows whose element did not change keep their
// nodes (a long story redraws only what moved).
import { createResource, createSignal, type Accessor } from 'solid-js';
import { createStore, reconcile } from 'solid-js/store';
import type { ErreurApi, Reponse } from '../api/client';
import { lire_monde, type Monde } from '../api/histoire';
import { utiliser_zarn } from '../contexte';
import type { Id } from '../routes';

export interface EtatMonde {
  monde: Accessor<Monde | undefined>;
  // A failed first read.
  erreur_lecture: Accessor<ErreurApi | undefined>;
  // The last refused write's sentence, cleared by the next success.
  erreur: Accessor<string | null>;
  // Takes a write's reply: the map shown is replaced, or the refusal is shown and the map stays.
  prendre: (r: Reponse<Monde>) => boolean;
  recharger: () => void;
}

export function charger_monde(m: Accessor<Id>): EtatMonde {
  const z = utiliser_zarn();
  const [store, poser] = createStore<{ monde?: Monde }>({});
  const [erreur, poser_erreur] = createSignal<string | null>(null);
  const [lu, { refetch }] = createResource(m, async (id) => {
    const r = await lire_monde(id);
    if (r.ok) poser('monde', reconcile(r.valeur, { key: 'id' }));
    return r;
  });
  return {
    monde: () => store.monde,
    erreur_lecture: () => {
      const r = lu();
      return r && !r.ok ? r.erreur : undefined;
    },
    erreur,
    prendre: (r) => {
      if (!r.ok) {
        poser_erreur(r.erreur.message);
        z.jouer_son(6);
        return false;
      }
      poser_erreur(null);
      poser('monde', reconcile(r.valeur, { key: 'id' }));
      return true;
    },
    recharger: () => void refetch(),
  };
}
