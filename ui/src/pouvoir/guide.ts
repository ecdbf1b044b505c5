// The guided path of one system: one question per field of the system sheet, in the order an
// author thinks them through. A question is answered once its field holds something.
import { ACCES, type Acces, type Systeme } from '../api/pouvoir';
import { ecrire_cle, lire_cle, stockage_local, type Stockage } from '../reglages/locaux';
import type { Id } from '../routes';

type StockageEcrit = Pick<Storage, 'setItem' | 'removeItem'>;

export type ChampTexte = 'source' | 'canal' | 'effet' | 'cout' | 'limites' | 'contre' | 'progression' | 'impact' | 'resume';

export type Question = { cle: 'acces'; choix: readonly Acces[] } | { cle: ChampTexte };

export const QUESTIONS: readonly Question[] = [
  { cle: 'source' },
  { cle: 'acces', choix: ACCES },
  { cle: 'canal' },
  { cle: 'effet' },
  { cle: 'cout' },
  { cle: 'limites' },
  { cle: 'contre' },
  { cle: 'progression' },
  { cle: 'impact' },
  { cle: 'resume' },
];

// The four questions of the overall vision.
export const ETAPES_VISION = ['relation', 'role', 'ton', 'theme'] as const;

export function repondue(s: Systeme, q: Question): boolean {
  return q.cle === 'acces' ? s.acces.length > 0 : s[q.cle].trim() !== '';
}

export const progression = (s: Systeme) => QUESTIONS.filter((q) => repondue(s, q)).length;

// The first question not answered yet, or the first one when all are.
export function premiere_ouverte(s: Systeme): number {
  const i = QUESTIONS.findIndex((q) => !repondue(s, q));
  return i < 0 ? 0 : i;
}

// An idea picked into a text answer goes on a line of its own, once.
export function ajouter_idee(texte: string, idee: string): string {
  const lignes = texte.split('\n').map((l) => l.trim());
  if (lignes.includes(idee)) return texte;
  return texte.trim() === '' ? idee : `${texte.replace(/\s+$/, '')}\n${idee}`;
}

// A choice of several toggled, kept in the order of the list of choices.
export function basculer_acces(acces: readonly Acces[], a: Acces): Acces[] {
  const s = new Set(acces);
  if (s.has(a)) s.delete(a);
  else s.add(a);
  return ACCES.filter((x) => s.has(x));
}

// The ticks of a system's path not yet held by the server: a box has no draft of the drafts
// script, so the path keeps them on this device from the tick until their save is answered. A
// reload or a refused save during that time finds them again.
const cle_coches = (m: Id, systeme: Id) => `zarn-guide-acces:${m}:${systeme}`;

export function lire_coches(m: Id, systeme: Id, s: Stockage | null = stockage_local()): Acces[] | null {
  const brut = lire_cle(s, cle_coches(m, systeme));
  if (brut === null) return null;
  try {
    const v: unknown = JSON.parse(brut);
    return Array.isArray(v) ? ACCES.filter((a) => v.includes(a)) : null;
  } catch {
    return null;
  }
}

export function garder_coches(m: Id, systeme: Id, acces: readonly Acces[] | null, s: StockageEcrit | null = stockage_local()): void {
  ecrire_cle(s, cle_coches(m, systeme), acces === null ? null : JSON.stringify(acces));
}

export const memes_coches = (a: readonly Acces[], b: readonly Acces[]) => a.length === b.length && a.every((x, i) => x === b[i]);
