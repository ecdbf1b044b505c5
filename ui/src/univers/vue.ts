// The view over the map: a zoom and the screen position of the map's origin. Screen and map
// points convert both ways; zooming keeps the point under the pointer still.
import type { Point } from '../api/univers';

export interface Vue {
  zoom: number;
  x: number;
  y: number;
}

export const ZOOM_MIN = 0.05;
export const ZOOM_MAX = 40;

export const vers_carte = (v: Vue, p: Point): Point => [(p[0] - v.x) / v.zoom, (p[1] - v.y) / v.zoom];
export const vers_ecran = (v: Vue, p: Point): Point => [p[0] * v.zoom + v.x, p[1] * v.zoom + v.y];

export function zoomer(v: Vue, facteur: number, autour: Point): Vue {
  const zoom = Math.min(ZOOM_MAX, Math.max(ZOOM_MIN, v.zoom * facteur));
  const k = zoom / v.zoom;
  return { zoom, x: autour[0] - (autour[0] - v.x) * k, y: autour[1] - (autour[1] - v.y) * k };
}

export const deplacer = (v: Vue, dx: number, dy: number): Vue => ({ ...v, x: v.x + dx, y: v.y + dy });

// The whole map in a box of the given size, centred, with a small margin.
export function tout_voir(largeur: number, hauteur: number, boite_l: number, boite_h: number): Vue {
  const zoom = Math.min(ZOOM_MAX, Math.max(ZOOM_MIN, Math.min(boite_l / largeur, boite_h / hauteur) * 0.96));
  return { zoom, x: (boite_l - largeur * zoom) / 2, y: (boite_h - hauteur * zoom) / 2 };
}

// Centres the view on a map point (the mini-map's jump).
export const centrer = (v: Vue, p: Point, boite_l: number, boite_h: number): Vue => ({
  zoom: v.zoom,
  x: boite_l / 2 - p[0] * v.zoom,
  y: boite_h / 2 - p[1] * v.zoom,
});

export function lire_vue(texte: string | null): Vue | null {
  if (!texte) return null;
  try {
    const v = JSON.parse(texte) as Vue;
    return [v.zoom, v.x, v.y].every((n) => typeof n === 'number' && Number.isFinite(n)) && v.zoom > 0 ? v : null;
  } catch {
    return null;
  }
}
