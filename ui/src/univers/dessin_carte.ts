// Drawing the map document on a 2D canvas in map units (the caller sets the view's transform).
// The same table of looks serves the SVG export, so a file looks like the screen.
import { COULEURS_BIOMES } from '../../../rendu/styles';
import type { CarteMonde, Point } from '../api/univers';
import { calque_chemin, COULEURS_FICHE, GLYPHES_SYMBOLES } from './vocabulaire';

export const LOOK_CHEMINS: Record<string, { couleur: string; largeur: number; tirets: number[] }> = {
  route: { couleur: '#7a4b22', largeur: 3, tirets: [] },
  sentier: { couleur: '#8a6a3a', largeur: 2, tirets: [6, 5] },
  maritime: { couleur: '#2c5f9e', largeur: 2, tirets: [2, 6] },
  secret: { couleur: '#7a2f7a', largeur: 2, tirets: [1, 5] },
  riviere: { couleur: '#3a7fc4', largeur: 4, tirets: [] },
  frontiere: { couleur: '#a8322a', largeur: 2.5, tirets: [10, 4, 2, 4] },
  voyage: { couleur: '#c0392b', largeur: 2, tirets: [8, 6] },
};
export const look_chemin = (g: string) => LOOK_CHEMINS[g] ?? LOOK_CHEMINS.route;
export const couleur_zone = (i: number) => COULEURS_FICHE[i & 7];
export const couleur_biome = (b: string) => {
  const c = COULEURS_BIOMES[b];
  return c ? `rgb(${c[0]},${c[1]},${c[2]})` : 'transparent';
};
export const TAILLES_ETIQUETTE = [0, 14, 20, 30];

// Each stamp as a small path in a unit box centred on 0 (from -0.5 to 0.5).
export const FORMES_TAMPONS: Record<string, string> = {
  montagne: 'M-0.5 0.4 L0 -0.45 L0.5 0.4 Z M-0.12 -0.23 L0 -0.1 L0.12 -0.23',
  colline: 'M-0.5 0.3 Q0 -0.5 0.5 0.3',
  arbre: 'M0 0.5 L0 0.05 M-0.3 -0.1 A0.3 0.3 0 1 1 0.3 -0.1 A0.3 0.3 0 1 1 -0.3 -0.1 Z',
  sapin: 'M0 0.5 L0 0.3 M-0.35 0.3 L0 -0.5 L0.35 0.3 Z',
  rocher: 'M-0.45 0.3 L-0.3 -0.15 L0.05 -0.35 L0.4 -0.05 L0.45 0.3 Z',
  dune: 'M-0.5 0.25 Q-0.1 -0.3 0.5 0.25 M-0.2 0.25 Q0.1 -0.05 0.35 0.25',
  roseau: 'M-0.2 0.5 L-0.25 -0.4 M0 0.5 L0 -0.5 M0.2 0.5 L0.28 -0.35',
  vague: 'M-0.5 0 Q-0.25 -0.3 0 0 Q0.25 0.3 0.5 0',
};
const CHEMINS_TAMPONS = new Map<string, Path2D>();
function forme_tampon(g: string): Path2D {
  let p = CHEMINS_TAMPONS.get(g);
  if (!p) {
    p = new Path2D(FORMES_TAMPONS[g] ?? FORMES_TAMPONS.montagne);
    CHEMINS_TAMPONS.set(g, p);
  }
  return p;
}

export interface OptionsDessin {
  // Map units per screen pixel: lines and glyphs keep their screen size at any zoom.
  pixel: number;
  avec_notes: boolean;
  // The current period: elements outside it are drawn faint (none: all shown plainly).
  annee?: number | null;
  // The part of the map on screen: what lies wholly outside it is skipped.
  visible?: Cadre;
}

export interface Cadre {
  x0: number;
  y0: number;
  x1: number;
  y1: number;
}

