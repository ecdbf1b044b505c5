// The world of one screen: read when the screen opens, replaced whole by every write that
// answers with it, so that gauges, hints and lists change together.
import { lire_univers, type CarteLue, type FicheLore, type Univers } from '../api/univers';
import { charger_page, type PageServeur } from '../page_serveur';
import type { Id } from '../routes';

export interface EtatUnivers extends PageServeur<Univers> {
  univers: () => Univers | undefined;
  // The map as the server stored it, inside the world shown.
  poser_carte: (c: CarteLue) => void;
  // A sheet as the server stored it.
  poser_fiche: (f: FicheLore) => void;
}

export function charger_univers(m: () => Id): EtatUnivers {
  const page = charger_page(m, lire_univers);
  const remplacer = (changer: (u: Univers) => Univers) => {
    const u = page.valeur();
    if (u) page.prendre({ ok: true, valeur: changer(u) });
  };
  return {
    ...page,
    univers: page.valeur,
    poser_carte: (carte) => remplacer((u) => ({ ...u, carte })),
    poser_fiche: (f) => remplacer((u) => ({ ...u, fiches: u.fiches.map((x) => (x.id === f.id ? f : x)) })),
  };
}
