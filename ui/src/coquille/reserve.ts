// What floats at the bottom of the view (the corner's buttons, the music pill, the embedded
// player, on a phone the agent's sheet) covers a band there, as high as the highest of them. Each
// of them is marked `data-flottant` by `flottant` (used as its ref) and measured here into
// `--flottants-haut` on the page's root, from which `--reserve-bas` (jetons.css) is made: the page
// keeps that much room at its end, and the root's scroll padding stops a control the browser
// brings into view above it. A control that takes the focus while already on screen is not
// brought by the browser: `installer_reserve` scrolls it clear of the band, and wholly into view
// in a bar that scrolls sideways.
import { onCleanup } from 'solid-js';

export const ATTRIBUT_FLOTTANT = 'data-flottant';

const flottants = new Set<HTMLElement>();
// The floating parts that others are stacked on, by name.
const nommes = new Map<HTMLElement, string>();
let suivi: ResizeObserver | undefined;
const mesures = new Map<string, string>();

// The height from the view's bottom to the top of the highest floating part. One that reaches the
// view's top (the agent's side panel on a wide screen) stands beside the page, not below it.
export function hauteur_flottants(boites: Iterable<DOMRect>, hauteur_vue: number): number {
  let haut = 0;
  for (const r of boites) if (r.height > 0 && r.top > 0 && r.top < hauteur_vue) haut = Math.max(haut, hauteur_vue - r.top);
  return Math.ceil(haut);
}

function poser(propriete: string, valeur: string): boolean {
  if (mesures.get(propriete) === valeur) return false;
  mesures.set(propriete, valeur);
  document.documentElement.style.setProperty(propriete, valeur);
  return true;
}

// The band, and the height from the view's bottom to the top of each named part (`--haut-<name>`),
// on which a part above it sits (the music pill on the corner, the embedded player on the pill):
// grown with the text size, they stack instead of covering each other. A part moved by a height
// just set is measured again at once, until nothing moves.
function mesurer(): void {
  for (let tour = 0; tour < 4; tour++) {
    let change = false;
    for (const [e, nom] of nommes)
      if (e.isConnected) change = poser(`--haut-${nom}`, `${hauteur_flottants([e.getBoundingClientRect()], innerHeight)}px`) || change;
    const boites = [...flottants].filter((e) => e.isConnected).map((e) => e.getBoundingClientRect());
    change = poser('--flottants-haut', `${hauteur_flottants(boites, innerHeight)}px`) || change;
    if (!change) return;
  }
}

// The ref of a part that floats at the bottom of the view: the band follows it while it is there.
// A part named is measured on its own too, for what is stacked on it.
export function flottant(e: HTMLElement, nom?: string): void {
  e.setAttribute(ATTRIBUT_FLOTTANT, '');
  flottants.add(e);
  if (nom) nommes.set(e, nom);
  // Observing measures once it is laid out; a change of its size measures again. Without the
  // observer (a DOM made for tests), it is measured once it is in the page.
  if (typeof ResizeObserver === 'function') {
    suivi ??= new ResizeObserver(mesurer);
    suivi.observe(e);
  } else queueMicrotask(mesurer);
  onCleanup(() => {
    flottants.delete(e);
    if (nom && nommes.delete(e)) {
      mesures.delete(`--haut-${nom}`);
      document.documentElement.style.removeProperty(`--haut-${nom}`);
    }
    suivi?.unobserve(e);
    queueMicrotask(mesurer);
  });
}

// The band's height as the page uses it now (the root's scroll padding), in pixels.
function reserve(): number {
  return parseFloat(getComputedStyle(document.documentElement).scrollPaddingBottom) || 0;
}

const CONTROLES =
  'a[href], area[href], button, input, select, textarea, summary, iframe, [tabindex]:not([tabindex="-1"]), [contenteditable]:not([contenteditable="false"])';
const SAISIES =
  'textarea, input:not([type="button"], [type="submit"], [type="reset"], [type="checkbox"], [type="radio"], [type="range"], [type="color"], [type="file"]), [contenteditable]:not([contenteditable="false"])';

// Inside a part that does not move with the page (the corner, a dialog's veil, the player).
function fixe(c: Element): boolean {
  for (let e: Element | null = c; e && e !== document.documentElement; e = e.parentElement)
    if (getComputedStyle(e).position === 'fixed') return true;
  return false;
}

// Wholly inside every box that scrolls sideways around it (the project bar on a phone), with the
// box's own scroll padding kept on either side.
function en_largeur(c: Element): void {
  for (let e = c.parentElement; e && e !== document.body; e = e.parentElement) {
    const o = getComputedStyle(e);
    if ((o.overflowX !== 'auto' && o.overflowX !== 'scroll') || e.scrollWidth <= e.clientWidth) continue;
    const b = e.getBoundingClientRect();
    const r = c.getBoundingClientRect();
    const gauche = b.left + e.clientLeft + (parseFloat(o.scrollPaddingLeft) || 0);
    const droite = b.left + e.clientLeft + e.clientWidth - (parseFloat(o.scrollPaddingRight) || 0);
    const pas = r.left < gauche ? r.left - gauche : r.right > droite ? Math.min(r.right - droite, r.left - gauche) : 0;
    if (pas !== 0) e.scrollBy({ left: pas, behavior: 'instant' });
  }
}

// How far the page must scroll for a control's box to end above the band: a control taller than
// the part of the view above it shows its top at the view's top instead, never down past its top.
// Reached from the keyboard, a tall control whose top the browser left above the view (it centres
// what it brings) is brought down to show it; under a press, what was just pressed stays put.
export function pas_pour_degager(haut: number, bas: number, fond: number, au_clavier = false): number {
  if (bas - haut > fond) return au_clavier ? haut : Math.max(0, Math.min(haut, bas - fond));
  return bas <= fond ? 0 : bas - fond;
}

export function garder_en_vue(c: Element, par_appui: boolean): void {
  if (!c.matches(CONTROLES) || (par_appui && !c.matches(SAISIES)) || fixe(c)) return;
  en_largeur(c);
  const r = c.getBoundingClientRect();
  if (r.width === 0 && r.height === 0) return;
  const pas = pas_pour_degager(r.top, r.bottom, innerHeight - reserve(), !par_appui);
  if (pas !== 0) (document.scrollingElement ?? document.documentElement).scrollBy({ top: pas, behavior: 'instant' });
}

// Once for the page: the band follows the view's size, and every focus is watched. The focus a
// press gives moves nothing under the pointer but a field to type in (a button that moved between
// the press and the release would lose its click); a key ends that.
export function installer_reserve(fen: Window & typeof globalThis = window): void {
  fen.addEventListener('resize', mesurer);
  let appui = false;
  fen.addEventListener('pointerdown', () => (appui = true), true);
  fen.addEventListener('keydown', () => (appui = false), true);
  fen.document.addEventListener('focusin', (e) => {
    if (e.target instanceof fen.Element) garder_en_vue(e.target, appui);
  });
}
