import { describe, expect, it } from 'vitest';
import { tout_voir, vers_carte, vers_ecran, zoomer, ZOOM_MAX } from './vue';

describe('view over the map', () => {
  it.each([
    [2, [100, 50]],
    [0.5, [0, 0]],
    [3, [333, 777]],
  ] as const)('zooming by %d keeps the map point under %j still', (f, autour) => {
    const v = { zoom: 1.3, x: 40, y: -12 };
    const avant = vers_carte(v, [...autour]);
    const apres = vers_carte(zoomer(v, f, [...autour]), [...autour]);
    expect(apres[0]).toBeCloseTo(avant[0], 9);
    expect(apres[1]).toBeCloseTo(avant[1], 9);
  });

  it('caps the zoom', () => {
    expect(zoomer({ zoom: 30, x: 0, y: 0 }, 10, [0, 0]).zoom).toBe(ZOOM_MAX);
  });

  it('fits the whole map in the box, centred', () => {
    const v = tout_voir(1000, 500, 800, 800);
    const [x0, y0] = vers_ecran(v, [0, 0]);
    const [x1, y1] = vers_ecran(v, [1000, 500]);
    expect(x0).toBeGreaterThanOrEqual(0);
    expect(x1).toBeLessThanOrEqual(800);
    expect((y0 + y1) / 2).toBeCloseTo(400, 9);
  });
});
