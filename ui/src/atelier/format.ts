// The words of the work's format: texts that speak of chapters and pages take them through the
// placeholders {chapitre}, {chapitres}, {planche} and {planches} ({chapitre_maj}... capitalised).
import type { Format } from '../api/atelier';

type T = (cle: string, valeurs?: Record<string, string | number>) => string;

const MOTS = ['chapitre', 'chapitres', 'planche', 'planches'] as const;
const majuscule = (s: string) => s.charAt(0).toLocaleUpperCase() + s.slice(1);

export function mots_format(format: Format, t: T): Record<string, string> {
  const r: Record<string, string> = {};
  for (const m of MOTS) {
    const mot = t(`at.f.${format}.${m}`);
    r[m] = mot;
    r[`${m}_maj`] = majuscule(mot);
  }
  return r;
}

// A translator that fills the format words in every text.
export const avec_format =
  (t: T, format: () => Format): T =>
  (cle, valeurs) =>
    t(cle, { ...mots_format(format(), t), ...valeurs });
