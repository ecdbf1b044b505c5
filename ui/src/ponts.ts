// Window members shared with the plain scripts (drafts, dictation, generated music).
import type { LangueInterface } from './langue';
import { textes_prefixe } from './traduction';

declare global {
  interface Window {
    zarnBrouillon?: (id: string) => string | null;
    zarnBrouillonOublier?: (id: string, ailleurs?: string) => void;
    zarnMusique?: {
      regler: (o: { actif: boolean; piste: number; volume: number }) => void;
      etat?: () => { actif: boolean; piste: number; volume: number; joue: boolean };
    };
    zarnDicteeTextes?: Record<string, string>;
  }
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

// After a text was saved, its draft has served its purpose, also when its field is not shown.
export function oublier_champ(id: string): void {
  try {
    window.zarnBrouillonOublier?.(id);
  } catch (e) {
    console.error(e);
  }
}
