// The map tools' geometry in map units: what a touch lands on, when a region closes, what the
// eraser takes, and the limits the server keeps (points inside the frame, 2,000 per line).
import type { CarteMonde, Point } from '../api/univers';
import { calque_chemin } from './vocabulaire';

export const POINTS_MAX = 2000;

export const distance = (a: Point, b: Point) => Math.hypot(a[0] - b[0], a[1] - b[1]);

export function distance_segment(p: Point, a: Point, b: Point): number {
  const dx = b[0] - a[0];
  const dy = b[1] - a[1];
  const l2 = dx * dx + dy * dy;
  const t = l2 === 0 ? 0 : Math.max(0, Math.min(1, ((p[0] - a[0]) * dx + (p[1] - a[1]) * dy) / l2));
  return Math.hypot(p[0] - a[0] - t * dx, p[1] - a[1] - t * dy);
}

export function distance_ligne(p: Point, points: Point[]): number {
  if (points.length === 1) return distance(p, points[0]);
  let d = Infinity;
  for (let i = 1; i < points.length; i++) d = Math.min(d, distance_segment(p, points[i - 1], points[i]));
  return d;
}

// Even-odd rule, as the canvas fills it.
export function dans_polygone(p: Point, points: Point[]): boolean {
  let dedans = false;
  for (let i = 0, j = points.length - 1; i < points.length; j = i++) {
    const [xi, yi] = points[i];
    const [xj, yj] = points[j];
    if (yi > p[1] !== yj > p[1] && p[0] < ((xj - xi) * (p[1] - yi)) / (yj - yi) + xi) dedans = !dedans;
  }
  return dedans;
}

export const aire = (points: Point[]) =>
  Math.abs(points.reduce((s, p, i) => s + p[0] * points[(i + 1) % points.length][1] - points[(i + 1) % points.length][0] * p[1], 0)) / 2;

// A region being drawn closes when the new point touches its first one (three points at least).
export const ferme_la_region = (points: Point[], p: Point, tolerance: number) => points.length >= 3 && distance(points[0], p) <= tolerance;

export const borner = (p: Point, largeur: number, hauteur: number): Point => [
  Math.min(largeur, Math.max(0, p[0])),
  Math.min(hauteur, Math.max(0, p[1])),
];

// Douglas-Peucker, then an even thinning if the line is still over the server's limit.
export function simplifier(tous: Point[], tolerance: number): Point[] {
  // An even pass first, so that the line's own pass stays short on very long strokes.
  const pas_avant = Math.max(1, tous.length / (2 * POINTS_MAX));
  const points =
    pas_avant > 1
      ? Array.from({ length: 2 * POINTS_MAX }, (_, i) => tous[Math.floor(i * pas_avant)]).concat([tous[tous.length - 1]])
      : tous;
  if (points.length <= 2) return points;
  const garde = new Uint8Array(points.length);
  garde[0] = garde[points.length - 1] = 1;
  const pile: Array<[number, number]> = [[0, points.length - 1]];
  while (pile.length) {
    const [a, b] = pile.pop()!;
    let loin = -1;
    let d_max = tolerance;
    for (let i = a + 1; i < b; i++) {
      const d = distance_segment(points[i], points[a], points[b]);
      if (d > d_max) {
        d_max = d;
        loin = i;
      }
    }
    if (loin >= 0) {
      garde[loin] = 1;
      pile.push([a, loin], [loin, b]);
    }
  }
  const r = points.filter((_, i) => garde[i]);
  if (r.length <= POINTS_MAX) return r;
  const pas = r.length / POINTS_MAX;
  return Array.from({ length: POINTS_MAX }, (_, i) => r[Math.min(r.length - 1, Math.floor(i * pas))]);
}

export type SorteElement = 'repere' | 'zone' | 'chemin' | 'etiquette' | 'note' | 'brouillard' | 'trait' | 'tampon' | 'terrain';
export interface Selection {
  sorte: SorteElement;
  index: number;
}

