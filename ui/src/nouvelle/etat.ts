// State of the question path, and its draft in "zarn-nouvelle-brouillon" so that a closed window
// loses nothing.
import type { Reponses } from '../api/mangas';
import { REPONSES_VIDES, reponses_sures } from '../profil/choix';
import { AUTRES_CLES, ecrire_cle, lire_cle, stockage_local } from '../reglages/locaux';

export interface EtatParcours {
  page: number;
  reponses: Reponses;
  titre: string;
}

// Five questions, the title, then the cover (the cover only when creating).
export const PAGE_TITRE = 5;
export const PAGE_COUVERTURE = 6;

export const ETAT_VIDE: EtatParcours = { page: 0, reponses: REPONSES_VIDES, titre: '' };

type Stock = Pick<Storage, 'getItem' | 'setItem' | 'removeItem'> | null;

// A draft that does not read keeps what it can: the answers the tables know, a page in range.
export function lire_brouillon(s: Stock = stockage_local()): EtatParcours {
  const texte = lire_cle(s, AUTRES_CLES.nouvelle_brouillon);
  if (texte === null) return ETAT_VIDE;
  let v: unknown;
  try {
    v = JSON.parse(texte);
  } catch {
    return ETAT_VIDE;
  }
  const o = typeof v === 'object' && v !== null ? (v as Record<string, unknown>) : {};
  const page = typeof o.page === 'number' && Number.isInteger(o.page) && o.page >= 0 && o.page <= PAGE_COUVERTURE ? o.page : 0;
  return { page, reponses: reponses_sures(o.reponses), titre: typeof o.titre === 'string' ? o.titre : '' };
}

export function ecrire_brouillon(e: EtatParcours, s: Stock = stockage_local()): void {
  ecrire_cle(s, AUTRES_CLES.nouvelle_brouillon, JSON.stringify(e));
}

export function oublier_brouillon(s: Stock = stockage_local()): void {
  ecrire_cle(s, AUTRES_CLES.nouvelle_brouillon, null);
}

// Three title ideas from the chosen heart of the story, turning with "D'autres idées".
export function idees_titres(toutes: string, tour: number, nombre = 3): string[] {
  const liste = toutes
    .split('|')
    .map((s) => s.trim())
    .filter((s) => s !== '');
  if (liste.length === 0) return [];
  const r: string[] = [];
  for (let i = 0; i < Math.min(nombre, liste.length); i++) r.push(liste[(tour * nombre + i) % liste.length]);
  return r;
}
