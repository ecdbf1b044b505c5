// Keys that work on every screen of a project: Alt with 0, 1, 2 or 3 (top row or keypad) opens
// the dashboard, the story, the universe or the power systems, when that screen exists; Ctrl+K
// (or Cmd+K) opens the project search.
import { onCleanup } from 'solid-js';
import { ouvrir_recherche } from '../bible/ouverture';
import { est_bati } from '../navigation';
import { projet_de, type Route } from '../routes';

const SECTIONS = ['Manga', 'Histoire', 'Univers', 'Pouvoir'] as const;

export type Raccourci = { sorte: 'aller'; route: Route } | { sorte: 'chercher' };

type Touche = Pick<KeyboardEvent, 'code' | 'key' | 'altKey' | 'ctrlKey' | 'metaKey'>;

// `bati` tells whether a screen exists (the registry's answer by default).
export function raccourci(e: Touche, ici: Route, bati: (r: Route) => boolean = est_bati): Raccourci | null {
  const m = projet_de(ici);
  if (m === undefined) return null;
  // The letter as typed, so that it follows the author's keyboard layout.
  if ((e.ctrlKey || e.metaKey) && !e.altKey && e.key.toLowerCase() === 'k') return { sorte: 'chercher' };
  if (!e.altKey || e.ctrlKey || e.metaKey) return null;
  const chiffre = /^(?:Digit|Numpad)([0-3])$/.exec(e.code);
  if (!chiffre) return null;
  const r: Route = { nom: SECTIONS[Number(chiffre[1])], m };
  return bati(r) ? { sorte: 'aller', route: r } : null;
}

export function installer_raccourcis(route: () => Route, aller: (r: Route) => void): void {
  const touche = (e: KeyboardEvent) => {
    const r = raccourci(e, route());
    // An open dialog keeps the keyboard until it closes.
    if (!r || document.querySelector('[aria-modal="true"]')) return;
    e.preventDefault();
    if (r.sorte === 'aller') aller(r.route);
    else ouvrir_recherche();
  };
  document.addEventListener('keydown', touche);
  onCleanup(() => document.removeEventListener('keydown', touche));
}
