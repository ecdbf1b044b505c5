// What the Drive part of the settings decides from the Google state, apart from drawing it.
import type { EtatGoogle } from '../api/google';

// The codes after which the Drive holds a key this device lacks or does not match, or an erase
// waits for it: the twelve words are asked for.
const CODES_CLE = new Set(['cle_absente', 'cle_differente', 'cle_invalide', 'phrase_invalide', 'effacement_sans_cle']);

export type VueGoogle = 'coupe' | 'non_configure' | 'deconnecte' | 'connecte';

// An address set on this computer and refused turns Google off, signed in or not.
export function vue_google(e: EtatGoogle): VueGoogle {
  if (e.adresse_refusee !== null) return 'coupe';
  if (e.connecte) return 'connecte';
  return e.configure ? 'deconnecte' : 'non_configure';
}

// Also the cloud account's codes: while one stands, the only thing to do is to type the words.
export const attend_la_cle = (code: string | null) => code !== null && CODES_CLE.has(code);

// The codes among them that say the words typed, or the key they made, did not open the data.
const CODES_MOTS_REFUSES = new Set(['cle_invalide', 'phrase_invalide']);
export const mots_refuses = (code: string | null) => code !== null && CODES_MOTS_REFUSES.has(code);

export const demander_cle_google = (e: EtatGoogle) => e.connecte && attend_la_cle(e.erreur);

// The sync's state word when it tells the truth: none while the words are asked for, and no
// "up to date" before a first run went through (nothing was compared with the Drive yet).
export function statut_google(e: EtatGoogle): string | null {
  if (demander_cle_google(e)) return null;
  return e.statut === 'a_jour' && e.derniere_synchro === null ? null : e.statut;
}

// The first-use hint while signed out: the welcome, then once put off the reminder.
export function conseil_google(e: EtatGoogle): 'accueil' | 'rappel' | null {
  if (e.connecte || !e.configure) return null;
  return e.accueil ? 'accueil' : e.rappel ? 'rappel' : null;
}

// The state is asked again while the browser sign-in waits or a run goes.
export const google_a_relire = (e: EtatGoogle | undefined) => e !== undefined && (e.connexion_en_attente || e.statut === 'en_cours');
