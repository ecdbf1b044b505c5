// Music state shared by the panel, the mini player and the page: what the music service's
// player says, whether the generated music is paused for this visit, and the Spotify error shown.
import { createSignal } from 'solid-js';
import { commander_spotify, lire_lecteur_spotify, type ActionSpotify, type LecteurSpotify } from '../api/musique';

// Paused from the mini player: the source stays chosen, the music stops until "Lecture".
export const [musique_en_pause, poser_musique_en_pause] = createSignal(false);
export const [lecteur_spotify, poser_lecteur_spotify] = createSignal<LecteurSpotify | null>(null);
// A service error code ("premium", "aucun_appareil"…) or the API's own message, until the next success.
export const [erreur_spotify, poser_erreur_spotify] = createSignal<{ code?: string; message?: string } | null>(null);

// The player's state is read again at this interval while Spotify is the source.
export const INTERVALLE_LECTEUR_MS = 3000;

export async function relire_lecteur(): Promise<void> {
  const r = await lire_lecteur_spotify();
  if (!r.ok) return void poser_erreur_spotify({ message: r.erreur.message });
  poser_lecteur_spotify(r.valeur);
  // Not signed in yet is what the panel already shows, not an error.
  const code = r.valeur.erreur;
  poser_erreur_spotify(code && code !== 'pas_connecte' ? { code } : null);
}

export async function commander(action: ActionSpotify, playlist?: string): Promise<boolean> {
  const r = await commander_spotify(action, playlist);
  if (!r.ok) {
    poser_erreur_spotify({ message: r.erreur.message });
    return false;
  }
  poser_erreur_spotify(r.valeur.erreur ? { code: r.valeur.erreur } : null);
  if (r.valeur.erreur) return false;
  poser_lecteur_spotify(r.valeur);
  return true;
}
