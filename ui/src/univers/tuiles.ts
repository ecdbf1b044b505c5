// Which tiles of an SVG's drawing the map shows at a view, and where. The server draws a picture
// whole at COTE_APERCU (the map's view of the whole), and closer in, tiles of its drawing at the
// picture's size times a level's scale (serveur/plateforme/rendu_svg.hpp, tuile_rendu): the level taken
// is the first whose pixels are as fine as the screen's, device pixels counted, so that what the
// screen shows is sharp at every zoom, and what it holds is the tiles in view, a fifth finer at most.
import { COTE_APERCU, COTE_ENTIER_MAX, COTE_TUILE, echelle_niveau, NIVEAU_MAX, NIVEAU_MIN, NIVEAUX_PAR_OCTAVE } from '../api/univers';
import type { Vue } from './vue';

export interface Tuile {
  niveau: number;
  x: number;
  y: number;
}

export const cle_tuile = (t: Tuile) => `${t.niveau}/${t.x}/${t.y}`;

// The picture: its own size (its drawing's at level 0) and the map's box it is stretched to.
export interface ImageTuilee {
  largeur: number;
  hauteur: number;
  carte_l: number;
  carte_h: number;
}

// A place on the screen, in CSS pixels.
export interface Place {
  left: number;
  top: number;
  width: number;
  height: number;
}

// Device pixels for one unit of the picture at that view, along its finer axis.
function densite(img: ImageTuilee, vue: Vue, dpr: number): number {
  return vue.zoom * dpr * Math.max(img.carte_l / img.largeur, img.carte_h / img.hauteur);
}

// The whole drawing's size at a level, in pixels.
const entier = (img: ImageTuilee, niveau: number): [number, number] => [
  img.largeur * echelle_niveau(niveau),
  img.hauteur * echelle_niveau(niveau),
];

// The level whose pixels are at least as fine as the device's at that view, or null when the
// whole drawing is already. A tile's edges fall on device pixels, which may widen it by one: the
// margin keeps a full tile's pixels at least one a device pixel. Past the server's bounds, the
// finest level it draws.
export function niveau_pour(img: ImageTuilee, vue: Vue, dpr: number): number | null {
  const d = densite(img, vue, dpr);
  if (!(d > 0) || !Number.isFinite(d)) return null;
  if (d <= COTE_APERCU / Math.max(img.largeur, img.hauteur)) return null;
  const vise = Math.ceil(Math.log2(d * (1 + 2 / COTE_TUILE)) * NIVEAUX_PAR_OCTAVE - 1e-9);
  let k = Math.min(NIVEAU_MAX, Math.max(NIVEAU_MIN, vise));
  while (k < NIVEAU_MAX && echelle_niveau(k) < d * (1 + 2 / COTE_TUILE)) k++;
  while (k > NIVEAU_MIN && Math.max(...entier(img, k)) > COTE_ENTIER_MAX) k--;
  return k;
}

// A tile's size in pixels (those of the right and bottom edges are narrower).
export function taille_tuile(img: ImageTuilee, t: Tuile): [number, number] {
  const [l, h] = entier(img, t.niveau);
  return [Math.min(COTE_TUILE, Math.ceil(l - t.x * COTE_TUILE)), Math.min(COTE_TUILE, Math.ceil(h - t.y * COTE_TUILE))];
}

// Where a tile shows at that view: its edges on device pixels, so that tiles side by side neither
// overlap nor leave a seam.
export function place_tuile(img: ImageTuilee, t: Tuile, vue: Vue, dpr: number): Place {
  const e = echelle_niveau(t.niveau);
  const [w, h] = taille_tuile(img, t);
  const fx = (img.carte_l / img.largeur) * vue.zoom;
  const fy = (img.carte_h / img.hauteur) * vue.zoom;
  const bord = (n: number) => Math.round(n * dpr) / dpr;
  const x0 = bord(vue.x + ((t.x * COTE_TUILE) / e) * fx);
  const y0 = bord(vue.y + ((t.y * COTE_TUILE) / e) * fy);
  const x1 = bord(vue.x + ((t.x * COTE_TUILE + w) / e) * fx);
  const y1 = bord(vue.y + ((t.y * COTE_TUILE + h) / e) * fy);
  return { left: x0, top: y0, width: x1 - x0, height: y1 - y0 };
}

// The tiles of that level in a box of the screen (CSS pixels, from its top left) at that view,
// nearest the box's centre first.
export function tuiles_visibles(img: ImageTuilee, niveau: number, vue: Vue, boite: [number, number]): Tuile[] {
  const e = echelle_niveau(niveau);
  const [l, h] = entier(img, niveau);
  const nx = Math.ceil(l / COTE_TUILE);
  const ny = Math.ceil(h / COTE_TUILE);
  // The box in the whole drawing's pixels.
  const px = (ecran: number, origine: number, carte: number, image: number) =>
    (((ecran - origine) / vue.zoom) * (image / carte) * e) / COTE_TUILE;
  const borne = (v: number, n: number) => Math.min(n - 1, Math.max(0, Math.floor(v)));
  const gx = px(0, vue.x, img.carte_l, img.largeur);
  const dx = px(boite[0], vue.x, img.carte_l, img.largeur);
  const hy = px(0, vue.y, img.carte_h, img.hauteur);
  const by = px(boite[1], vue.y, img.carte_h, img.hauteur);
  if (dx <= 0 || by <= 0 || gx >= nx || hy >= ny) return [];
  const tuiles: Tuile[] = [];
  for (let y = borne(hy, ny); y <= borne(by, ny); y++) for (let x = borne(gx, nx); x <= borne(dx, nx); x++) tuiles.push({ niveau, x, y });
  const [cx, cy] = [(gx + dx) / 2, (hy + by) / 2];
  const distance = (t: Tuile) => (t.x + 0.5 - cx) ** 2 + (t.y + 0.5 - cy) ** 2;
  return tuiles.sort((a, b) => distance(a) - distance(b));
}
