// The characters' mode colour on the page while one of their screens is shown. Two screens of
// the mode may overlap for a moment when one replaces the other: the attribute goes only when the
// last one leaves.
import { onCleanup, onMount } from 'solid-js';

let ouverts = 0;

export function mode_personnages(): void {
  onMount(() => {
    ouverts++;
    document.documentElement.setAttribute('data-mode', 'personnages');
  });
  onCleanup(() => {
    ouverts--;
    if (ouverts === 0 && document.documentElement.getAttribute('data-mode') === 'personnages')
      document.documentElement.removeAttribute('data-mode');
  });
}
