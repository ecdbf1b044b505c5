// Which of the author's pictures the page may decode itself, and the server's drawing of the
// others: an SVG is never given to the page to draw (its cost has no bound the page could hold
// to), the server draws it in a process bounded in memory and time and answers a PNG.
import { client, requete, type Reponse } from './client';

// The raster kind of a picture's first bytes, as the server recognises them; null for anything else.
export function genre_raster(o: Uint8Array): 'image/png' | 'image/jpeg' | 'image/webp' | null {
  const est = (debut: number, octets: number[]) => octets.every((x, i) => o[debut + i] === x);
  if (est(0, [0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a])) return 'image/png';
  if (est(0, [0xff, 0xd8, 0xff])) return 'image/jpeg';
  if (o.length >= 13 && est(0, [0x52, 0x49, 0x46, 0x46]) && est(8, [0x57, 0x45, 0x42, 0x50])) return 'image/webp';
  return null;
}

// The side of the square an SVG is drawn in, by default.
export const COTE_RENDU_SVG = 256;

// The SVG drawn as a PNG of `cote` by `cote` pixels, the picture fitted inside.
export async function rendre_svg(svg: Blob, cote = COTE_RENDU_SVG, arret?: AbortSignal): Promise<Reponse<Blob>> {
  const r = await client.fichier('/api/rendus/svg' + requete({ cote }), arret, svg);
  return r.ok ? { ok: true, valeur: r.valeur.octets } : r;
}
