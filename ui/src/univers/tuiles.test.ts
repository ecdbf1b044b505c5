import { describe, expect, it } from 'vitest';
import { COTE_ENTIER_MAX, COTE_TUILE, echelle_niveau, NIVEAUX_PAR_OCTAVE } from '../api/univers';
import { niveau_pour, place_tuile, taille_tuile, tuiles_visibles, type ImageTuilee } from './tuiles';
import { tout_voir, ZOOM_MAX, type Vue } from './vue';

const image = (largeur: number, hauteur: number): ImageTuilee => ({ largeur, hauteur, carte_l: largeur, carte_h: hauteur });
const BOITE: [number, number] = [1230, 560];

// Raster pixels of a full tile for one device pixel where it shows.
function finesse(img: ImageTuilee, vue: Vue, dpr: number) {
  const k = niveau_pour(img, vue, dpr)!;
  const t = tuiles_visibles(img, k, vue, BOITE).find((u) => taille_tuile(img, u)[0] === COTE_TUILE)!;
  return COTE_TUILE / (place_tuile(img, t, vue, dpr).width * dpr);
}

describe('tiles of a drawn map', () => {
  it.each([
    ['a map with only a view box', image(100, 75)],
    ['an ordinary map', image(1600, 1200)],
    ['a large square of noise', image(4096, 4096)],
    ['a map stretched to another box', { largeur: 800, hauteur: 600, carte_l: 1600, carte_h: 1200 }],
  ] as const)('%s: the whole drawing where it is fine enough, else tiles as fine as the device', (_, img) => {
    for (const dpr of [1, 2, 3])
      for (const zoom of [tout_voir(img.carte_l, img.carte_h, ...BOITE).zoom, 1, 7.3, ZOOM_MAX]) {
        const vue: Vue = { zoom, x: -zoom * 10, y: -zoom * 5 };
        const k = niveau_pour(img, vue, dpr);
        const fond = 1600 / Math.max(img.largeur, img.hauteur);
        const par_unite = zoom * dpr * Math.max(img.carte_l / img.largeur, img.carte_h / img.hauteur);
        if (k === null) {
          expect(par_unite).toBeLessThanOrEqual(fond);
          continue;
        }
        expect(finesse(img, vue, dpr), `dpr ${dpr}, zoom ${zoom}`).toBeGreaterThanOrEqual(1);
        // Never finer than a level above what the screen needs.
        expect(echelle_niveau(k)).toBeLessThan(par_unite * echelle_niveau(1) * (1 + 2 / COTE_TUILE) + 1e-9);
      }
  });

  it('stays within the whole drawing the server makes', () => {
    const img = image(40000, 30000);
    const k = niveau_pour(img, { zoom: ZOOM_MAX, x: 0, y: 0 }, 2)!;
    expect(40000 * echelle_niveau(k)).toBeLessThanOrEqual(COTE_ENTIER_MAX);
    expect(40000 * echelle_niveau(k + 1)).toBeGreaterThan(COTE_ENTIER_MAX);
  });

  it('sizes the edge tiles as the server cuts them', () => {
    const img = image(1600, 1200);
    expect(taille_tuile(img, { niveau: 0, x: 3, y: 2 })).toEqual([64, 176]);
    expect(taille_tuile(img, { niveau: -2 * NIVEAUX_PAR_OCTAVE, x: 0, y: 0 })).toEqual([400, 300]);
    // A quarter of an octave: 2262.7 by 1697.1.
    expect(taille_tuile(img, { niveau: 2, x: 4, y: 3 })).toEqual([215, 162]);
    expect(taille_tuile(image(10.4, 7.2), { niveau: 0, x: 0, y: 0 })).toEqual([11, 8]);
  });

  it('lists the tiles in view, nearest the centre first, none outside', () => {
    const img = image(1600, 1200);
    const vue: Vue = { zoom: 4, x: -3000, y: -2010 };
    const quatre = 2 * NIVEAUX_PAR_OCTAVE;
    const tuiles = tuiles_visibles(img, quatre, vue, BOITE);
    // The box is 750..1057.5 by 502.5..642.5 map units: 3000..4230 by 2010..2570 pixels at four
    // times the picture's size.
    const attendues: number[][] = [];
    for (const y of [3, 4, 5]) for (const x of [5, 6, 7, 8]) attendues.push([x, y]);
    expect(tuiles.map((t) => [t.x, t.y]).sort()).toEqual(attendues.sort());
    expect([tuiles[0].x, tuiles[0].y]).toEqual([7, 4]);
    expect(tuiles_visibles(img, quatre, { zoom: 4, x: 5000, y: 0 }, BOITE)).toEqual([]);
    expect(tuiles_visibles(img, quatre, { zoom: 4, x: -9000, y: 0 }, BOITE)).toEqual([]);
  });

  it('places tiles side by side on device pixels, without a seam or an overlap', () => {
    const img = image(1600, 1200);
    const vue: Vue = { zoom: 3.37, x: -1234.567, y: -987.65 };
    for (const dpr of [1, 1.5, 2]) {
      const a = place_tuile(img, { niveau: 2, x: 3, y: 2 }, vue, dpr);
      const b = place_tuile(img, { niveau: 2, x: 4, y: 2 }, vue, dpr);
      const c = place_tuile(img, { niveau: 2, x: 3, y: 3 }, vue, dpr);
      expect(a.left + a.width).toBeCloseTo(b.left, 9);
      expect(a.top + a.height).toBeCloseTo(c.top, 9);
      for (const v of [a.left, a.top, a.width, b.left]) expect(Math.abs(v * dpr - Math.round(v * dpr))).toBeLessThan(1e-6);
    }
  });
});
