// What the characters screen remembers of a project while the page lives: the tab, the hidden
// tones (shared with the portrait's small network), the place of each node and the zoom, so that
// leaving for a portrait and coming back finds the network as it was. Nothing is stored.
import { createSignal, type Accessor, type Setter } from 'solid-js';
import type { Ton } from '../api/personnages';
import type { Id } from '../routes';

export type Onglet = 'cartes' | 'reseau';

export interface Vue {
  echelle: number;
  tx: number;
  ty: number;
}

interface EtatProjet {
  onglet: [Accessor<Onglet>, Setter<Onglet>];
  tons_caches: [Accessor<ReadonlySet<Ton>>, Setter<ReadonlySet<Ton>>];
  positions: Map<Id, { x: number; y: number }>;
  vue: Vue | null;
}

const projets = new Map<Id, EtatProjet>();

export function etat_projet(m: Id): EtatProjet {
  let e = projets.get(m);
  if (!e) {
    e = {
      onglet: createSignal<Onglet>('cartes'),
      tons_caches: createSignal<ReadonlySet<Ton>>(new Set()),
      positions: new Map(),
      vue: null,
    };
    projets.set(m, e);
  }
  return e;
}

export function basculer_ton(caches: ReadonlySet<Ton>, t: Ton): ReadonlySet<Ton> {
  const s = new Set(caches);
  if (s.has(t)) s.delete(t);
  else s.add(t);
  return s;
}
