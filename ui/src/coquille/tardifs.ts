// What the first screen does without: the dictation, the update checks, the music's shell and the
// account's state, their code and their first calls. They start once the first screen has its
// projects list and was painted (or at once on the author's first key, press or field), so that
// nothing of theirs stands before it. The generated music loads on its first use (see ponts.ts).
import { createSignal } from 'solid-js';
import { langue_courante } from '../langue';
import { charger_langue } from '../traduction';
import { feuille_suite } from './feuille_suite';
import { demarrer_dictee } from './tardifs_dictee';

const [prets, poser_prets] = createSignal(false);

// True once the shell may draw and ask for what came after the first screen.
export const tardifs_prets = prets;

// The parts of the shell the first screen does not show (the agent's corner, the confirmation of
// a project file, the account's indicator): drawn with what follows it, or at once by
// `montrer_coquille` where no first screen is waited for (a screen mounted on its own).
const [coquille, poser_coquille] = createSignal(false);
export const coquille_entiere = coquille;
export function montrer_coquille(): void {
  poser_coquille(true);
}

let lances = false;

// Starts them once; later calls do nothing. What they draw is styled by the other screens'
// sheet: they start once it is there.
export function lancer_tardifs(): void {
  if (lances) return;
  lances = true;
  // Every screen's texts, so that the next screen does not wait for them.
  charger_langue(langue_courante()).catch((e: unknown) => console.error(e));
  void feuille_suite().then(() => {
    poser_prets(true);
    montrer_coquille();
    void demarrer_dictee();
    import('../maj/verifications').then(
      (m) => m.demarrer_maj(),
      (e: unknown) => console.error(e),
    );
  });
}

// The next task, after what the current one draws. Neither a timer nor an animation frame: a page
// whose clock is held (tests, a throttled tab) still gets there.
function tache_suivante(f: () => void): void {
  const canal = new MessageChannel();
  canal.port1.onmessage = () => {
    canal.port1.close();
    f();
  };
  canal.port2.postMessage(null);
}

const PREMIER_USAGE = ['keydown', 'pointerdown', 'focusin'] as const;

// Settles once the page has painted its first text (at once in a hidden page, which paints
// nothing, or where paints are not reported). Not a timer: a held clock does not hold it.
export function premiere_peinture(fen: Window & typeof globalThis = window): Promise<void> {
  return new Promise((ok) => {
    const types = fen.PerformanceObserver?.supportedEntryTypes ?? [];
    if (!types.includes('paint') || fen.document.visibilityState === 'hidden') return ok();
    const observateur = new fen.PerformanceObserver((l) => {
      if (!l.getEntries().some((e) => e.name === 'first-contentful-paint')) return;
      observateur.disconnect();
      ok();
    });
    observateur.observe({ type: 'paint', buffered: true });
    fen.document.addEventListener('visibilitychange', () => ok(), { once: true });
  });
}

// `premier_ecran` settles once the first screen has what it shows and was painted; the author's
// first key, press or field starts everything at once.
export function apres_premier_ecran(premier_ecran: Promise<unknown>, fen: Window = window, demarrer: () => void = lancer_tardifs): void {
  let fait = false;
  const lancer = () => {
    for (const e of PREMIER_USAGE) fen.removeEventListener(e, lancer, true);
    if (fait) return;
    fait = true;
    demarrer();
  };
  for (const e of PREMIER_USAGE) fen.addEventListener(e, lancer, true);
  premier_ecran.finally(() => tache_suivante(lancer)).catch(() => {});
}
