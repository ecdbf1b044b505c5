// The eight drawing styles Zarn computes on the author's own device, as plain functions over RGBA
// pixels: no canvas needed, so the Worker runs them and the tests read their output directly.
// Every pass is one sweep over the pixels (two where edges are read), and the noise is a hash of
// the position, so the same picture always gives the same style.

export const STYLES_CALCULES = ['parchemin', 'sumie', 'trame', 'aquarelle', 'nuit', 'etat_major', 'neon', 'couleurs'] as const;
export type StyleCalcule = (typeof STYLES_CALCULES)[number];

export interface Pixels {
  data: Uint8ClampedArray;
  width: number;
  height: number;
}

export type PointPixel = [number, number];

// What "Biomes en textures" paints: the regions and the painted landscape, in pixel units.
export interface Peinture {
  zones: Array<{ biome: string; points: PointPixel[] }>;
  terrains: Array<{ biome: string; rayon: number; points: PointPixel[] }>;
}

export const est_style_calcule = (s: string): s is StyleCalcule => (STYLES_CALCULES as readonly string[]).includes(s);

type RVB = readonly [number, number, number];

export const COULEURS_BIOMES: Record<string, RVB> = {
  plaine: [176, 204, 112],
  foret: [62, 122, 64],
  montagne: [142, 122, 102],
  desert: [226, 196, 132],
  neige: [238, 243, 250],
  marais: [98, 118, 80],
  mer: [70, 122, 182],
  volcan: [152, 52, 34],
  ville: [182, 170, 160],
};

// A value in [0, 1) from a position, stable across runs.
export function bruit(x: number, y: number, graine = 0): number {
  let h = Math.imul(x | 0, 374761393) ^ Math.imul(y | 0, 668265263) ^ Math.imul(graine | 0, 2246822519);
  h = Math.imul(h ^ (h >>> 13), 1274126177);
  h ^= h >>> 16;
  return (h >>> 0) / 4294967296;
}

// Smooth noise over cells of `pas` pixels, for mist and washes.
function bruit_doux(x: number, y: number, pas: number, graine: number): number {
  const gx = Math.floor(x / pas);
  const gy = Math.floor(y / pas);
  const fx = x / pas - gx;
  const fy = y / pas - gy;
  const sx = fx * fx * (3 - 2 * fx);
  const sy = fy * fy * (3 - 2 * fy);
  const a = bruit(gx, gy, graine);
  const b = bruit(gx + 1, gy, graine);
  const c = bruit(gx, gy + 1, graine);
  const d = bruit(gx + 1, gy + 1, graine);
  return a + (b - a) * sx + (c - a) * sy + (a - b - c + d) * sx * sy;
}

function luminances(p: Pixels): Float32Array {
  const n = p.width * p.height;
  const l = new Float32Array(n);
  const d = p.data;
  for (let i = 0; i < n; i++) l[i] = 0.299 * d[i * 4] + 0.587 * d[i * 4 + 1] + 0.114 * d[i * 4 + 2];
  return l;
}

// Edge strength in [0, 1] (Sobel on the luminance), borders read as their nearest pixel.
function bords(l: Float32Array, w: number, h: number): Float32Array {
  const e = new Float32Array(w * h);
  for (let y = 0; y < h; y++) {
    const y0 = (y > 0 ? y - 1 : y) * w;
    const y1 = y * w;
    const y2 = (y < h - 1 ? y + 1 : y) * w;
    for (let x = 0; x < w; x++) {
      const x0 = x > 0 ? x - 1 : x;
      const x2 = x < w - 1 ? x + 1 : x;
      const gx = l[y0 + x2] + 2 * l[y1 + x2] + l[y2 + x2] - l[y0 + x0] - 2 * l[y1 + x0] - l[y2 + x0];
      const gy = l[y2 + x0] + 2 * l[y2 + x] + l[y2 + x2] - l[y0 + x0] - 2 * l[y0 + x] - l[y0 + x2];
      e[y1 + x] = Math.min(1, Math.sqrt(gx * gx + gy * gy) / 360);
    }
  }
  return e;
}

const melange = (a: number, b: number, t: number) => a + (b - a) * t;

// Each pixel from its luminance (0-255), its edge strength, its position and its own colour.
type Teinte = (l: number, e: number, x: number, y: number, r: number, g: number, b: number, sortie: number[]) => void;

function par_pixel(p: Pixels, avec_bords: boolean, teinte: Teinte): void {
  const { width: w, height: h, data: d } = p;
  const l = luminances(p);
  const e = avec_bords ? bords(l, w, h) : null;
  const o = [0, 0, 0];
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) {
      const i = y * w + x;
      teinte(l[i], e ? e[i] : 0, x, y, d[i * 4], d[i * 4 + 1], d[i * 4 + 2], o);
      d[i * 4] = o[0];
      d[i * 4 + 1] = o[1];
      d[i * 4 + 2] = o[2];
    }
  }
}

