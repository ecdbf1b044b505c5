import { describe, expect, it } from 'vitest';
import type { Echelle } from '../api/univers';
import { longueur, mesurer } from './mesure';

const echelle = (distance: number, unite: string, base = 50): Echelle => ({ a: [0, 0], b: [base, 0], distance, unite });

describe('measures and travel times', () => {
  it.each([
    // length on the map, scale, expected real value, km, days on foot/horse/boat
    [100, echelle(10, 'km'), 20, 20, [20 / 30, 20 / 60, 20 / 150]],
    [100, echelle(10, 'mi'), 20, 32.18, [32.18 / 30, 32.18 / 60, 32.18 / 150]],
    [100, echelle(3, 'jours de marche'), 6, null, null],
    [100, echelle(10, 'lieues'), 20, null, null],
  ] as const)('%d units with %o', (l, e, valeur, km, jours) => {
    const m = mesurer(l, e);
    expect(m.sorte).toBe('reelle');
    if (m.sorte !== 'reelle') return;
    expect(m.valeur).toBeCloseTo(valeur, 6);
    if (km === null) expect(m.km).toBeNull();
    else expect(m.km).toBeCloseTo(km, 6);
    if (jours === null) expect(m.jours).toBeNull();
    else {
      expect(m.jours!.pied).toBeCloseTo(jours[0], 6);
      expect(m.jours!.cheval).toBeCloseTo(jours[1], 6);
      expect(m.jours!.bateau).toBeCloseTo(jours[2], 6);
    }
  });

  it.each([
    ['no scale', null],
    ['a scale of two equal points', echelle(10, 'km', 0)],
    ['a zero distance', echelle(0, 'km')],
  ])('stays in map units with %s', (_, e) => {
    expect(mesurer(73, e)).toEqual({ sorte: 'unites', valeur: 73 });
  });

  it('adds up the segments of a line', () => {
    expect(
      longueur([
        [0, 0],
        [3, 4],
        [3, 10],
      ]),
    ).toBe(11);
    expect(longueur([[5, 5]])).toBe(0);
  });
});
