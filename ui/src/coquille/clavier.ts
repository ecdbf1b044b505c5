// Keyboard rules shared by every dialog and menu: a modal dialog keeps the focus inside it and
// closes on Escape, giving the focus back to where it was; an open menu closes on Escape or on a
// click outside it.
import { onCleanup } from 'solid-js';

const FOCALISABLES =
  'a[href], button:not([disabled]), input:not([disabled]):not([type="hidden"]), select:not([disabled]), textarea:not([disabled]), [tabindex]:not([tabindex="-1"])';

export function focalisables(racine: HTMLElement): HTMLElement[] {
  return [...racine.querySelectorAll<HTMLElement>(FOCALISABLES)].filter((e) => !e.hidden && e.getClientRects().length > 0);
}

// Where the focus goes when a dialog opens: the element marked `data-focus-initial`, else its
// first field, else the dialog itself (its title is then read, and Tab reaches its buttons).
export function premier_focus(dialogue: HTMLElement): HTMLElement {
  const marque = dialogue.querySelector<HTMLElement>('[data-focus-initial]');
  if (marque) return marque;
  const champ = focalisables(dialogue).find((e) => e.matches('input, select, textarea'));
  return champ ?? dialogue;
}

// Tab from the last element goes to the first, Shift+Tab from the first to the last.
export function garder_focus(dialogue: HTMLElement, fermer: () => void): void {
  const avant = document.activeElement instanceof HTMLElement ? document.activeElement : null;
  const touche = (e: KeyboardEvent) => {
    if (e.key === 'Escape') {
      e.preventDefault();
      e.stopPropagation();
      fermer();
      return;
    }
    if (e.key !== 'Tab') return;
    const liste = focalisables(dialogue);
    if (liste.length === 0) {
      e.preventDefault();
      dialogue.focus();
      return;
    }
    const premier = liste[0];
    const dernier = liste[liste.length - 1];
    const ici = document.activeElement;
    if (e.shiftKey && (ici === premier || !dialogue.contains(ici))) {
      e.preventDefault();
      dernier.focus();
    } else if (!e.shiftKey && (ici === dernier || !dialogue.contains(ici))) {
      e.preventDefault();
      premier.focus();
    }
  };
  // A click elsewhere on the page must not leave the focus behind the dialog either.
  const entree = (e: FocusEvent) => {
    if (e.target instanceof Node && !dialogue.contains(e.target)) (focalisables(dialogue)[0] ?? dialogue).focus();
  };
  document.addEventListener('keydown', touche, true);
  document.addEventListener('focusin', entree);
  onCleanup(() => {
    document.removeEventListener('keydown', touche, true);
    document.removeEventListener('focusin', entree);
    // An opener that went away with what the dialog did (a removed item) leaves the focus on
    // the screen rather than on the page's body.
    if (avant?.isConnected) avant.focus({ preventScroll: true });
    else document.getElementById('ecran')?.focus({ preventScroll: true });
  });
}

// `zone` holds the menu and the button that opens it; Escape gives the focus back to that button.
export function fermer_menu_au_dehors(
  zone: () => HTMLElement | undefined,
  bouton: () => HTMLElement | undefined,
  fermer: () => void,
): void {
  const clic = (e: PointerEvent) => {
    const z = zone();
    if (z && e.target instanceof Node && !z.contains(e.target)) fermer();
  };
  const touche = (e: KeyboardEvent) => {
    if (e.key !== 'Escape') return;
    e.preventDefault();
    fermer();
    bouton()?.focus();
  };
  document.addEventListener('pointerdown', clic, true);
  document.addEventListener('keydown', touche);
  onCleanup(() => {
    document.removeEventListener('pointerdown', clic, true);
    document.removeEventListener('keydown', touche);
  });
}
