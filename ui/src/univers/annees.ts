// Years as the author types them: digits, with a leading minus for "before". Nothing else counts,
// so that "300 ap. J.-C." is refused on the page rather than sent cut short.

export type Annee = { ok: true; annee: number | null } | { ok: false };

// An empty text is no year (`null`), allowed where the year is optional.
export function lire_annee(texte: string): Annee {
  const t = texte.trim();
  if (t === '') return { ok: true, annee: null };
  if (!/^[-−]?\d{1,15}$/.test(t)) return { ok: false };
  const n = Number(t.replace('−', '-'));
  return { ok: true, annee: Object.is(n, -0) ? 0 : n };
}