function vignette(x: number, y: number, w: number, h: number): number {
  const dx = (x / Math.max(1, w - 1)) * 2 - 1;
  const dy = (y / Math.max(1, h - 1)) * 2 - 1;
  return 1 - 0.3 * Math.min(1, (dx * dx + dy * dy) / 2);
}

const PAPIER: RVB = [238, 224, 188];
const SEPIA: RVB = [72, 48, 28];

function parchemin(p: Pixels): void {
  par_pixel(p, false, (l, _e, x, y, _r, _g, _b, o) => {
    const t = l / 255;
    const grain = 0.93 + 0.07 * bruit(x, y, 1) - 0.06 * bruit_doux(x, y, 48, 2);
    const v = vignette(x, y, p.width, p.height) * grain;
    for (let c = 0; c < 3; c++) o[c] = melange(SEPIA[c], PAPIER[c], t) * v;
  });
}

function sumie(p: Pixels): void {
  par_pixel(p, true, (l, e, x, y, _r, _g, _b, o) => {
    // Five ink washes, the lines of the drawing pressed darker.
    const lavis = Math.round(Math.pow(l / 255, 1.2) * 4) / 4;
    const encre = Math.max(0, lavis - e * 0.9) * (0.96 + 0.04 * bruit(x, y, 3));
    o[0] = 22 + encre * 224;
    o[1] = 22 + encre * 218;
    o[2] = 28 + encre * 204;
  });
}

const CELLULE_TRAME = 6;

function trame(p: Pixels): void {
  par_pixel(p, false, (l, _e, x, y, _r, _g, _b, o) => {
    const cx = (Math.floor(x / CELLULE_TRAME) + 0.5) * CELLULE_TRAME;
    const cy = (Math.floor(y / CELLULE_TRAME) + 0.5) * CELLULE_TRAME;
    const rayon = Math.sqrt(1 - l / 255) * CELLULE_TRAME * 0.72;
    const dedans = (x + 0.5 - cx) ** 2 + (y + 0.5 - cy) ** 2 < rayon * rayon;
    const v = dedans ? 18 : 250;
    o[0] = v;
    o[1] = v;
    o[2] = v;
  });
}

function aquarelle(p: Pixels): void {
  par_pixel(p, true, (_l, e, x, y, r, g, b, o) => {
    const grain = 0.9 + 0.1 * bruit_doux(x, y, 6, 4);
    const eau = 0.7 + 0.3 * bruit_doux(x, y, 40, 5);
    const src = [r, g, b];
    for (let c = 0; c < 3; c++) {
      const pigment = Math.round((src[c] / 255) * 5) / 5;
      const dilue = melange(255, pigment * 255, 0.55 * eau);
      o[c] = dilue * grain * (1 - e * 0.35);
    }
  });
}

function nuit(p: Pixels): void {
  par_pixel(p, false, (l, _e, x, y, _r, _g, _b, o) => {
    const brume = bruit_doux(x, y, 64, 6) * 0.6 + bruit_doux(x, y, 16, 7) * 0.4;
    const t = l / 255;
    const v = vignette(x, y, p.width, p.height);
    o[0] = (18 + t * 60 + brume * 50) * v;
    o[1] = (22 + t * 74 + brume * 56) * v;
    o[2] = (44 + t * 120 + brume * 70) * v;
  });
}

function etat_major(p: Pixels): void {
  par_pixel(p, true, (l, e, x, y, _r, _g, _b, o) => {
    const t = l / 255;
    // Hatching in the darker ground, in brown lines one pixel wide.
    const hachure = t < 0.55 && (x + y) % 5 === 0 ? 0.55 : 1;
    const base: RVB = t < 0.35 ? [196, 206, 168] : [234, 226, 200];
    const trait = Math.min(1, e * 1.6);
    for (let c = 0; c < 3; c++) o[c] = melange(base[c] * hachure, SEPIA[c] + 18, trait);
  });
}

function neon(p: Pixels): void {
  const { width: w, height: h } = p;
  par_pixel(p, true, (l, e, x, y, _r, _g, _b, o) => {
    // From cyan to magenta across the map.
    const u = (x / Math.max(1, w - 1) + y / Math.max(1, h - 1)) / 2;
    const lueur = Math.min(1, e * 2.2);
    const fond = (l / 255) * 26;
    o[0] = 10 + fond + lueur * melange(40, 255, u);
    o[1] = 8 + fond + lueur * melange(240, 60, u);
    o[2] = 26 + fond + lueur * melange(255, 220, u);
  });
}

