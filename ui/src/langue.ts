// Interface language: the stored choice, else the browser's preferences, else English.
import { ecrire_cle, lire_cle, stockage_local } from './reglages/locaux';

export const LANGUES = ['fr', 'en', 'es', 'pt', 'de', 'it'] as const;
export type LangueInterface = (typeof LANGUES)[number];

// At least two bytes; the first two, ASCII lower-cased, must name one of the six languages.
export function langue_depuis(texte: string | null | undefined): LangueInterface | null {
  if (!texte || texte.length < 2) return null;
  const code = texte.slice(0, 2).replace(/[A-Z]/g, (c) => c.toLowerCase());
  return (LANGUES as readonly string[]).includes(code) ? (code as LangueInterface) : null;
}

export interface Navigateur {
  languages?: readonly string[];
  language?: string;
}

export function detecter_langue(stockage: Pick<Storage, 'getItem'> | null | undefined, nav: Navigateur | undefined): LangueInterface {
  const stockee = lire_cle(stockage, 'zarn-langue');
  if (stockee) {
    const l = langue_depuis(stockee);
    if (l) return l;
  }
  for (const entree of nav?.languages ?? []) {
    const l = langue_depuis(entree);
    if (l) return l;
  }
  return langue_depuis(nav?.language) ?? 'en';
}

let courante: LangueInterface | null = null;
const abonnes = new Set<(l: LangueInterface) => void>();

// Determined once, on first use.
export function langue_courante(): LangueInterface {
  if (courante === null) {
    courante = detecter_langue(stockage_local(), globalThis.navigator);
    if (globalThis.document) document.documentElement.lang = courante;
  }
  return courante;
}

// The choice kept for the next page, before the page itself switches to it.
export function garder_choix_langue(l: LangueInterface): void {
  ecrire_cle(stockage_local(), 'zarn-langue', l);
}

export function choisir_langue(l: LangueInterface): void {
  garder_choix_langue(l);
  courante = l;
  if (globalThis.document) document.documentElement.lang = l;
  for (const f of abonnes) f(l);
}

export function sur_changement_langue(f: (l: LangueInterface) => void): () => void {
  abonnes.add(f);
  return () => abonnes.delete(f);
}

// For tests: forget the language determined so far.
export function oublier_langue(): void {
  courante = null;
}
