// The campaign state of one screen: read when the screen opens, replaced whole by every write's
// reply, so that bars, locks, the pawn and the goal card change together.
import { lire_campagne, type Campagne } from '../api/campagne';
import { charger_page, type PageServeur } from '../page_serveur';
import type { Id } from '../routes';
import { jour_local } from './jour';

export interface EtatEcran extends PageServeur<Campagne> {
  campagne: () => Campagne | undefined;
}

// `lu_a_l_ouverture` sees each state read from the server (not the writes' replies).
export function charger_campagne(m: () => Id, lu_a_l_ouverture?: (c: Campagne) => void): EtatEcran {
  const page = charger_page(m, async (id) => {
    const r = await lire_campagne(id, jour_local());
    if (r.ok) lu_a_l_ouverture?.(r.valeur);
    return r;
  });
  return { ...page, campagne: page.valeur };
}
