// Keys that work on every screen of a project: Alt with 0, 1, 2 or 3 (top row or keypad) opens
// the dashboard, the story, the universe or the power systems, when that screen exists.
import { onCleanup } from 'solid-js';
import { est_bati } from '../navigation';
import { projet_de, type Route } from '../routes';

const SECTIONS = ['Manga', 'Histoire', 'Univers', 'Pouvoir'] as const;

export function route_raccourci(e: Pick<KeyboardEvent, 'code' | 'altKey' | 'ctrlKey' | 'metaKey'>, ici: Route): Route | null {
  if (!e.altKey || e.ctrlKey || e.metaKey) return null;
  const chiffre = /^(?:Digit|Numpad)([0-3])$/.exec(e.code);
  const m = projet_de(ici);
  if (!chiffre || m === undefined) return null;
  const r: Route = { nom: SECTIONS[Number(chiffre[1])], m };
  return est_bati(r) ? r : null;
}

export function installer_raccourcis(route: () => Route, aller: (r: Route) => void): void {
  const touche = (e: KeyboardEvent) => {
    const r = route_raccourci(e, route());
    if (!r) return;
    e.preventDefault();
    aller(r);
  };
  document.addEventListener('keydown', touche);
  onCleanup(() => document.removeEventListener('keydown', touche));
}
