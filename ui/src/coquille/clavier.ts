// Keyboard rules shared by every dialog and menu: a modal dialog keeps the focus inside it and
// closes on Escape, giving the focus back to where it was; an open menu closes on Escape or on a
// click outside it.
import { onCleanup } from 'solid-js';

const FOCALISABLES =
  'a[href], button:not([disabled]), input:not([disabled]):not([type="hidden"]), select:not([disabled]), textarea:not([disabled]), [tabindex]:not([tabindex="-1"])';

export function focalisables(racine: HTMLElement): HTMLElement[] {
  return [...racine.querySelectorAll<HTMLElement>(FOCALISABLES)].filter((e) => !e.hidden && e.getClientRects().length > 0);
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
    if (avant?.isConnected) avant.focus({ preventScroll: true });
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
