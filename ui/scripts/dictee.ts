// Dictation: a microphone button on the focused text field, one dictation at a time shown in a
// status banner, the result written into the field followed by an input event so that the
// application and the drafts script take it in. Two engines: the built-in one, driven by the
// server, whose words arrive live on an event stream (the hypothesis drawn in pencil over the
// field), and the cloud one, which records a clip, turns it into a 16 kHz mono WAV and sends it.
// Works beside the application, without its help; the application gives the texts.
//
// The parts, by job: the engines known and chosen (dictee_moteurs, with the rules of
// dictee_logique), one dictation and its level loop (dictee_session), the banner and the button
// (dictee_bandeau), the cloud recorder (dictee_cloud), the built-in engine's live words
// (dictee_integre), hands-free talk with the agent (dictee_mains_libres). Here: the settings and
// texts they share, the presses and keys that start and finish, and the window's entry points.
import { installer_bandeau } from './dictee_bandeau';
import { installer_cloud } from './dictee_cloud';
import type { Champ, Dictee, Fen } from './dictee_contexte';
import { installer_integre } from './dictee_integre';
import { lire_reglages, TEXTES_FR } from './dictee_logique';
import { installer_mains_libres } from './dictee_mains_libres';
import { installer_moteurs } from './dictee_moteurs';
import { installer_session } from './dictee_session';

export interface Options {
  // The clock (tests); the page's own by default.
  maintenant?: () => number;
}

