// The questionnaire's choices, straight from the vocabulary the server's build exports. The
// French words are the tables' own; the other languages translate them in langues/profil/.
import vocabulaire from 'virtual:zarn-profil';
import type { Reponses } from '../api/profil_manga';

export type Champ = 'genre' | 'tons' | 'monde' | 'theme' | 'heros';

// Order of the questions on the new-project path.
export const QUESTIONS: Champ[] = ['genre', 'tons', 'monde', 'theme', 'heros'];
export const TONS_MAX: number = vocabulaire.tons_max;

export function cles(champ: Champ): string[] {
  return vocabulaire[champ].choix.map((c) => c.cle);
}

export const mot = (cle: string) => `profil.choix.${cle}.mot`;
export const ligne = (cle: string) => `profil.choix.${cle}.ligne`;

export function textes_francais(): Record<string, string> {
  const r: Record<string, string> = {};
  for (const champ of QUESTIONS) {
    for (const c of vocabulaire[champ].choix) {
      r[mot(c.cle)] = c.libelle;
      r[ligne(c.cle)] = c.accroche;
    }
  }
  return r;
}

export const REPONSES_VIDES: Reponses = { genre: null, tons: [], monde: null, theme: null, heros: null };

// Keeps only the answers the tables know, at most TONS_MAX distinct tones: a stored draft may be
// old or edited by hand.
export function reponses_sures(v: unknown): Reponses {
  const o = typeof v === 'object' && v !== null ? (v as Record<string, unknown>) : {};
  const un = (champ: Exclude<Champ, 'tons'>) =>
    typeof o[champ] === 'string' && cles(champ).includes(o[champ] as string) ? (o[champ] as string) : null;
  const tons = Array.isArray(o.tons) ? o.tons.filter((t): t is string => typeof t === 'string' && cles('tons').includes(t)) : [];
  return { genre: un('genre'), tons: [...new Set(tons)].slice(0, TONS_MAX), monde: un('monde'), theme: un('theme'), heros: un('heros') };
}

// Touching a tone adds it, or removes it when chosen; a tone beyond the maximum is not taken.
export function basculer_ton(tons: string[], ton: string): string[] {
  if (tons.includes(ton)) return tons.filter((t) => t !== ton);
  return tons.length >= TONS_MAX ? tons : [...tons, ton];
}
