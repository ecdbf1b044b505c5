// What the script knows of the two engines: the server's state of them, the built-in engine's
// warm-up for the language and what it lacks, its event stream (kept open for the page's life,
// so that speaking starts without waiting for a connection), and the system settings it opens.
import { lire_etat_dictee, ouvrir_reglage_dictee, prechauffer_dictee } from '../src/api/dictee';
import { Flux } from '../src/api/flux';
import type { Dictee, EvenementDictee } from './dictee_contexte';

export function installer_moteurs(d: Dictee): void {
  const flux = new Flux();
  let rechauffe: { langue: string; quand: number } | null = null;

  const ouvrir_flux = (): void => {
    if (flux.ouvert() || typeof d.fen.ReadableStream === 'undefined') return;
    flux.ouvrir('/dictee/natif/flux', (v) => d.recevoir(v as EvenementDictee));
  };

  // A failed read keeps what was known.
  const lire_etat = async (): Promise<void> => {
    const r = await lire_etat_dictee();
    if (!r.ok) return;
    d.connu.cloud = r.valeur.disponible;
    const i = r.valeur.integre;
    d.connu.integre = i.present ? { manque: i.manque, plateforme: i.plateforme } : null;
    if (d.connu.integre) {
      ouvrir_flux();
      void rechauffer(true);
    }
  };

  // Unless forced, not again for the same language within a minute. A failing warm-up is ignored.
  const rechauffer = async (force: boolean): Promise<void> => {
    if (!d.connu.integre) return;
    const langue = d.reglages().langue;
    if (!force && rechauffe && rechauffe.langue === langue && d.maintenant() - rechauffe.quand < 60_000) return;
    rechauffe = { langue, quand: d.maintenant() };
    const r = await prechauffer_dictee(langue);
    if (r.ok && d.connu.integre) d.connu.integre.manque = r.valeur.code;
  };

  // The system's page for what the engine lacks; warmed up again once the author had time there.
  const ouvrir_reglage = (quoi: 'langue' | 'confidentialite' | 'micro'): void => {
    void ouvrir_reglage_dictee(quoi);
    d.fen.setTimeout(() => void rechauffer(true), 4000);
  };

  Object.assign(d, { lire_etat, rechauffer, ouvrir_reglage });
}
