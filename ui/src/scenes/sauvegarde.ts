// Saving a text as it is written: a pause in typing sends it, one save at a time; what was typed
// during a save goes in the next one. A refused save leaves the text where it is and says why;
// the next change (or "Réessayer") tries again.
import { createSignal, type Accessor } from 'solid-js';

export type EtatSauvegarde = { genre: 'repos' | 'attente' | 'envoi' | 'garde' } | { genre: 'refus'; texte: string };

export interface Autosauvegarde {
  etat: Accessor<EtatSauvegarde>;
  changer: () => void;
  // Sends now what is waiting (leaving the screen, retrying).
  envoyer: () => Promise<void>;
}

export function autosauvegarde(o: {
  delai: number;
  garde: string; // the text the server holds
  lire: () => string;
  envoyer: (texte: string) => Promise<string | null>;
  gardee?: (texte: string) => void;
}): Autosauvegarde {
  const [etat, poser] = createSignal<EtatSauvegarde>({ genre: 'repos' });
  let garde = o.garde;
  let minuterie: ReturnType<typeof setTimeout> | undefined;
  let en_cours = false;
  let encore = false;

  const envoyer = async (): Promise<void> => {
    clearTimeout(minuterie);
    if (en_cours) {
      encore = true;
      return;
    }
    const texte = o.lire();
    if (texte === garde) {
      if (etat().genre === 'attente') poser({ genre: 'garde' });
      return;
    }
    en_cours = true;
    poser({ genre: 'envoi' });
    const refus = await o.envoyer(texte);
    en_cours = false;
    if (refus !== null) {
      encore = false;
      poser({ genre: 'refus', texte: refus });
      return;
    }
    garde = texte;
    o.gardee?.(texte);
    poser({ genre: 'garde' });
    if (encore || o.lire() !== texte) {
      encore = false;
      await envoyer();
    }
  };

  return {
    etat,
    changer: () => {
      clearTimeout(minuterie);
      if (!en_cours && etat().genre !== 'refus') poser({ genre: 'attente' });
      minuterie = setTimeout(() => void envoyer(), o.delai);
    },
    envoyer,
  };
}
