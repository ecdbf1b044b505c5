import { describe, expect, it } from 'vitest';
import { appliquer_style, remplir_polygone, STYLES_CALCULES, type Pixels } from '../../../rendu/styles';

// A small picture: a dark diagonal line on light ground, fully opaque except one pixel.
function image(w = 12, h = 12): Pixels {
  const data = new Uint8ClampedArray(w * h * 4);
  for (let y = 0; y < h; y++)
    for (let x = 0; x < w; x++) {
      const i = (y * w + x) * 4;
      const v = Math.abs(x - y) <= 1 ? 20 : 220;
      data.set([v, v, v, 255], i);
    }
  data[3] = 128;
  return { data, width: w, height: h };
}

const pixel = (p: Pixels, x: number, y: number) => Array.from(p.data.slice((y * p.width + x) * 4, (y * p.width + x) * 4 + 4));

describe('computed styles', () => {
  it.each(STYLES_CALCULES)('%s changes the picture, keeps alpha and gives the same output twice', (style) => {
    const a = image();
    const b = image();
    appliquer_style(style, a);
    appliquer_style(style, b);
    expect(a.data).toEqual(b.data);
    expect(a.data).not.toEqual(image().data);
    expect(a.data[3]).toBe(128);
    expect(a.data[7]).toBe(255);
  });

  it.each([
    // style, what a light pixel and a dark pixel must look like
    ['parchemin', (c: number[]) => c[0] > c[1] && c[1] > c[2], (c: number[]) => c[0] < 120],
    ['trame', (c: number[]) => c[0] === 250, (c: number[]) => c[0] === 18 || c[0] === 250],
    ['nuit', (c: number[]) => c[2] > c[0], (c: number[]) => c[2] > c[0]],
    ['sumie', (c: number[]) => c[0] > 150, (c: number[]) => c[0] < 100],
  ] as const)('%s reads light and dark ground as it should', (style, clair, sombre) => {
    const p = image();
    appliquer_style(style, p);
    expect(clair(pixel(p, 10, 1))).toBe(true);
    expect(sombre(pixel(p, 6, 6))).toBe(true);
  });

  it('colours a region by its landscape and leaves the rest grey', () => {
    const p = image(20, 20);
    appliquer_style('couleurs', p, {
      zones: [
        {
          biome: 'mer',
          points: [
            [10, 0],
            [20, 0],
            [20, 10],
            [10, 10],
          ],
        },
      ],
      terrains: [{ biome: 'foret', rayon: 2, points: [[3, 16]] }],
    });
    const mer = pixel(p, 15, 3);
    expect(mer[2]).toBeGreaterThan(mer[0]);
    const gris = pixel(p, 15, 16);
    expect(gris[0]).toBe(gris[1]);
    const foret = pixel(p, 3, 16);
    expect(foret[1]).toBeGreaterThan(foret[0]);
  });
});

describe('polygon fill', () => {
  it('covers exactly the pixels whose centres are inside, clipped to the picture', () => {
    const vus: number[] = [];
    remplir_polygone(
      [
        [1, 1],
        [3, 1],
        [3, 3],
        [1, 3],
      ],
      5,
      5,
      (i) => vus.push(i),
    );
    expect(vus.sort((a, b) => a - b)).toEqual([6, 7, 11, 12]);
    const dehors: number[] = [];
    remplir_polygone(
      [
        [-5, -5],
        [1, -5],
        [1, 1],
        [-5, 1],
      ],
      4,
      4,
      (i) => dehors.push(i),
    );
    expect(dehors).toEqual([0]);
  });
});
