// Words as the server counts them, so that the count shown while writing is the one it will store:
// maximal runs of letters, digits and the joiners ' ’ - holding at least one letter or digit.
// "l'homme" and "porte-monnaie" are one word, a lone "-" is none, "12 000" is two.
// A word: letters and digits, possibly joined by runs of joiners to more letters and digits.
const MOT = /[\p{Alphabetic}\p{Nd}\p{Nl}\p{No}]+(?:['\u2019-]+[\p{Alphabetic}\p{Nd}\p{Nl}\p{No}]+)*/gu;

// One regular-expression pass: a long scene is counted without a loop over its characters.
export function compter_mots(texte: string): number {
  let mots = 0;
  MOT.lastIndex = 0;
  while (MOT.exec(texte) !== null) mots++;
  return mots;
}

export interface CompteMots {
  mots: number;
  objectif: number;
  // Share of the goal, capped at 100; no goal counts as nothing to reach.
  pourcent: number;
  atteint: boolean;
}

export function compte_mots(mots: number, objectif: number): CompteMots {
  const o = Math.max(0, objectif);
  return {
    mots,
    objectif: o,
    pourcent: o === 0 ? 0 : Math.min(100, Math.floor((mots * 100) / o)),
    atteint: o > 0 && mots >= o,
  };
}

// Thousands grouped as the author's language writes them.
export const nombre = (n: number, langue: string) => new Intl.NumberFormat(langue).format(n);
