// A scene text too long to be saved is in no draft either: once the page is left, it is gone. The
// writing screen notes it when the save is refused and says so when the scene opens again, until
// a text of that scene is saved.
import type { Id } from '../routes';
import { ecrire_cle, lire_cle, stockage_local } from '../reglages/locaux';

const cle = (m: Id, scene: Id) => `zarn-scene-non-gardee:${m}:${scene}`;

export const noter_texte_perdu = (m: Id, scene: Id) => ecrire_cle(stockage_local(), cle(m, scene), '1');
export const oublier_texte_perdu = (m: Id, scene: Id) => ecrire_cle(stockage_local(), cle(m, scene), null);
export const texte_perdu = (m: Id, scene: Id) => lire_cle(stockage_local(), cle(m, scene)) !== null;
