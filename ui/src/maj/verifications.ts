// Update checks shared by the new-version notice and the settings section: the last state a check
// gave, the automatic checks and the version the author put off with "Plus tard".
import { createSignal } from 'solid-js';
import type { Reponse } from '../api/client';
import { confirmer_paquet, verifier_maj, type EtatMiseAJour } from '../api/maj';
import { AUTRES_CLES, ecrire_cle, lire_autres_reglages, stockage_local } from '../reglages/locaux';

export const INTERVALLE_ESSAI_MS = 20_000;
export const ESSAIS_AU_DEPART = 15;
export const INTERVALLE_JOUR_MS = 24 * 60 * 60 * 1000;

export interface Minuterie {
  poser: (f: () => void, ms: number) => ReturnType<typeof setTimeout>;
  annuler: (id: ReturnType<typeof setTimeout>) => void;
}
const MINUTERIE: Minuterie = { poser: (f, ms) => setTimeout(f, ms), annuler: (id) => clearTimeout(id) };

// Automatic checks from the page's opening: one at once, then every 20 s until one succeeds,
// fifteen sent at most, and from then on one a day. `verifier` answers null when it sent nothing
// (automatic checks turned off), which neither counts nor stops the watch. Returns the stop.
export function planifier_verifications(verifier: () => Promise<boolean | null>, m: Minuterie = MINUTERIE): () => void {
  let envoyees = 0;
  let quotidien = false;
  let arrete = false;
  let id: ReturnType<typeof setTimeout> | undefined;
  const tour = async () => {
    const r = await verifier();
    if (arrete) return;
    if (r !== null) {
      envoyees += 1;
      if (r || envoyees >= ESSAIS_AU_DEPART) quotidien = true;
    }
    id = m.poser(() => void tour(), quotidien ? INTERVALLE_JOUR_MS : INTERVALLE_ESSAI_MS);
  };
  void tour();
  return () => {
    arrete = true;
    if (id !== undefined) m.annuler(id);
  };
}

// The newer version to announce: none after a failed check, nor the one the author put off.
export function version_a_annoncer(etat: EtatMiseAJour | null, ignoree: string | null): EtatMiseAJour['nouvelle'] {
  if (!etat || etat.echec || !etat.nouvelle) return null;
  return etat.nouvelle.version === ignoree ? null : etat.nouvelle;
}

const [etat, poser_etat] = createSignal<EtatMiseAJour | null>(null);
const [ignoree, poser_ignoree] = createSignal<string | null>(lire_autres_reglages(stockage_local()).maj_ignoree);

// The last check that reached the update host; a failed one leaves what was known.
export const etat_maj = etat;
export const version_ignoree = ignoree;

export async function verifier(auto: boolean): Promise<Reponse<EtatMiseAJour>> {
  const r = await verifier_maj(auto);
  if (r.ok && !r.valeur.echec) poser_etat(r.valeur);
  return r;
}

// One automatic check, unless the author turned them off (read at each turn, so that the
// settings apply without a reload).
export async function verifier_automatiquement(): Promise<boolean | null> {
  if (!lire_autres_reglages(stockage_local()).maj_auto) return null;
  const r = await verifier(true);
  return r.ok && !r.valeur.echec;
}

export function plus_tard(version: string): void {
  ecrire_cle(stockage_local(), AUTRES_CLES.maj_ignoree, version);
  poser_ignoree(version);
}

// At the page's start: confirms that this interface runs, then starts the automatic checks.
export function demarrer_maj(): void {
  void confirmer_paquet();
  planifier_verifications(verifier_automatiquement);
}
