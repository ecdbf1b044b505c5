// Dictation: the engines' state, the author's cloud key (kept in the vault by the server), the
// built-in engine's warm-up and its system setting pages.
import { client } from './client';
import { booleen, nul_ou, objet, texte, type Type } from './verif';

const etat_dictee = objet({
  disponible: booleen,
  source: texte,
  integre: objet({ present: booleen, manque: nul_ou(texte), plateforme: texte }),
});
export type EtatDictee = Type<typeof etat_dictee>;

export const lire_etat_dictee = () => client.lire('/dictee/etat', etat_dictee);
export const enregistrer_cle_dictee = (cle: string) => client.envoyer('/dictee/cle', { cle }, etat_dictee);
export const retirer_cle_dictee = () => client.envoyer('/dictee/cle', undefined, etat_dictee, 'DELETE');
export const prechauffer_dictee = (langue: string) =>
  client.envoyer('/dictee/natif/prechauffer', { langue }, objet({ code: nul_ou(texte), pret: booleen }));
export const ouvrir_reglage_dictee = (quoi: 'langue' | 'confidentialite' | 'micro') =>
  client.envoyer('/dictee/natif/reglage', { quoi }, objet({ ouvert: booleen }));
