// A throw into the idea box from the header's dialog, heard by the screen behind it: a screen
// that counts or shows the box takes it in without being built again.
import { createEffect, createSignal, on } from 'solid-js';
import type { Atelier } from '../api/atelier';
import type { Id } from '../routes';

// The last page a throw from the dialog answered, with its project.
const [jet, poser_jet] = createSignal<{ m: Id; atelier: Atelier } | null>(null);

export const annoncer_jet = (m: Id, atelier: Atelier) => poser_jet({ m, atelier });

// Runs `faire` after each throw of the dialog into the project `m`, with the page it answered.
export function apres_jet(m: () => Id, faire: (atelier: Atelier) => void): void {
  createEffect(
    on(
      jet,
      (j) => {
        if (j && j.m === m()) faire(j.atelier);
      },
      { defer: true },
    ),
  );
}
