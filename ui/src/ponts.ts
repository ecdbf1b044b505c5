// Window members shared with the plain scripts (drafts, dictation, generated music).
import { appliquer_reglage, ETAT_INITIAL, type EtatMusique, type Reglage } from '../scripts/musique_reglage';
import type { LangueInterface } from './langue';
import { textes_prefixe } from './traduction';

declare global {
  interface Window {
    zarnBrouillon?: (id: string) => string | null;
    zarnBrouillonDuChamp?: (el: Element) => string | null;
    zarnBrouillonRevenu?: (el: Element) => { sur: string | null } | null;
    zarnBrouillonOublier?: (id: string, ailleurs?: string) => void;
    zarnMusique?: {
      regler: (o: Reglage) => void;
      etat?: () => EtatMusique;
    };
    zarnDicteeTextes?: Record<string, string>;
  }
}

// The generated music comes in its own chunk the first time it is asked to play. Until then the
// bridge keeps the settings it is given and says that nothing plays; the music takes them over.
type Fen = Window & typeof globalThis;

export function attendre_musique(fen: Fen, charger: () => Promise<{ installer: (f: Fen) => void }>): void {
  let etat = ETAT_INITIAL;
  let demande = false;
  const attente = {
    regler: (o: Reglage) => {
      etat = appliquer_reglage(etat, o);
      if (!etat.actif || demande) return;
      demande = true;
      charger().then(
        (m) => {
          m.installer(fen);
          fen.zarnMusique?.regler(etat);
        },
        (e: unknown) => {
          demande = false;
          console.error(e);
        },
      );
    },
    etat: () => etat,
  };
  fen.zarnMusique = attente;
}

export function regler_musique(actif: boolean, piste: number, volume: number): void {
  try {
    window.zarnMusique?.regler({ actif, piste, volume: volume / 100 });
  } catch (e) {
    console.error(e);
  }
}

export function poser_textes_dictee(l: LangueInterface): void {
  window.zarnDicteeTextes = textes_prefixe('dictee', l);
}

export function annoncer_reponse_agent(texte: string): void {
  window.dispatchEvent(new CustomEvent('zarn-agent-reponse', { detail: texte }));
}

export function annoncer_cle_dictee(): void {
  window.dispatchEvent(new Event('zarn-dictee-cle'));
}

// Once the texts of the fields inside an element are saved, their drafts have served their
// purpose (the drafts script forgets them, as for a sent form).
export function oublier_brouillons(racine: Element | undefined): void {
  racine?.dispatchEvent(new Event('zarn-enregistre', { bubbles: true }));
}

// Whether the drafts hold exactly what the field shows now: a text past their limit, or one the
// browser's storage refused, is in none, and nothing may say otherwise.
export function brouillon_tient(champ: HTMLInputElement | HTMLTextAreaElement): boolean {
  try {
    return window.zarnBrouillonDuChamp?.(champ) === champ.value;
  } catch (e) {
    console.error(e);
    return false;
  }
}

// Whether the field's text is a draft just put back (the author has not typed since), with the
// stored text it was typed over as its field said then (`data-brouillon-sur`), null when unknown.
export function brouillon_revenu(champ: HTMLInputElement | HTMLTextAreaElement): { sur: string | null } | null {
  try {
    return window.zarnBrouillonRevenu?.(champ) ?? null;
  } catch (e) {
    console.error(e);
    return null;
  }
}

// After a text was saved, its draft has served its purpose, also when its field is not shown.
export function oublier_champ(id: string): void {
  try {
    window.zarnBrouillonOublier?.(id);
  } catch (e) {
    console.error(e);
  }
}
