// The emblem editor's state, apart from the page: the search over the icon bank, the file that
// holds an icon's drawing, the picture-size check and the edits of the emblem itself.
import type { Cadre, Contour, Embleme } from '../api/pouvoir';

export const CATEGORIES = [
  'armes',
  'autres',
  'corps',
  'creatures',
  'elements',
  'lieux',
  'machines',
  'magie',
  'nature',
  'nourriture',
  'objets',
  'personnes',
  'symboles',
] as const;
export type Categorie = (typeof CATEGORIES)[number];

// The six system colours, then a free one.
export const COULEURS = ['#e0524a', '#e89b2f', '#e5cc3b', '#4fb477', '#4a90d9', '#9b6ad6'] as const;

export const IMAGE_MAX = 307_200;

export interface Icone {
  nom: string;
  mots: string; // English and French words, folded
  categorie: string;
}

// Lower case without accents, so that "oeil", "œil" and "Œil" meet.
export function plier(t: string): string {
  return t.normalize('NFD').replace(/\p{M}/gu, '').toLowerCase().replace(/œ/g, 'oe').replace(/æ/g, 'ae');
}

// The bank's index: [[name, author, English words, French words, category]...]. Malformed rows
// are left out rather than failing the whole bank.
export function lire_index(v: unknown): Icone[] {
  const icones = (v as { icones?: unknown })?.icones;
  if (!Array.isArray(icones)) return [];
  const r: Icone[] = [];
  for (const i of icones) {
    if (!Array.isArray(i) || typeof i[0] !== 'string' || typeof i[2] !== 'string' || typeof i[3] !== 'string') continue;
    r.push({ nom: i[0], mots: plier(`${i[0].replace(/-/g, ' ')} ${i[2]} ${i[3]}`), categorie: typeof i[4] === 'string' ? i[4] : 'autres' });
  }
  return r;
}

// Icons of the category (all for null) whose words hold every word of the search, at most `max`.
export function chercher_symboles(icones: Icone[], recherche: string, categorie: Categorie | null, max: number): Icone[] {
  const mots = plier(recherche)
    .split(/[\s,;]+/)
    .filter(Boolean);
  const r: Icone[] = [];
  for (const i of icones) {
    if (categorie && i.categorie !== categorie) continue;
    if (!mots.every((m) => i.mots.includes(m))) continue;
    r.push(i);
    if (r.length >= max) break;
  }
  return r;
}

// The paths file of an icon: its first letter, "0" for a digit.
export const lettre_chemins = (nom: string) => (/^[0-9]/.test(nom) ? '0' : nom[0]);

export const image_trop_lourde = (taille: number) => taille > IMAGE_MAX;

// Only a data URL of an image is ever used as a picture source.
export const image_sure = (src: string) => /^data:image\/[a-z0-9.+-]+[;,]/i.test(src) && !/[<>"'\s]/.test(src);

export const couleur_valide = (c: string) => /^#[0-9a-f]{6}$/i.test(c);

export type EditionEmbleme =
  | { genre: 'symbole'; nom: string }
  | { genre: 'couleur'; couleur: string }
  | { genre: 'cadre'; cadre: Cadre }
  | { genre: 'contour'; contour: Contour }
  | { genre: 'image'; image: string }
  | { genre: 'sans_image' };

// A symbol and an imported picture replace each other; a colour that is not #rrggbb is ignored.
export function editer_embleme(e: Embleme, x: EditionEmbleme): Embleme {
  switch (x.genre) {
    case 'symbole':
      return { ...e, symbole: x.nom, image: '' };
    case 'couleur':
      return couleur_valide(x.couleur) ? { ...e, couleur: x.couleur.toLowerCase() } : e;
    case 'cadre':
      return { ...e, cadre: x.cadre };
    case 'contour':
      return { ...e, contour: x.contour };
    case 'image':
      return image_sure(x.image) ? { ...e, image: x.image, symbole: '' } : e;
    case 'sans_image':
      return { ...e, image: '' };
  }
}
