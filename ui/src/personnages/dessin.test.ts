import { describe, expect, it } from 'vitest';
import { cadrer, ECHELLE_MAX, lien_touche, noeud_touche, tenir, vers_ecran, vers_monde, zoomer } from './dessin';
import { disposition_initiale } from './disposition';

function trois() {
  const d = disposition_initiale([10, 10, 10], [], { x: 0, y: 0 });
  [
    [0, 0],
    [200, 0],
    [200, 300],
  ].forEach(([x, y], i) => {
    d.x[i] = x;
    d.y[i] = y;
  });
  return d;
}

describe('the view of the network', () => {
  it('zooms around the point under the pointer, within its bounds', () => {
    const v = { echelle: 1, tx: 40, ty: -10 };
    const sous = { x: 300, y: 200 };
    const avant = vers_monde(v, sous);
    const z = zoomer(v, 2, sous);
    expect(z.echelle).toBe(2);
    expect(vers_ecran(z, avant).x).toBeCloseTo(300, 9);
    expect(vers_ecran(z, avant).y).toBeCloseTo(200, 9);
    expect(zoomer(v, 100, sous).echelle).toBe(ECHELLE_MAX);
  });

  it('frames every node in the drawing', () => {
    const d = trois();
    const v = cadrer(d, 400, 300);
    for (let i = 0; i < 3; i++) {
      const p = vers_ecran(v, { x: d.x[i], y: d.y[i] });
      expect(p.x).toBeGreaterThanOrEqual(0);
      expect(p.x).toBeLessThanOrEqual(400);
      expect(p.y).toBeGreaterThanOrEqual(0);
      expect(p.y).toBeLessThanOrEqual(300);
    }
  });

  it('finds the node or the link under a point', () => {
    const d = trois();
    const liens = [
      { a: 0, b: 1 },
      { a: 1, b: 2 },
    ];
    expect(noeud_touche(d, { x: 203, y: 296 })).toBe(2);
    expect(noeud_touche(d, { x: 100, y: 100 })).toBe(-1);
    expect(lien_touche(d, liens, { x: 100, y: 6 }, 8)).toBe(0);
    expect(lien_touche(d, liens, { x: 195, y: 150 }, 8)).toBe(1);
    expect(lien_touche(d, liens, { x: 100, y: 100 }, 8)).toBe(-1);
  });

  it('holds a node at the pointer and lets it go', () => {
    const d = trois();
    const tenu = tenir(d, 1, { x: 50, y: 60 });
    expect([tenu.x[1], tenu.y[1], tenu.fixe[1], d.x[1]]).toEqual([50, 60, 1, 200]);
    expect(tenu.cible).toBeGreaterThan(0);
    const lache = tenir(tenu, 1, null);
    expect([lache.fixe[1], lache.cible, lache.x[1]]).toEqual([0, 0, 50]);
  });
});
