// The map as a file: an SVG written as text (every name escaped, secret notes only when asked)
// or a PNG drawn at the map's own size. Hidden layers stay hidden in both.
import type { CarteMonde, Point } from '../api/univers';
import { couleur_biome, couleur_zone, dessiner_carte, FORMES_TAMPONS, look_chemin, TAILLES_ETIQUETTE } from './dessin_carte';
import { calque_chemin, GLYPHES_SYMBOLES } from './vocabulaire';

export function echapper_xml(t: string): string {
  return t.replace(/[&<>"']/g, (c) => ({ '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&apos;' })[c]!);
}

const n = (x: number) => String(Math.round(x * 100) / 100);
const d = (points: Point[], fermer = false) => points.map(([x, y], i) => `${i ? 'L' : 'M'}${n(x)} ${n(y)}`).join('') + (fermer ? 'Z' : '');

export function svg_carte(c: CarteMonde, o: { avec_notes: boolean; fond?: string | null }): string {
  const cache = new Set(c.caches);
  const p: string[] = [];
  p.push(
    `<svg xmlns="http://www.w3.org/2000/svg" width="${n(c.largeur)}" height="${n(c.hauteur)}" viewBox="0 0 ${n(c.largeur)} ${n(c.hauteur)}">`,
  );
  p.push(`<rect width="100%" height="100%" fill="#f4ecd8"/>`);
  if (o.fond) p.push(`<image href="${echapper_xml(o.fond)}" width="${n(c.largeur)}" height="${n(c.hauteur)}"/>`);
  if (!cache.has('terrain'))
    for (const t of c.terrains)
      p.push(
        `<path d="${d(t.points.length === 1 ? [t.points[0], t.points[0]] : t.points)}" fill="none" stroke="${couleur_biome(t.biome)}" stroke-opacity="0.45" stroke-width="${n(t.rayon * 2)}" stroke-linecap="round" stroke-linejoin="round"/>`,
      );
  if (!cache.has('regions'))
    for (const z of c.zones)
      p.push(
        `<path d="${d(z.points, true)}" fill="${couleur_zone(z.couleur)}" fill-opacity="0.25" stroke="${couleur_zone(z.couleur)}" stroke-width="2"><title>${echapper_xml(z.nom)}</title></path>`,
      );
  if (!cache.has('decor'))
    for (const t of c.tampons)
      p.push(
        `<path transform="translate(${n(t.x)} ${n(t.y)}) scale(${n(t.taille)})" d="${FORMES_TAMPONS[t.genre] ?? FORMES_TAMPONS.montagne}" fill="#ffffff" fill-opacity="0.35" stroke="#3b2a1a" stroke-width="${n(1.5 / t.taille)}"/>`,
      );
  for (const ch of c.chemins) {
    if (cache.has(calque_chemin(ch.genre))) continue;
    const l = look_chemin(ch.genre);
    const tirets = l.tirets.length ? ` stroke-dasharray="${l.tirets.join(' ')}"` : '';
    p.push(`<path d="${d(ch.points)}" fill="none" stroke="${l.couleur}" stroke-width="${l.largeur}"${tirets} stroke-linecap="round"/>`);
  }
  if (!cache.has('encre'))
    for (const t of c.traits)
      if (t.length > 1) p.push(`<path d="${d(t)}" fill="none" stroke="#1c1410" stroke-width="2" stroke-linecap="round"/>`);
  if (!cache.has('brouillard')) for (const b of c.brouillard) p.push(`<path d="${d(b, true)}" fill="#c8cdd7" fill-opacity="0.82"/>`);
  if (!cache.has('reperes'))
    for (const r of c.reperes) {
      p.push(`<circle cx="${n(r.x)}" cy="${n(r.y)}" r="9" fill="#fffaf0" stroke="#3b2a1a" stroke-width="1.5"/>`);
      p.push(
        `<text x="${n(r.x)}" y="${n(r.y + 4)}" font-size="12" text-anchor="middle">${echapper_xml(GLYPHES_SYMBOLES[r.symbole] ?? '★')}</text>`,
      );
      if (r.nom)
        p.push(
          `<text x="${n(r.x)}" y="${n(r.y + 22)}" font-size="12" font-family="sans-serif" text-anchor="middle">${echapper_xml(r.nom)}</text>`,
        );
    }
  if (!cache.has('etiquettes'))
    for (const e of c.etiquettes)
      p.push(
        `<text transform="translate(${n(e.x)} ${n(e.y)}) rotate(${n(e.angle)})" font-size="${TAILLES_ETIQUETTE[e.taille] ?? 20}" font-style="italic" font-family="serif" text-anchor="middle" dominant-baseline="middle">${echapper_xml(e.texte)}</text>`,
      );
  if (o.avec_notes && !cache.has('notes'))
    for (const x of c.notes)
      p.push(
        `<g><rect x="${n(x.x - 8)}" y="${n(x.y - 8)}" width="16" height="16" fill="#f2c744"/><text x="${n(x.x + 12)}" y="${n(x.y + 4)}" font-size="12" font-family="sans-serif">${echapper_xml(x.texte)}</text></g>`,
      );
  p.push('</svg>');
  return p.join('\n');
}

// The PNG at the map's size (capped at 8,192 px a side), the picture under the drawing.
export async function png_carte(c: CarteMonde, o: { avec_notes: boolean; fond: HTMLImageElement | null }): Promise<Blob> {
  const k = Math.min(1, 8192 / Math.max(c.largeur, c.hauteur));
  const toile = document.createElement('canvas');
  toile.width = Math.max(1, Math.round(c.largeur * k));
  toile.height = Math.max(1, Math.round(c.hauteur * k));
  const ctx = toile.getContext('2d');
  if (!ctx) throw new Error('pas de contexte 2D');
  ctx.scale(k, k);
  ctx.fillStyle = '#f4ecd8';
  ctx.fillRect(0, 0, c.largeur, c.hauteur);
  if (o.fond) ctx.drawImage(o.fond, 0, 0, c.largeur, c.hauteur);
  dessiner_carte(ctx, c, { pixel: 1, avec_notes: o.avec_notes });
  if (o.avec_notes && !c.caches.includes('notes')) {
    ctx.font = '12px sans-serif';
    ctx.textAlign = 'left';
    ctx.fillStyle = '#1c1410';
    for (const x of c.notes) ctx.fillText(x.texte, x.x + 12, x.y);
  }
  return new Promise((ok, ko) => toile.toBlob((b) => (b ? ok(b) : ko(new Error('toBlob'))), 'image/png'));
}
