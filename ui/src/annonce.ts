// One short notice at a time for the whole page (a project created, a file opened, an error),
// read out by the status region of the shell.
import { createSignal } from 'solid-js';

export interface Annonce {
  texte: string;
  erreur: boolean;
}

const [annonce, poser] = createSignal<Annonce | null>(null);
export { annonce };

export function annoncer(texte: string, erreur = false): void {
  poser({ texte, erreur });
}

export function effacer_annonce(): void {
  poser(null);
}
