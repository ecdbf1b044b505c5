// Importing the author's own map picture: the checks the page can make before sending (kind and
// size, as the server checks them again) and the picture's size. A PNG, JPEG or WebP is decoded to
// read it; an SVG never is (drawing one may cost the page without bound): its size is read from
// the root element's start tag alone.
import { genre_raster } from '../api/rendus';

export const TAILLE_MAX_IMPORT = 40 * 1024 * 1024;
export const TYPES_IMPORT = ['image/png', 'image/jpeg', 'image/webp', 'image/svg+xml'];

export type RefusImport = 'sorte' | 'poids';

export function verifier_import(f: { type: string; size: number; name: string }): RefusImport | null {
  const svg = f.type === '' && f.name.toLowerCase().endsWith('.svg');
  if (!TYPES_IMPORT.includes(f.type) && !svg) return 'sorte';
  if (f.size > TAILLE_MAX_IMPORT) return 'poids';
  return null;
}

// The frame of a picture that says nothing of its size.
export const CADRE_DEFAUT: [number, number] = [1000, 700];
// Where the root element's start tag is looked for.
export const DEBUT_LU = 64 * 1024;

const borner = (n: number) => Math.min(40000, Math.max(10, n));

// Width and height of a picture, each kept within 10 to 40,000.
export async function taille_image(f: Blob): Promise<[number, number]> {
  const debut = new Uint8Array(await f.slice(0, DEBUT_LU).arrayBuffer());
  const genre = genre_raster(debut);
  if (genre === null) {
    const [l, h] = taille_svg(new TextDecoder().decode(debut));
    return [borner(l), borner(h)];
  }
  // Typed by its bytes: a raster is never handed to the SVG decoder.
  const adresse = URL.createObjectURL(new Blob([f], { type: genre }));
  try {
    const img = new Image();
    img.src = adresse;
    await img.decode();
    return [borner(img.naturalWidth || CADRE_DEFAUT[0]), borner(img.naturalHeight || CADRE_DEFAUT[1])];
  } finally {
    URL.revokeObjectURL(adresse);
  }
}

// CSS pixels per unit of the absolute lengths.
const UNITES: Record<string, number> = { '': 1, px: 1, in: 96, cm: 96 / 2.54, mm: 96 / 25.4, pt: 96 / 72, pc: 16 };

// An absolute length above 0 in pixels; null for a relative one (%, em), a bad or empty one.
export function longueur_svg(v: string | null): number | null {
  const m = /^\s*([+]?(?:\d+\.?\d*|\.\d+)(?:e[+-]?\d+)?)\s*([a-z]*)\s*$/i.exec(v ?? '');
  if (!m) return null;
  const k = UNITES[m[2].toLowerCase()];
  const n = Number(m[1]) * (k ?? NaN);
  return Number.isFinite(n) && n > 0 ? n : null;
}

function boite_de_vue(v: string | null): [number, number] | null {
  const n = (v ?? '')
    .trim()
    .split(/[\s,]+/)
    .map(Number);
  return n.length === 4 && n.every(Number.isFinite) && n[2] > 0 && n[3] > 0 ? [n[2], n[3]] : null;
}

// The root element's start tag in the text, markup before it skipped (declaration, comments,
// processing instructions, document type); null when it is not whole within the text.
export function balise_racine(texte: string): string | null {
  let i = 0;
  for (;;) {
    while (i < texte.length && /[\s\uFEFF]/.test(texte[i])) i++;
    if (texte.startsWith('<!--', i)) {
      const fin = texte.indexOf('-->', i + 4);
      if (fin < 0) return null;
      i = fin + 3;
    } else if (texte.startsWith('<?', i)) {
      const fin = texte.indexOf('?>', i + 2);
      if (fin < 0) return null;
      i = fin + 2;
    } else if (texte.startsWith('<!', i)) {
      // A document type, its internal subset in brackets; quotes may hold either.
      let crochets = 0;
      let guillemet = '';
      let j = i + 2;
      for (; j < texte.length; j++) {
        const c = texte[j];
        if (guillemet) {
          if (c === guillemet) guillemet = '';
        } else if (c === '"' || c === "'") guillemet = c;
        else if (c === '[') crochets++;
        else if (c === ']') crochets--;
        else if (c === '>' && crochets <= 0) break;
      }
      if (j >= texte.length) return null;
      i = j + 1;
    } else break;
  }
  if (texte[i] !== '<') return null;
  let guillemet = '';
  for (let j = i + 1; j < texte.length; j++) {
    const c = texte[j];
    if (guillemet) {
      if (c === guillemet) guillemet = '';
    } else if (c === '"' || c === "'") guillemet = c;
    else if (c === '>') return texte.slice(i, j + 1);
  }
  return null;
}

// The size an SVG states on its root element: width and height in pixels, one from the other by
// the view box's aspect, else the view box's own size, else the default frame. Only the start
// tag is parsed, never the picture.
export function taille_svg(texte: string): [number, number] {
  const balise = balise_racine(texte);
  if (!balise) return CADRE_DEFAUT;
  const seule = balise.endsWith('/>') ? balise : `${balise.slice(0, -1)}/>`;
  const doc = new DOMParser().parseFromString(seule, 'image/svg+xml');
  const racine = doc.documentElement;
  if (!racine || doc.getElementsByTagName('parsererror').length > 0) return CADRE_DEFAUT;
  const l = longueur_svg(racine.getAttribute('width'));
  const h = longueur_svg(racine.getAttribute('height'));
  const vue = boite_de_vue(racine.getAttribute('viewBox'));
  if (l !== null && h !== null) return [l, h];
  const [vl, vh] = vue ?? CADRE_DEFAUT;
  if (l !== null) return [l, (l * vh) / vl];
  if (h !== null) return [(h * vl) / vh, h];
  return [vl, vh];
}