function cadre_de(points: Point[], marge: number): Cadre {
  let x0 = Infinity;
  let y0 = Infinity;
  let x1 = -Infinity;
  let y1 = -Infinity;
  for (const [x, y] of points) {
    x0 = Math.min(x0, x);
    y0 = Math.min(y0, y);
    x1 = Math.max(x1, x);
    y1 = Math.max(y1, y);
  }
  return { x0: x0 - marge, y0: y0 - marge, x1: x1 + marge, y1: y1 + marge };
}
// A segment cut to a box (Liang-Barsky), or nothing when it stays outside.
export function couper_segment(a: Point, b: Point, k: Cadre): [Point, Point] | null {
  let t0 = 0;
  let t1 = 1;
  const dx = b[0] - a[0];
  const dy = b[1] - a[1];
  for (const [p, q] of [
    [-dx, a[0] - k.x0],
    [dx, k.x1 - a[0]],
    [-dy, a[1] - k.y0],
    [dy, k.y1 - a[1]],
  ]) {
    if (p === 0) {
      if (q < 0) return null;
    } else {
      const r = q / p;
      if (p < 0) t0 = Math.max(t0, r);
      else t1 = Math.min(t1, r);
      if (t0 > t1) return null;
    }
  }
  return [
    [a[0] + t0 * dx, a[1] + t0 * dy],
    [a[0] + t1 * dx, a[1] + t1 * dy],
  ];
}

// A line traced only where it crosses the box: dashes are then made for the visible part alone.
function tracer_dans(ctx: CanvasRenderingContext2D, points: Point[], k: Cadre): void {
  ctx.beginPath();
  let dernier: Point | null = null;
  for (let i = 1; i < points.length; i++) {
    const s = couper_segment(points[i - 1], points[i], k);
    if (!s) {
      dernier = null;
      continue;
    }
    if (!dernier || dernier[0] !== s[0][0] || dernier[1] !== s[0][1]) ctx.moveTo(s[0][0], s[0][1]);
    ctx.lineTo(s[1][0], s[1][1]);
    dernier = s[1];
  }
}

const se_croisent = (a: Cadre, b: Cadre) => a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1;

function tracer(ctx: CanvasRenderingContext2D, points: Point[], fermer = false): void {
  ctx.beginPath();
  points.forEach(([x, y], i) => (i === 0 ? ctx.moveTo(x, y) : ctx.lineTo(x, y)));
  if (fermer) ctx.closePath();
}

const dans_periode = (p: { de: number | null; a: number | null }, annee: number | null | undefined) =>
  annee === null || annee === undefined || ((p.de === null || p.de <= annee) && (p.a === null || p.a >= annee));