// The layer each kind is drawn on; a hidden layer is never touched.
export function calque_de(c: CarteMonde, s: Selection): string {
  switch (s.sorte) {
    case 'repere':
      return 'reperes';
    case 'zone':
      return 'regions';
    case 'chemin':
      return calque_chemin(c.chemins[s.index]?.genre ?? '');
    case 'etiquette':
      return 'etiquettes';
    case 'note':
      return 'notes';
    case 'brouillard':
      return 'brouillard';
    case 'trait':
      return 'encre';
    case 'tampon':
      return 'decor';
    case 'terrain':
      return 'terrain';
  }
}

// What lies under a point, the smallest and topmost things first: notes, landmarks, labels,
// stamps, lines, then areas. `tolerance` is in map units (a finger's width at the current zoom).
export function toucher(c: CarteMonde, p: Point, tolerance: number, avec_notes = true): Selection | null {
  const visible = (s: Selection) => !c.caches.includes(calque_de(c, s)) && (avec_notes || s.sorte !== 'note');
  const premier = <T>(liste: T[], sorte: SorteElement, pres: (x: T) => boolean): Selection | null => {
    for (let i = liste.length - 1; i >= 0; i--) {
      const s = { sorte, index: i };
      if (pres(liste[i]) && visible(s)) return s;
    }
    return null;
  };
  return (
    premier(c.notes, 'note', (n) => distance(p, [n.x, n.y]) <= tolerance) ??
    premier(c.reperes, 'repere', (r) => distance(p, [r.x, r.y]) <= tolerance) ??
    premier(c.etiquettes, 'etiquette', (e) => distance(p, [e.x, e.y]) <= tolerance * 1.5) ??
    premier(c.tampons, 'tampon', (t) => distance(p, [t.x, t.y]) <= Math.max(tolerance, t.taille / 2)) ??
    premier(c.chemins, 'chemin', (x) => distance_ligne(p, x.points) <= tolerance) ??
    premier(c.traits, 'trait', (t) => t.length > 0 && distance_ligne(p, t) <= tolerance) ??
    premier(c.zones, 'zone', (z) => dans_polygone(p, z.points)) ??
    premier(c.brouillard, 'brouillard', (b) => dans_polygone(p, b)) ??
    premier(c.terrains, 'terrain', (t) => distance_ligne(p, t.points) <= Math.max(tolerance, t.rayon))
  );
}

const LISTES: Record<SorteElement, keyof CarteMonde> = {
  repere: 'reperes',
  zone: 'zones',
  chemin: 'chemins',
  etiquette: 'etiquettes',
  note: 'notes',
  brouillard: 'brouillard',
  trait: 'traits',
  tampon: 'tampons',
  terrain: 'terrains',
};

// A copy of the map without the element.
export function retirer(c: CarteMonde, s: Selection): CarteMonde {
  const cle = LISTES[s.sorte];
  const liste = c[cle] as unknown[];
  return { ...c, [cle]: liste.filter((_, i) => i !== s.index) };
}

// A copy of the map with the element changed.
export function changer<K extends SorteElement>(c: CarteMonde, s: Selection & { sorte: K }, f: (x: never) => unknown): CarteMonde {
  const cle = LISTES[s.sorte];
  const liste = c[cle] as unknown[];
  return { ...c, [cle]: liste.map((x, i) => (i === s.index ? f(x as never) : x)) };
}

export function element(c: CarteMonde, s: Selection): unknown {
  return (c[LISTES[s.sorte]] as unknown[])[s.index];
}

// How many of each kind the server takes.
export const LIMITES = { zones: 300, reperes: 800, chemins: 600, traits: 400, textes: 600, brouillard: 300, terrains: 400, tampons: 3000 };

// Whether the server takes the map's counts.
export const dans_les_limites = (c: CarteMonde) =>
  c.zones.length <= LIMITES.zones &&
  c.reperes.length <= LIMITES.reperes &&
  c.chemins.length <= LIMITES.chemins &&
  c.traits.length <= LIMITES.traits &&
  c.etiquettes.length + c.notes.length <= LIMITES.textes &&
  c.brouillard.length <= LIMITES.brouillard &&
  c.terrains.length <= LIMITES.terrains &&
  c.tampons.length <= LIMITES.tampons;
