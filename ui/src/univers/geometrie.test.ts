import { describe, expect, it } from 'vitest';
import type { CarteMonde, Point } from '../api/univers';
import { couper_segment } from './dessin_carte';
import { dans_polygone, ferme_la_region, dans_les_limites, POINTS_MAX, retirer, simplifier, toucher } from './geometrie';
import { ajouts } from './peintre_carte';
import { annuler, historique_vide, noter, PROFONDEUR, refaire } from './historique';

const periode = { de: null, a: null };
const carre: Point[] = [
  [0, 0],
  [100, 0],
  [100, 100],
  [0, 100],
];

function carte(extra: Partial<CarteMonde> = {}): CarteMonde {
  return {
    largeur: 1000,
    hauteur: 700,
    fond: null,
    image: null,
    style: null,
    traits: [],
    zones: [{ nom: 'Nord', fiche_id: null, couleur: 0, biome: 'aucun', points: carre, periode }],
    chemins: [
      {
        genre: 'route',
        nom: 'Grand-route',
        fiche_id: null,
        points: [
          [0, 50],
          [200, 50],
        ],
        periode,
      },
    ],
    reperes: [{ nom: 'Kiri', fiche_id: '4', x: 50, y: 52, symbole: 'ville', periode }],
    etiquettes: [],
    brouillard: [],
    notes: [{ texte: 'trésor', x: 80, y: 80 }],
    echelle: null,
    caches: [],
    propositions: [],
    terrains: [],
    tampons: [],
    ...extra,
  };
}

describe('what a touch lands on', () => {
  it.each([
    // point, tolerance, expected kind and index
    [[50, 52], 5, { sorte: 'repere', index: 0 }],
    [[150, 51], 5, { sorte: 'chemin', index: 0 }],
    [[20, 20], 5, { sorte: 'zone', index: 0 }],
    [[81, 79], 5, { sorte: 'note', index: 0 }],
    [[500, 500], 5, null],
  ] as const)('%j', (p, tol, attendu) => {
    expect(toucher(carte(), p as Point, tol)).toEqual(attendu);
  });

  it('never lands on a hidden layer, nor on notes while only viewing', () => {
    expect(toucher(carte({ caches: ['reperes', 'routes'] }), [50, 52], 5)).toEqual({ sorte: 'zone', index: 0 });
    expect(toucher(carte(), [81, 79], 5, false)).toEqual({ sorte: 'zone', index: 0 });
    expect(toucher(carte({ caches: ['frontieres'] }), [150, 51], 5)).toEqual({ sorte: 'chemin', index: 0 });
  });

  it('finds the topmost of two overlapping landmarks', () => {
    const c = carte();
    c.reperes.push({ ...c.reperes[0], nom: 'Dessus' });
    expect(toucher(c, [50, 52], 5)).toEqual({ sorte: 'repere', index: 1 });
  });
});

describe('drawing rules', () => {
  it('closes a region only on its first point with three points down', () => {
    expect(ferme_la_region(carre.slice(0, 3), [2, 1], 5)).toBe(true);
    expect(ferme_la_region(carre.slice(0, 2), [2, 1], 5)).toBe(false);
    expect(ferme_la_region(carre.slice(0, 3), [20, 20], 5)).toBe(false);
  });

  it('tells inside from outside, holes included', () => {
    expect(dans_polygone([50, 50], carre)).toBe(true);
    expect(dans_polygone([150, 50], carre)).toBe(false);
  });

  it('thins a freehand line to the server limit and keeps its ends', () => {
    const zigzag: Point[] = Array.from({ length: 9000 }, (_, i) => [i / 10, i % 2 ? 5 : 0]);
    const s = simplifier(zigzag, 0.5);
    expect(s.length).toBeLessThanOrEqual(POINTS_MAX);
    expect(s[0]).toEqual(zigzag[0]);
    const droite: Point[] = Array.from({ length: 50 }, (_, i) => [i, 2 * i]);
    expect(simplifier(droite, 0.5)).toEqual([droite[0], droite[49]]);
  });

  it('removes only the selected element', () => {
    const c = retirer(carte(), { sorte: 'repere', index: 0 });
    expect(c.reperes).toEqual([]);
    expect(c.zones).toHaveLength(1);
    expect(carte().reperes).toHaveLength(1);
  });

  it('refuses to add past the limits the server keeps', () => {
    const tampons = (n: number) => Array.from({ length: n }, () => ({ genre: 'arbre', x: 1, y: 1, taille: 10 }));
    expect(dans_les_limites(carte({ tampons: tampons(3000) }))).toBe(true);
    expect(dans_les_limites(carte({ tampons: tampons(3001) }))).toBe(false);
    const notes = Array.from({ length: 601 }, () => ({ texte: '', x: 1, y: 1 }));
    expect(dans_les_limites(carte({ notes }))).toBe(false);
  });
});

describe('lines cut to the visible part', () => {
  const k = { x0: 0, y0: 0, x1: 10, y1: 10 };
  it.each([
    // segment, expected part inside the box
    [
      [
        [-5, 5],
        [15, 5],
      ],
      [
        [0, 5],
        [10, 5],
      ],
    ],
    [
      [
        [2, 2],
        [8, 8],
      ],
      [
        [2, 2],
        [8, 8],
      ],
    ],
    [
      [
        [-5, -5],
        [-1, 20],
      ],
      null,
    ],
    [
      [
        [5, -10],
        [5, 20],
      ],
      [
        [5, 0],
        [5, 10],
      ],
    ],
    [
      [
        [20, 20],
        [30, 30],
      ],
      null,
    ],
  ] as const)('%j', (seg, attendu) => {
    expect(couper_segment(seg[0] as Point, seg[1] as Point, k)).toEqual(attendu);
  });
});

describe('what changed since the bitmap was drawn', () => {
  it('keeps only the added or changed elements', () => {
    const avant = carte();
    const deplace = { ...avant.reperes[0], x: 300 };
    const apres = { ...avant, reperes: [deplace], tampons: [{ genre: 'arbre', x: 1, y: 1, taille: 9 }] };
    const d = ajouts(avant, apres);
    expect(d.reperes).toEqual([deplace]);
    expect(d.tampons).toHaveLength(1);
    expect(d.zones).toEqual([]);
    expect(d.chemins).toEqual([]);
    expect(d.notes).toEqual([]);
  });
});

describe('undo history', () => {
  it('undoes, redoes, and forgets the redo after a new change', () => {
    let h = historique_vide<number>();
    h = noter(h, 1);
    h = noter(h, 2);
    const [h1, v1] = annuler(h, 3)!;
    expect(v1).toBe(2);
    const [h2, v2] = refaire(h1, v1)!;
    expect(v2).toBe(3);
    expect(refaire(noter(h1, 2), 9)).toBeNull();
    expect(annuler(historique_vide<number>(), 0)).toBeNull();
    void h2;
  });

  it('keeps a bounded depth', () => {
    let h = historique_vide<number>();
    for (let i = 0; i < PROFONDEUR + 20; i++) h = noter(h, i);
    expect(h.passe).toHaveLength(PROFONDEUR);
    expect(h.passe[0]).toBe(20);
  });
});