// Fills a polygon by scanlines, sampling each row at its middle; `peindre` gets each pixel index.
export function remplir_polygone(points: PointPixel[], w: number, h: number, peindre: (i: number) => void): void {
  if (points.length < 3) return;
  let min_y = Infinity;
  let max_y = -Infinity;
  for (const [, y] of points) {
    min_y = Math.min(min_y, y);
    max_y = Math.max(max_y, y);
  }
  const debut = Math.max(0, Math.floor(min_y));
  const fin = Math.min(h - 1, Math.ceil(max_y));
  const xs: number[] = [];
  for (let y = debut; y <= fin; y++) {
    const yc = y + 0.5;
    xs.length = 0;
    for (let i = 0, j = points.length - 1; i < points.length; j = i++) {
      const [xi, yi] = points[i];
      const [xj, yj] = points[j];
      if (yi > yc !== yj > yc) xs.push(xi + ((yc - yi) / (yj - yi)) * (xj - xi));
    }
    xs.sort((a, b) => a - b);
    for (let k = 0; k + 1 < xs.length; k += 2) {
      const x0 = Math.max(0, Math.ceil(xs[k] - 0.5));
      const x1 = Math.min(w - 1, Math.floor(xs[k + 1] - 0.5));
      for (let x = x0; x <= x1; x++) peindre(y * w + x);
    }
  }
}

function disque(cx: number, cy: number, r: number, w: number, h: number, peindre: (i: number) => void): void {
  const y0 = Math.max(0, Math.floor(cy - r));
  const y1 = Math.min(h - 1, Math.ceil(cy + r));
  for (let y = y0; y <= y1; y++) {
    const dy = y + 0.5 - cy;
    const demi = Math.sqrt(Math.max(0, r * r - dy * dy));
    const x0 = Math.max(0, Math.ceil(cx - demi - 0.5));
    const x1 = Math.min(w - 1, Math.floor(cx + demi - 0.5));
    for (let x = x0; x <= x1; x++) peindre(y * w + x);
  }
}

// The texture a landscape leaves on its colour: tree dots, rock hatching, water ripples.
function motif(biome: string, x: number, y: number): number {
  switch (biome) {
    case 'foret':
      return bruit(x >> 2, y >> 2, 8) > 0.7 ? 0.72 : 1;
    case 'montagne':
    case 'volcan':
      return (x - y) % 7 === 0 ? 0.75 : 1;
    case 'mer':
      return Math.sin(x * 0.5 + Math.sin(y * 0.25) * 2) > 0.85 ? 1.12 : 1;
    case 'desert':
      return 0.94 + 0.08 * bruit(x, y, 9);
    case 'marais':
      return y % 6 === 0 && bruit(x >> 3, y, 10) > 0.4 ? 0.8 : 1;
    default:
      return 1;
  }
}

function couleurs(p: Pixels, peinture: Peinture): void {
  const { width: w, height: h, data: d } = p;
  const l = luminances(p);
  // Which landscape each pixel shows: the regions first, the painted brush over them.
  const biomes = ['', ...Object.keys(COULEURS_BIOMES)];
  const quel = new Uint8Array(w * h);
  for (const z of peinture.zones) {
    const k = biomes.indexOf(z.biome);
    if (k > 0) remplir_polygone(z.points, w, h, (i) => (quel[i] = k));
  }
  for (const t of peinture.terrains) {
    const k = biomes.indexOf(t.biome);
    if (k <= 0) continue;
    for (const [x, y] of t.points) disque(x, y, t.rayon, w, h, (i) => (quel[i] = k));
  }
  for (let y = 0; y < h; y++) {
    for (let x = 0; x < w; x++) {
      const i = y * w + x;
      const t = l[i] / 255;
      const k = quel[i];
      if (k === 0) {
        const v = melange(40, 236, t);
        d[i * 4] = v;
        d[i * 4 + 1] = v;
        d[i * 4 + 2] = v;
        continue;
      }
      const c = COULEURS_BIOMES[biomes[k]];
      const m = motif(biomes[k], x, y) * (0.45 + 0.55 * t);
      d[i * 4] = c[0] * m;
      d[i * 4 + 1] = c[1] * m;
      d[i * 4 + 2] = c[2] * m;
    }
  }
}

// Applies a style in place; alpha is left as it was.
export function appliquer_style(style: StyleCalcule, p: Pixels, peinture: Peinture = { zones: [], terrains: [] }): void {
  switch (style) {
    case 'parchemin':
      return parchemin(p);
    case 'sumie':
      return sumie(p);
    case 'trame':
      return trame(p);
    case 'aquarelle':
      return aquarelle(p);
    case 'nuit':
      return nuit(p);
    case 'etat_major':
      return etat_major(p);
    case 'neon':
      return neon(p);
    case 'couleurs':
      return couleurs(p, peinture);
  }
}
