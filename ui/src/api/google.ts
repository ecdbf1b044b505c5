// Google Drive: the connection's state, browser sign-in, sync on request, devices, the key, the
// encrypted copies of the projects and their restore. Every route but the key's reading and the
// copies answers with the whole state; a failure is a code in `erreur`.
import { client } from './client';
import { cle_a_afficher, image_a_remplacer } from './compte';
import { projet_ouvert } from './mangas';
import { booleen, entier, id, liste, nul_ou, objet, texte, type Type } from './verif';

const appareil_google = objet({ genre: texte, vu_ms: entier, celui_ci: booleen });
export type AppareilGoogle = Type<typeof appareil_google>;

const etat_google = objet({
  configure: booleen,
  connecte: booleen,
  email: nul_ou(texte),
  connexion_en_attente: booleen,
  lien_connexion: nul_ou(texte),
  // Read as text: a word this build does not know leaves the rest readable.
  statut: texte,
  derniere_synchro: nul_ou(entier),
  conflits: entier,
  appareils: liste(appareil_google),
  espace_octets: nul_ou(entier),
  erreur: nul_ou(texte),
  accueil: booleen,
  rappel: booleen,
  images_a_remplacer: liste(image_a_remplacer),
  // The address variables set on this computer and refused: the service is off, nothing is sent.
  adresse_refusee: nul_ou(texte),
});
export type EtatGoogle = Type<typeof etat_google>;

const copie_projet = objet({ projet: texte, titre: texte, cree_ms: entier, taille: entier, ici: booleen });
export type CopieProjet = Type<typeof copie_projet>;

export const lire_google = () => client.lire('/google', etat_google);
// Wakes the background sync when connected (so that what changed goes out soon); the same state.
export const reveiller_google = () => client.envoyer('/google/reveil', undefined, etat_google);
export const connecter_google = () => client.envoyer('/google/connexion', undefined, etat_google);
export const deconnecter_google = () => client.envoyer('/google/deconnexion', undefined, etat_google);
export const synchroniser_google = () => client.envoyer('/google/synchroniser', undefined, etat_google);
export const conflits_vus_google = () => client.envoyer('/google/conflits-vus', undefined, etat_google);
export const entrer_cle_google = (phrase: string) => client.envoyer('/google/cle', { phrase }, etat_google);
export const effacer_google_en_ligne = () => client.envoyer('/google/effacer-en-ligne', undefined, etat_google);
export const lire_cle_google = () => client.lire('/google/cle', cle_a_afficher);
export const lister_copies_google = () => client.lire('/google/copies', liste(copie_projet));
export const recuperer_copie_google = (projet: string) => client.envoyer('/google/copies/recuperer', { projet }, projet_ouvert);
// The first-use hint put off ("plus_tard") or not to come back ("rappel_vu").
export const reporter_accueil_google = (choix: 'plus_tard' | 'rappel_vu') => client.envoyer('/google/accueil', choix, etat_google);
