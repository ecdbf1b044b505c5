// Dates of ideas and sessions in the author's language, as the dashboard writes a session's day.
import { jour_lisible } from '../bord/jour';
import type { LangueInterface } from '../langue';

// An idea's creation instant (UTC, "AAAA-MM-JJTHH:MM:SSZ") read on the author's local day; any
// other text goes through unchanged.
export function jour_idee(cree_le: string, langue: LangueInterface): string {
  if (!/^\d{4}-\d{2}-\d{2}T\d{2}:\d{2}:\d{2}Z$/.test(cree_le)) return jour_lisible(cree_le, langue);
  const d = new Date(cree_le);
  if (Number.isNaN(d.getTime())) return cree_le;
  const deux = (x: number) => String(x).padStart(2, '0');
  return jour_lisible(`${d.getFullYear()}-${deux(d.getMonth() + 1)}-${deux(d.getDate())}`, langue);
}

export { jour_lisible };
