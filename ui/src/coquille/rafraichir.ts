// The screen shown is built anew when something outside it (the agent, a command) changed what it
// reads: the shell keys the screen on this count as well as on its address.
import { createSignal } from 'solid-js';

const [version, poser] = createSignal(0);
export const version_ecran = version;

export function rafraichir_ecran(): void {
  poser((v) => v + 1);
}