// Resolves once the first reading of the engines' state is over (it may come after the page's
// first use: the field that has the focus already gets its button).
export function installer(fen: Fen, options: Options = {}): Promise<void> {
  const doc = fen.document;
  const android = /Android/i.test(fen.navigator.userAgent);

  // ---- settings and texts ----
  const lire = (cle: string): string | null => {
    try {
      return fen.localStorage.getItem(cle);
    } catch {
      return null;
    }
  };
  const ecrire = (cle: string, v: string): void => {
    try {
      fen.localStorage.setItem(cle, v);
    } catch {
      // Blocked storage: the setting lasts as long as the page shows it.
    }
  };
  const reglages = () => lire_reglages(lire, doc.documentElement.lang || '');
  const texte = (cle: string): string => {
    const k = 'dictee.' + cle;
    let t = fen.zarnDicteeTextes?.[k] ?? TEXTES_FR[k] ?? k;
    t = t.replace('{n}', String(reglages().silence));
    if (t.includes('{systeme}')) t = t.replace('{systeme}', texte(android ? 'systeme_android' : 'systeme_pc'));
    return t;
  };
  const existe = (cle: string): boolean =>
    fen.zarnDicteeTextes?.['dictee.' + cle] !== undefined || TEXTES_FR['dictee.' + cle] !== undefined;

  // Each part adds its entry points before anything runs.
  const d = {
    fen,
    doc,
    maintenant: options.maintenant ?? (() => fen.performance.now()),
    android,
    reglages,
    ecrire,
    texte,
    existe,
    connu: { cloud: null, integre: null },
    courant: null,
    session: null,
  } as unknown as Dictee;
  const { micro, bandeau } = installer_bandeau(d);
  installer_session(d);
  installer_moteurs(d);
  installer_cloud(d);
  const { miroir } = installer_integre(d);

  const poser = () => {
    doc.body.append(micro, bandeau, miroir);
    d.rafraichir_controles();
  };

  doc.addEventListener('focusin', (e) => {
    if (!d.eligible(e.target)) return;
    d.courant = e.target;
    d.placer();
    void d.rechauffer(false);
  });
  doc.addEventListener('focusout', () => {
    fen.setTimeout(() => {
      if (d.session || d.actif() || doc.activeElement === d.micro) return;
      d.courant = null;
      d.placer();
    }, 120);
  });
  fen.addEventListener('scroll', () => d.placer(), true);
  fen.addEventListener('resize', () => d.placer());
  fen.setInterval(() => d.placer(), 400);

  // Presses on the button or on a hold-to-talk button: a short press starts (or finishes), a
  // held one talks while pressed.
  let appui: { fin: boolean; maintien: boolean; minuterie: number } | null = null;
  const cible_appui = (e: Event): Champ | null | undefined => {
    const t = e.target instanceof fen.Element ? e.target : null;
    if (t?.closest('.dictee-micro')) return d.courant;
    const b = t?.closest('[data-dictee-maintenir]');
    if (!b) return undefined;
    const c = doc.getElementById(b.getAttribute('data-dictee-maintenir') ?? '');
    return d.est_champ(c) ? c : null;
  };
  let champ_appui: Champ | null = null;
  doc.addEventListener('pointerdown', (e) => {
    const champ = cible_appui(e);
    if (champ === undefined || e.button !== 0) return;
    e.preventDefault(); // the field keeps the focus
    champ_appui = champ;
    if (d.session) {
      appui = { fin: true, maintien: false, minuterie: 0 };
      return;
    }
    const a = { fin: false, maintien: false, minuterie: 0 };
    a.minuterie = fen.setTimeout(
      () => {
        if (appui === a && !d.session) {
          a.maintien = true;
          d.commencer(champ, true);
        }
      },
      e.pointerType === 'touch' ? 550 : 300,
    );
    appui = a;
  });
  doc.addEventListener('pointerup', () => {
    const a = appui;
    if (!a) return;
    appui = null;
    fen.clearTimeout(a.minuterie);
    if (a.fin || a.maintien) d.finir();
    else d.commencer(champ_appui);
  });
  doc.addEventListener('pointercancel', () => {
    const a = appui;
    appui = null;
    if (!a) return;
    fen.clearTimeout(a.minuterie);
    if (a.maintien) d.finir();
  });
  // The focus stays in the field: a mouse press would otherwise move it to the button.
  doc.addEventListener('mousedown', (e) => {
    if (cible_appui(e) !== undefined) e.preventDefault();
  });
  // A click that neither a press nor a key announced (assistive technology) still starts or
  // finishes; the others were handled already.
  let clavier_ms = -Infinity;
  doc.addEventListener('click', (e) => {
    const champ = cible_appui(e);
    if (champ === undefined) return;
    e.preventDefault();
    if (e.detail !== 0 || Date.now() - clavier_ms < 1000) return;
    if (d.session) d.finir();
    else d.commencer(champ);
  });
  doc.addEventListener('keydown', (e) => {
    const champ = cible_appui(e);
    if (champ === undefined || (e.key !== 'Enter' && e.key !== ' ')) return;
    e.preventDefault();
    clavier_ms = Date.now();
    if (e.repeat) return;
    if (d.session) d.finir();
    else d.commencer(champ);
  });

  fen.addEventListener(
    'keydown',
    (e) => {
      if ((e.ctrlKey || e.metaKey) && !e.shiftKey && !e.altKey && e.key.toLowerCase() === 'm') {
        e.preventDefault();
        if (d.session) d.finir();
        else d.commencer(d.actif() ?? d.courant);
        return;
      }
      if (e.key === 'Escape' && d.session) {
        e.preventDefault();
        e.stopImmediatePropagation();
        d.annuler();
      }
    },
    true,
  );

  installer_mains_libres(d);

  fen.addEventListener('zarn-dictee-cle', () => void d.lire_etat());
  fen.addEventListener('storage', (e) => {
    if (e.key === 'zarn-langue') void d.rechauffer(true);
  });

  fen.zarnDicteeInserer = (champ: Champ, t: string) => d.inserer_texte(champ, t);
  fen.zarnDictee = {
    etape: () => d.mode(),
    moteur: () => d.session?.moteur ?? '',
    commencer: (champ?: Champ) => d.commencer(champ ?? null),
    finir: () => d.finir(),
    annuler: () => d.annuler(),
  };

  if (doc.readyState === 'loading') doc.addEventListener('DOMContentLoaded', poser, { once: true });
  else poser();
  const deja = d.actif();
  if (deja) {
    d.courant = deja;
    d.placer();
  }
  return d.lire_etat();
}

declare global {
  interface Window {
    zarnDicteeDerniere?: string;
    zarnDicteeInserer?: (champ: HTMLInputElement | HTMLTextAreaElement, texte: string) => void;
    zarnDictee?: {
      etape: () => string;
      moteur: () => string;
      commencer: (champ?: HTMLInputElement | HTMLTextAreaElement) => void;
      finir: () => void;
      annuler: () => void;
    };
  }
}
