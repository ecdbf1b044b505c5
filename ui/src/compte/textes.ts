// Dates and sizes of the account and Drive sections, in the author's language, and the sentence
// of an error code.
import { traduire_si } from '../traduction';
import type { LangueInterface } from '../langue';

// A time in ms since 1970 as the author reads it ("4 mars 2026 à 09:05").
export function date_ms(ms: number, langue: string): string {
  return new Intl.DateTimeFormat(langue, { dateStyle: 'long', timeStyle: 'short' }).format(new Date(ms));
}

// A day only ("4 mars 2026"), for the devices and the copies.
export function jour_ms(ms: number, langue: string): string {
  return new Intl.DateTimeFormat(langue, { dateStyle: 'long' }).format(new Date(ms));
}

// Bytes in the largest unit that keeps at least 1, with one decimal below 10.
export function taille_lisible(octets: number, langue: string): string {
  const unites = ['byte', 'kilobyte', 'megabyte', 'gigabyte', 'terabyte'];
  let n = Math.max(0, octets);
  let i = 0;
  while (n >= 1024 && i < unites.length - 1) {
    n /= 1024;
    i++;
  }
  const chiffres = i > 0 && n < 10 ? 1 : 0;
  return new Intl.NumberFormat(langue, { style: 'unit', unit: unites[i], unitDisplay: 'short', maximumFractionDigits: chiffres }).format(n);
}

// The sentence of a code of the account ("compte") or Drive ("google") state; a database's code
// ("base_occupee") reads as every reply of the server says it; a code this build does not know
// still says which it is.
export function message_code(
  famille: 'compte' | 'google',
  code: string,
  t: (c: string, v?: Record<string, string>) => string,
  l: LangueInterface,
): string {
  return traduire_si(`${famille}.erreur.${code}`, l) ?? traduire_si(`erreur.${code}`, l) ?? t(`${famille}.erreur.autre`, { code });
}
