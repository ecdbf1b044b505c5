// Whether the project search is open: the header's button and Ctrl+K open it, the dialog closes it.
import { createSignal } from 'solid-js';

const [recherche_ouverte, poser] = createSignal(false);
export { recherche_ouverte };

export const ouvrir_recherche = () => poser(true);
export const fermer_recherche = () => poser(false);
