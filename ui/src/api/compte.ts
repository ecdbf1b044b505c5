// The cloud account (Zarn online): its state, address, browser sign-in, sync, key and erase.
// Every route but the key's answers with the whole state; a failure is a code in `erreur`.
import { client } from './client';
import { booleen, entier, id, liste, nul_ou, objet, texte, type Type } from './verif';

// A picture kept on this device because Zarn cannot read it safely (the cloud's and Drive's states
// both list them): its table and row, its project, its own name.
export const image_a_remplacer = objet({ table: texte, id: id, manga_id: nul_ou(id), manga: texte, nom: texte });
export type ImageARemplacer = Type<typeof image_a_remplacer>;

const etat_compte = objet({
  adresse: texte,
  connecte: booleen,
  email: nul_ou(texte),
  cle_presente: booleen,
  connexion_en_attente: booleen,
  lien_connexion: nul_ou(texte),
  derniere_synchro: nul_ou(entier),
  en_cours: booleen,
  erreur: nul_ou(texte),
  credits: nul_ou(entier),
  agent_en_ligne: booleen,
  images_a_remplacer: liste(image_a_remplacer),
  // The address variables set on this computer and refused: the service is off, nothing is sent.
  adresse_refusee: nul_ou(texte),
});
export type EtatCompte = Type<typeof etat_compte>;

// The account key as its twelve words and as a QR code (an SVG document, shown as an image).
export const cle_a_afficher = objet({ phrase: texte, qr_svg: texte });
export type CleAAfficher = Type<typeof cle_a_afficher>;

export const lire_compte = () => client.lire('/compte', etat_compte);
export const changer_adresse_compte = (adresse: string) => client.envoyer('/compte/adresse', { adresse }, etat_compte);
export const connecter_compte = () => client.envoyer('/compte/connexion', undefined, etat_compte);
export const deconnecter_compte = () => client.envoyer('/compte/deconnexion', undefined, etat_compte);
export const synchroniser_compte = () => client.envoyer('/compte/synchroniser', undefined, etat_compte);
export const entrer_cle_compte = (phrase: string) => client.envoyer('/compte/cle', { phrase }, etat_compte);
export const effacer_compte_en_ligne = () => client.envoyer('/compte/effacer-en-ligne', undefined, etat_compte);
export const lire_cle_compte = () => client.lire('/compte/cle', cle_a_afficher);
