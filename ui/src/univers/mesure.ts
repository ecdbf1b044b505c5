// Lengths on the map, the scale that turns them into real distances, and travel times.
import type { Echelle, Point } from '../api/univers';

export const longueur = (points: Point[]) =>
  points.reduce((s, p, i) => (i === 0 ? 0 : s + Math.hypot(p[0] - points[i - 1][0], p[1] - points[i - 1][1])), 0);

export const KM_PAR_MILLE = 1.609;
// Kilometres a day, on foot, on horseback, by boat.
export const VITESSES = { pied: 30, cheval: 60, bateau: 150 } as const;

export type Mesure =
  | { sorte: 'unites'; valeur: number }
  | { sorte: 'reelle'; valeur: number; unite: string; km: number | null; jours: { pied: number; cheval: number; bateau: number } | null };

// A length in map units, converted by the scale when there is a usable one.
export function mesurer(longueur_carte: number, echelle: Echelle | null): Mesure {
  const base = echelle ? Math.hypot(echelle.b[0] - echelle.a[0], echelle.b[1] - echelle.a[1]) : 0;
  if (!echelle || !(base > 0) || !(echelle.distance > 0)) return { sorte: 'unites', valeur: longueur_carte };
  const valeur = (longueur_carte * echelle.distance) / base;
  const km = echelle.unite === 'km' ? valeur : echelle.unite === 'mi' ? valeur * KM_PAR_MILLE : null;
  const jours = km === null ? null : { pied: km / VITESSES.pied, cheval: km / VITESSES.cheval, bateau: km / VITESSES.bateau };
  return { sorte: 'reelle', valeur, unite: echelle.unite, km, jours };
}
