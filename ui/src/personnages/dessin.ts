// The network's view (zoom and pan) and what a pointer touches: plain geometry, apart from the
// canvas, so that it is tested without drawing.
import type { Disposition, Point } from './disposition';
import type { Vue } from './etat_local';

export const ECHELLE_MIN = 0.15;
export const ECHELLE_MAX = 3;

export const vers_ecran = (v: Vue, p: Point): Point => ({ x: p.x * v.echelle + v.tx, y: p.y * v.echelle + v.ty });
export const vers_monde = (v: Vue, p: Point): Point => ({ x: (p.x - v.tx) / v.echelle, y: (p.y - v.ty) / v.echelle });

// Zoom by a factor, the point under `autour` (screen) staying where it is.
export function zoomer(v: Vue, facteur: number, autour: Point): Vue {
  const echelle = Math.min(ECHELLE_MAX, Math.max(ECHELLE_MIN, v.echelle * facteur));
  const m = vers_monde(v, autour);
  return { echelle, tx: autour.x - m.x * echelle, ty: autour.y - m.y * echelle };
}

// The view that shows every node with a margin; a small network is shown a little larger than
// life, never more.
export function cadrer(d: Disposition, largeur: number, hauteur: number, marge = 24): Vue {
  const n = d.x.length;
  if (n === 0) return { echelle: 1, tx: largeur / 2, ty: hauteur / 2 };
  let x0 = Infinity;
  let y0 = Infinity;
  let x1 = -Infinity;
  let y1 = -Infinity;
  for (let i = 0; i < n; i++) {
    // Names are written under the nodes: keep room for them.
    x0 = Math.min(x0, d.x[i] - d.r[i] - 30);
    x1 = Math.max(x1, d.x[i] + d.r[i] + 30);
    y0 = Math.min(y0, d.y[i] - d.r[i]);
    y1 = Math.max(y1, d.y[i] + d.r[i] + 22);
  }
  const echelle = Math.min(1.5, Math.max(ECHELLE_MIN, Math.min((largeur - 2 * marge) / (x1 - x0), (hauteur - 2 * marge) / (y1 - y0))));
  return { echelle, tx: largeur / 2 - ((x0 + x1) / 2) * echelle, ty: hauteur / 2 - ((y0 + y1) / 2) * echelle };
}

// The view moved so that a node stands in the middle, at the same zoom.
export function centrer_sur(v: Vue, p: Point, largeur: number, hauteur: number): Vue {
  return { echelle: v.echelle, tx: largeur / 2 - p.x * v.echelle, ty: hauteur / 2 - p.y * v.echelle };
}

// The topmost node under a point of the world (the last drawn wins), or -1.
export function noeud_touche(d: Disposition, p: Point, tolerance = 0): number {
  for (let i = d.x.length - 1; i >= 0; i--) {
    const r = d.r[i] + tolerance;
    const dx = p.x - d.x[i];
    const dy = p.y - d.y[i];
    if (dx * dx + dy * dy <= r * r) return i;
  }
  return -1;
}

function distance_segment(p: Point, a: Point, b: Point): number {
  const dx = b.x - a.x;
  const dy = b.y - a.y;
  const l2 = dx * dx + dy * dy;
  const t = l2 === 0 ? 0 : Math.max(0, Math.min(1, ((p.x - a.x) * dx + (p.y - a.y) * dy) / l2));
  return Math.hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// The nearest drawn link within the tolerance (world units), or -1.
export function lien_touche(d: Disposition, liens: ReadonlyArray<{ a: number; b: number }>, p: Point, tolerance: number): number {
  let meilleur = -1;
  let plus_pres = tolerance;
  liens.forEach((l, k) => {
    const dist = distance_segment(p, { x: d.x[l.a], y: d.y[l.a] }, { x: d.x[l.b], y: d.y[l.b] });
    if (dist <= plus_pres) {
      plus_pres = dist;
      meilleur = k;
    }
  });
  return meilleur;
}

// The same layout with one node held at a point (or let go), for the pointer.
export function tenir(d: Disposition, i: number, p: Point | null): Disposition {
  const x = d.x.slice();
  const y = d.y.slice();
  const vx = d.vx.slice();
  const vy = d.vy.slice();
  const fixe = d.fixe.slice();
  if (p) {
    x[i] = p.x;
    y[i] = p.y;
    vx[i] = 0;
    vy[i] = 0;
  }
  fixe[i] = p ? 1 : 0;
  return { ...d, x, y, vx, vy, fixe, cible: p ? 0.3 : 0 };
}
