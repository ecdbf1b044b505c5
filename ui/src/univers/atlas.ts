// The map editor's local settings: first-steps hints dismissed, the last view, a sheet waiting to
// be placed, the last tool, and what a world-path step sent the map to do.
import { AUTRES_CLES, ecrire_cle, lire_cle, stockage_local } from '../reglages/locaux';

type Reglage = 'premiers_pas' | 'voir' | 'poser' | 'outil' | 'etape';
const cle = (r: Reglage) => AUTRES_CLES[`atlas_${r}`];

export const lire_reglage_atlas = (r: Reglage) => lire_cle(stockage_local(), cle(r));
export const ecrire_reglage_atlas = (r: Reglage, v: string | null) => ecrire_cle(stockage_local(), cle(r), v);
