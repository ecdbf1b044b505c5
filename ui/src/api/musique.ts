// The music service: status and sign-in, playlists, the player and its commands.
import { client } from './client';
import { booleen, entier, liste, nul_ou, objet, texte, type Type } from './verif';

const etat_spotify = objet({
  disponible: booleen,
  connecte: booleen,
  connexion_en_attente: booleen,
  lien_connexion: nul_ou(texte),
  erreur: nul_ou(texte),
  adresse_retour: texte,
  identifiant_fixe: booleen,
  // The address variables set on this computer and refused: the service is off, nothing is sent.
  adresse_refusee: nul_ou(texte),
});
export type EtatSpotify = Type<typeof etat_spotify>;

const playlist = objet({ id: texte, nom: texte, image: nul_ou(texte), morceaux: entier });
export type PlaylistSpotify = Type<typeof playlist>;
const playlists = objet({ playlists: liste(playlist), erreur: nul_ou(texte) });
export type ListePlaylists = Type<typeof playlists>;

const lecteur = objet({
  en_lecture: booleen,
  titre: nul_ou(texte),
  artiste: nul_ou(texte),
  appareil: nul_ou(texte),
  erreur: nul_ou(texte),
});
export type LecteurSpotify = Type<typeof lecteur>;

export type ActionSpotify = 'jouer' | 'pause' | 'suivant' | 'precedent';

export const lire_etat_spotify = () => client.lire('/musique/spotify', etat_spotify);
export const fixer_identifiant_spotify = (client_id: string) => client.envoyer('/musique/spotify/identifiant', { client_id }, etat_spotify);
export const connecter_spotify = () => client.envoyer('/musique/spotify/connexion', undefined, etat_spotify);
export const deconnecter_spotify = () => client.envoyer('/musique/spotify/deconnexion', undefined, etat_spotify);
export const lister_playlists = () => client.lire('/musique/spotify/playlists', playlists);
export const lire_lecteur_spotify = () => client.lire('/musique/spotify/lecteur', lecteur);
export const commander_spotify = (action: ActionSpotify, playlist_id?: string) =>
  client.envoyer('/musique/spotify/commande', playlist_id === undefined ? { action } : { action, playlist: playlist_id }, lecteur);
