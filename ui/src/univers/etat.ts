// The world of one screen: read when the screen opens, replaced whole by every write that
// answers with it, so that gauges, hints and lists change together.
import { createResource, type Resource } from 'solid-js';
import type { Reponse } from '../api/client';
import { lire_univers, type CarteMonde, type FicheLore, type Univers } from '../api/univers';
import type { Id } from '../routes';

export interface EtatUnivers {
  lu: Resource<Reponse<Univers>>;
  univers: () => Univers | undefined;
  // A write's reply: its world replaces the one shown; a refusal gives its message.
  prendre: (r: Reponse<Univers>) => string | null;
  // The map as the server stored it, inside the world shown.
  poser_carte: (c: CarteMonde) => void;
  // A sheet as the server stored it.
  poser_fiche: (f: FicheLore) => void;
  recharger: () => void;
}

export function charger_univers(m: () => Id): EtatUnivers {
  const [lu, { mutate, refetch }] = createResource(m, (id) => lire_univers(id));
  const univers = () => {
    const r = lu();
    return r?.ok ? r.valeur : undefined;
  };
  return {
    lu,
    univers,
    prendre: (r) => {
      if (!r.ok) return r.erreur.message;
      mutate(r);
      return null;
    },
    poser_carte: (carte) => {
      const u = univers();
      if (u) mutate({ ok: true, valeur: { ...u, carte } });
    },
    poser_fiche: (f) => {
      const u = univers();
      if (u) mutate({ ok: true, valeur: { ...u, fiches: u.fiches.map((x) => (x.id === f.id ? f : x)) } });
    },
    recharger: () => void refetch(),
  };
}
