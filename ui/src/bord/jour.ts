// A session's day (AAAA-MM-JJ) as the author reads it: the day and the month's name, without the
// year ("1er mars", "7 mars" in French). A text that is no such day is shown as it is.
import type { LangueInterface } from '../langue';

export function jour_lisible(jour: string, langue: LangueInterface): string {
  const p = /^(\d{4})-(\d{2})-(\d{2})$/.exec(jour);
  if (!p) return jour;
  const [a, mo, j] = [Number(p[1]), Number(p[2]), Number(p[3])];
  const date = new Date(Date.UTC(a, mo - 1, j));
  if (date.getUTCMonth() !== mo - 1 || date.getUTCDate() !== j) return jour;
  const texte = new Intl.DateTimeFormat(langue, { day: 'numeric', month: 'long', timeZone: 'UTC' }).format(date);
  return langue === 'fr' && j === 1 ? texte.replace(/^1(?!\d)/, '1er') : texte;
}