export function dessiner_carte(ctx: CanvasRenderingContext2D, c: CarteMonde, o: OptionsDessin): void {
  const cache = new Set(c.caches);
  const px = o.pixel;
  const v = o.visible;
  // Lines and areas by their box, points by a margin wide enough for their glyph and name.
  const voit_ligne = (points: Point[], marge = 0) => !v || se_croisent(v, cadre_de(points, marge));
  const voit_point = (x: number, y: number, marge: number) =>
    !v || (x >= v.x0 - marge && x <= v.x1 + marge && y >= v.y0 - marge && y <= v.y1 + marge);
  const alpha = (p: { de: number | null; a: number | null }) => (ctx.globalAlpha = dans_periode(p, o.annee) ? 1 : 0.25);
  ctx.lineJoin = 'round';
  ctx.lineCap = 'round';

  if (!cache.has('terrain')) {
    ctx.globalAlpha = 0.45;
    for (const t of c.terrains) {
      if (!voit_ligne(t.points, t.rayon)) continue;
      ctx.strokeStyle = couleur_biome(t.biome);
      ctx.lineWidth = t.rayon * 2;
      tracer(ctx, t.points.length === 1 ? [t.points[0], t.points[0]] : t.points);
      ctx.stroke();
    }
    ctx.globalAlpha = 1;
  }
  if (!cache.has('regions')) {
    for (const z of c.zones) {
      if (!voit_ligne(z.points)) continue;
      alpha(z.periode);
      tracer(ctx, z.points, true);
      ctx.fillStyle = couleur_zone(z.couleur) + '40';
      ctx.fill();
      ctx.strokeStyle = couleur_zone(z.couleur);
      ctx.lineWidth = 2 * px;
      ctx.stroke();
    }
    ctx.globalAlpha = 1;
  }
  if (!cache.has('decor')) {
    ctx.strokeStyle = '#3b2a1a';
    ctx.fillStyle = 'rgba(255,255,255,0.35)';
    for (const t of c.tampons) {
      if (!voit_point(t.x, t.y, t.taille)) continue;
      ctx.save();
      ctx.translate(t.x, t.y);
      ctx.scale(t.taille, t.taille);
      ctx.lineWidth = (1.5 * px) / t.taille;
      const f = forme_tampon(t.genre);
      ctx.fill(f);
      ctx.stroke(f);
      ctx.restore();
    }
  }
  for (const ch of c.chemins) {
    if (cache.has(calque_chemin(ch.genre)) || !voit_ligne(ch.points, 8 * px)) continue;
    const l = look_chemin(ch.genre);
    alpha(ch.periode);
    ctx.strokeStyle = l.couleur;
    ctx.lineWidth = l.largeur * px;
    ctx.setLineDash(l.tirets.map((d) => d * px));
    if (v && l.tirets.length) {
      const m = 8 * px;
      tracer_dans(ctx, ch.points, { x0: v.x0 - m, y0: v.y0 - m, x1: v.x1 + m, y1: v.y1 + m });
    } else tracer(ctx, ch.points);
    ctx.stroke();
  }
  ctx.setLineDash([]);
  ctx.globalAlpha = 1;
  if (!cache.has('encre')) {
    ctx.strokeStyle = '#1c1410';
    ctx.lineWidth = 2 * px;
    for (const t of c.traits) {
      if (t.length < 2 || !voit_ligne(t, 4 * px)) continue;
      tracer(ctx, t);
      ctx.stroke();
    }
  }
  if (!cache.has('brouillard')) {
    ctx.fillStyle = 'rgba(200,205,215,0.82)';
    for (const b of c.brouillard) {
      if (!voit_ligne(b)) continue;
      tracer(ctx, b, true);
      ctx.fill();
    }
  }
  ctx.textAlign = 'center';
  ctx.textBaseline = 'middle';
  if (!cache.has('reperes')) {
    const r = 9 * px;
    ctx.font = `${12 * px}px sans-serif`;
    const reperes = c.reperes.filter((p) => voit_point(p.x, p.y, 80 * px));
    for (const p of reperes) {
      alpha(p.periode);
      ctx.beginPath();
      ctx.arc(p.x, p.y, r, 0, Math.PI * 2);
      ctx.fillStyle = '#fffaf0';
      ctx.fill();
      ctx.strokeStyle = '#3b2a1a';
      ctx.lineWidth = 1.5 * px;
      ctx.stroke();
      ctx.fillStyle = '#3b2a1a';
      ctx.fillText(GLYPHES_SYMBOLES[p.symbole] ?? '★', p.x, p.y + px);
    }
    // Names only once they have room.
    if (px < 1.5 || reperes.length < 200) {
      ctx.font = `${12 * px}px sans-serif`;
      ctx.lineWidth = 3 * px;
      ctx.strokeStyle = 'rgba(255,250,240,0.9)';
      ctx.fillStyle = '#1c1410';
      for (const p of reperes) {
        if (!p.nom) continue;
        alpha(p.periode);
        ctx.strokeText(p.nom, p.x, p.y + r + 9 * px);
        ctx.fillText(p.nom, p.x, p.y + r + 9 * px);
      }
    }
    ctx.globalAlpha = 1;
  }
  if (!cache.has('etiquettes')) {
    ctx.fillStyle = '#1c1410';
    for (const e of c.etiquettes) {
      if (!voit_point(e.x, e.y, 300)) continue;
      alpha(e.periode);
      ctx.save();
      ctx.translate(e.x, e.y);
      ctx.rotate((e.angle * Math.PI) / 180);
      // A label belongs to the map and grows with it, but never reads smaller than 13 screen
      // pixels: on a large map seen whole, its size in map units alone came out at a few pixels.
      ctx.font = `italic ${Math.max(TAILLES_ETIQUETTE[e.taille] ?? 20, 13 * px)}px serif`;
      ctx.fillText(e.texte, 0, 0);
      ctx.restore();
    }
    ctx.globalAlpha = 1;
  }
  if (o.avec_notes && !cache.has('notes')) {
    ctx.font = `${14 * px}px sans-serif`;
    for (const n of c.notes) {
      ctx.fillStyle = '#f2c744';
      ctx.fillRect(n.x - 8 * px, n.y - 8 * px, 16 * px, 16 * px);
      ctx.fillStyle = '#3b2a1a';
      ctx.fillText('✎', n.x, n.y);
    }
  }
  if (c.echelle) {
    const { a, b } = c.echelle;
    ctx.strokeStyle = '#1c1410';
    ctx.lineWidth = 2 * px;
    ctx.setLineDash([4 * px, 3 * px]);
    tracer(ctx, [a, b]);
    ctx.stroke();
    ctx.setLineDash([]);
  }
}
