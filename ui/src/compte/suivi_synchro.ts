// The projects list follows what a sync brought to this device. The cloud account's and Google's
// states say when a run ended (their `derniere_synchro` moves on); both are read anyway, the
// account's by the header's indicator and Google's by the watch below, so the list is read again
// then, and never on a timer of its own.
import { createEffect, createResource, onCleanup, type Accessor } from 'solid-js';
import type { Reponse } from '../api/client';
import { lire_google, type EtatGoogle } from '../api/google';

// The end of the last run as read: undefined before a reading, null before any run.
type FinDeRun = number | null | undefined;

// A run ended since the reading before (not the first reading: the list was read with the page).
export function run_termine(avant: FinDeRun, apres: FinDeRun): boolean {
  return avant !== undefined && apres !== undefined && apres !== null && apres !== avant;
}

// Calls `relire` each time `fin` says a run ended; a reading that failed (undefined) changes
// nothing, and the next one is compared with the last known.
export function suivre_fin_de_run(fin: Accessor<FinDeRun>, relire: () => void): void {
  let avant: FinDeRun;
  createEffect(() => {
    const apres = fin();
    if (apres === undefined) return;
    if (run_termine(avant, apres)) relire();
    avant = apres;
  });
}

// Google's background runs come every few minutes at most; while signed in, its state is read at
// this pace, and after a failed reading too.
export const RELECTURE_GOOGLE_MS = 60_000;

// Google's state as the shell follows it from any screen: read once `quand` says so (after the
// first screen), then again while signed in. Nothing more is read for a device without Google.
export function suivre_google(
  quand: Accessor<boolean>,
  lire: () => Promise<Reponse<EtatGoogle>> = lire_google,
): Accessor<EtatGoogle | undefined> {
  const [etat, { refetch }] = createResource(quand, () => lire());
  let minuterie: ReturnType<typeof setTimeout> | undefined;
  createEffect(() => {
    clearTimeout(minuterie);
    const r = etat.state === 'ready' ? etat() : undefined;
    if (r && (!r.ok || r.valeur.connecte)) minuterie = setTimeout(() => void refetch(), RELECTURE_GOOGLE_MS);
  });
  onCleanup(() => clearTimeout(minuterie));
  return () => {
    const r = etat.latest;
    return r?.ok ? r.valeur : undefined;
  };
}
