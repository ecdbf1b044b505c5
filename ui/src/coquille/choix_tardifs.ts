// A long list of choices (a long story's chapters, its cast) drawn only once its select is reached
// (focus or pointer): until then the select holds its chosen option alone, so that a screen with
// several such lists opens fast. A short list is drawn at once. Give `atteindre` to the select's
// focusin and pointerdown.
import { createMemo, createSignal } from 'solid-js';

// Past this many choices a list waits to be reached.
export const CHOIX_LONGS = 50;

export function choix_tardifs<T>(tous: () => readonly T[], choisi: (x: T) => boolean) {
  const [atteint, poser_atteint] = createSignal(false);
  const liste = createMemo(() => (atteint() || tous().length <= CHOIX_LONGS ? tous() : tous().filter(choisi)));
  return { liste, atteindre: () => poser_atteint(true) };
}
