// The map of one story screen: read when the screen opens and replaced by every write's reply.
// Records of the reply equal to the ones shown keep their identity, so that rows whose element
// did not change keep their nodes (a long story redraws only what moved). Plain records, not a
// store: the path reads every chapter of a long story on each draw.
import { createResource, createSignal, type Accessor } from 'solid-js';
import type { Reponse } from '../api/client';
import { lire_monde, type Arc, type Monde } from '../api/histoire';
import { utiliser_zarn } from '../contexte';
import type { Id } from '../routes';

export interface EtatMonde {
  monde: Accessor<Monde | undefined>;
  // The first read's reply.
  lu: Accessor<Reponse<Monde> | undefined>;
  // The last refused write's sentence, cleared by the next success.
  erreur: Accessor<string | null>;
  // Takes a write's reply: the map shown is replaced, or the refusal is shown and the map stays.
  prendre: (r: Reponse<Monde>) => boolean;
  recharger: () => void;
}

// Flat records: equal when every member is the same value.
function egaux(a: object, b: object): boolean {
  const x = a as Record<string, unknown>;
  const y = b as Record<string, unknown>;
  const cles = Object.keys(x);
  return cles.length === Object.keys(y).length && cles.every((k) => x[k] === y[k]);
}

function garder<T extends object>(anciens: readonly T[], nouveaux: T[], cle: (t: T) => string, meme: (a: T, b: T) => boolean = egaux): T[] {
  const par_cle = new Map(anciens.map((a) => [cle(a), a]));
  return nouveaux.map((n) => {
    const a = par_cle.get(cle(n));
    return a !== undefined && meme(a, n) ? a : n;
  });
}

// An arc is the same when its own members are and its chapters are the same records, in order.
function meme_arc(a: Arc, b: Arc): boolean {
  const { chapitres: ca, ...x } = a;
  const { chapitres: cb, ...y } = b;
  return egaux(x, y) && ca.length === cb.length && ca.every((c, i) => c === cb[i]);
}

// The new map, with every part, arc, chapter, chapter state and step equal to the shown one
// replaced by the shown one.
export function garder_identites(ancien: Monde | undefined, nouveau: Monde): Monde {
  if (!ancien) return nouveau;
  const chapitres_anciens = ancien.arcs.flatMap((a) => a.chapitres);
  const arcs = nouveau.arcs.map((a) => ({ ...a, chapitres: garder(chapitres_anciens, a.chapitres, (c) => c.id) }));
  return {
    ...nouveau,
    parties: garder(ancien.parties, nouveau.parties, (p) => p.id),
    arcs: garder(ancien.arcs, arcs, (a) => a.id, meme_arc),
    chapitres: garder(ancien.chapitres, nouveau.chapitres, (c) => c.chapitre_id),
    etoiles: garder(ancien.etoiles, nouveau.etoiles, (e) => e.cle),
  };
}

export function charger_monde(m: Accessor<Id>): EtatMonde {
  const z = utiliser_zarn();
  const [monde, poser] = createSignal<Monde | undefined>(undefined);
  const [erreur, poser_erreur] = createSignal<string | null>(null);
  const [lu, { refetch }] = createResource(m, async (id) => {
    const r = await lire_monde(id);
    if (r.ok) poser((ancien) => garder_identites(ancien, r.valeur));
    return r;
  });
  return {
    monde,
    lu,
    erreur,
    prendre: (r) => {
      if (!r.ok) {
        poser_erreur(r.erreur.message);
        z.jouer_son(6);
        return false;
      }
      poser_erreur(null);
      poser((ancien) => garder_identites(ancien, r.valeur));
      return true;
    },
    recharger: () => void refetch(),
  };
}
