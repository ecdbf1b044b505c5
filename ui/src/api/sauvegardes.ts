// Copies of the database: their state, and one made on request.
import { client } from './client';
import { entier, nul_ou, objet, texte, type Type } from './verif';

const sauvegardes = objet({ derniere: nul_ou(texte), nombre: entier, dossier: texte });
export type Sauvegardes = Type<typeof sauvegardes>;

export const lire_sauvegardes = () => client.lire('/sauvegardes', sauvegardes);
export const sauvegarder_maintenant = () => client.envoyer('/sauvegardes', undefined, sauvegardes);
