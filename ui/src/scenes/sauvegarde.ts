// Saving a text as it is written: a pause in typing sends it, one save at a time; what was typed
// during a save goes in the next one. A refused save leaves the text where it is and says why;
// the next change (or "Réessayer") tries again. When the stored text changed elsewhere, or the
// text on screen is a draft typed over another stored text, nothing more is sent until the
// author has chosen what to keep (`reprendre`).
import { createSignal, type Accessor } from 'solid-js';

export type EtatSauvegarde = { genre: 'repos' | 'attente' | 'envoi' | 'garde' | 'conflit' } | { genre: 'refus'; texte: string };

// What a send answers when the stored text is no longer the one this screen writes over.
export const CONFLIT = Symbol('conflit');

export interface Autosauvegarde {
  etat: Accessor<EtatSauvegarde>;
  changer: () => void;
  // Sends now what is waiting (leaving the screen, retrying).
  envoyer: () => Promise<void>;
  // The text on screen was not typed over the stored one: a conflict found without a send.
  attendre_choix: () => void;
  // After a conflict: the text now stored, and what is on screen sent over it when it differs.
  reprendre: (stocke: string) => Promise<void>;
}

export function autosauvegarde(o: {
  delai: number;
  garde: string; // the text the server holds
  lire: () => string;
  // null once saved, else the refusal's sentence or CONFLIT.
  envoyer: (texte: string) => Promise<string | null | typeof CONFLIT>;
  gardee?: (texte: string) => void;
}): Autosauvegarde {
  const [etat, poser] = createSignal<EtatSauvegarde>({ genre: 'repos' });
  let garde = o.garde;
  let minuterie: ReturnType<typeof setTimeout> | undefined;
  let en_cours = false;
  let encore = false;

  const envoyer = async (): Promise<void> => {
    clearTimeout(minuterie);
    if (etat().genre === 'conflit') return;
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
      poser(refus === CONFLIT ? { genre: 'conflit' } : { genre: 'refus', texte: refus });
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
      if (etat().genre === 'conflit') return;
      if (!en_cours && etat().genre !== 'refus') poser({ genre: 'attente' });
      minuterie = setTimeout(() => void envoyer(), o.delai);
    },
    envoyer,
    attendre_choix: () => {
      clearTimeout(minuterie);
      encore = false;
      poser({ genre: 'conflit' });
    },
    reprendre: (stocke) => {
      garde = stocke;
      poser({ genre: 'attente' });
      return envoyer();
    },
  };
}
