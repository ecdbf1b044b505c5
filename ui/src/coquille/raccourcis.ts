// Keys that work on every screen of a project: Alt with 0, 1, 2 or 3 (top row or keypad) opens
// the dashboard, the story, the universe or the power systems, when that screen exists; Ctrl+K
// (or Cmd+K) opens the project search. On every screen, "?" shows or hides the list of shortcuts
// (not while typing) and Escape closes the open panel.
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

const SAISIES_SANS_TEXTE = new Set(['button', 'checkbox', 'radio', 'range', 'color', 'file', 'submit', 'reset', 'image', 'hidden']);

// Where a typed character belongs to the field: text fields, text areas, selectors, editable text.
export function dans_une_saisie(cible: EventTarget | null): boolean {
  if (!(cible instanceof Element)) return false;
  if (cible instanceof HTMLTextAreaElement || cible instanceof HTMLSelectElement) return true;
  if (cible instanceof HTMLInputElement) return !SAISIES_SANS_TEXTE.has(cible.type);
  return (
    cible instanceof HTMLElement && (cible.isContentEditable || cible.closest('[contenteditable]:not([contenteditable="false"])') !== null)
  );
}

export type ToucheCoquille = 'liste' | 'fermer';

export function touche_coquille(
  e: Pick<KeyboardEvent, 'key' | 'altKey' | 'ctrlKey' | 'metaKey'>,
  cible: EventTarget | null,
): ToucheCoquille | null {
  if (e.key === 'Escape') return 'fermer';
  if (e.key === '?' && !e.ctrlKey && !e.altKey && !e.metaKey && !dans_une_saisie(cible)) return 'liste';
  return null;
}

export interface GestesCoquille {
  basculer_liste: () => void;
  // True when it closed something.
  fermer: () => boolean;
}

export function installer_raccourcis(route: () => Route, aller: (r: Route) => void, coquille?: GestesCoquille): void {
  const touche = (e: KeyboardEvent) => {
    // An open dialog keeps the keyboard until it closes.
    if (e.defaultPrevented || document.querySelector('[aria-modal="true"]')) return;
    const r = raccourci(e, route());
    if (r) {
      e.preventDefault();
      if (r.sorte === 'aller') aller(r.route);
      else ouvrir_recherche();
      return;
    }
    const c = coquille && touche_coquille(e, e.target);
    if (c === 'liste') {
      e.preventDefault();
      coquille!.basculer_liste();
    } else if (c === 'fermer' && coquille!.fermer()) e.preventDefault();
  };
  document.addEventListener('keydown', touche);
  onCleanup(() => document.removeEventListener('keydown', touche));
}
