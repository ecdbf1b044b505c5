// Painting the map's drawing on the surface's canvas, fast enough for a map at its limits.
//
// While the view moves, the drawing comes from a bitmap of the whole map made once per change of
// the document, so a frame is two draws whatever the map holds; once the view rests and the bitmap
// is not as sharp as the screen, the visible part is drawn again in vectors, band after band over
// a few frames, and shown once whole.
import type { CarteMonde } from '../api/univers';
import { dessiner_carte } from './dessin_carte';
import { vers_carte, type Vue } from './vue';

// The longest side of the whole-map bitmap, in pixels.
const COTE_CACHE = 3072;
// The sharp drawing goes in bands, a few milliseconds of them per frame.
const BANDES = 8;
const BUDGET_MS = 8;
// A whole-map drawing longer than this is made again in bands.
const LOURD_MS = 30;
const BANDES_CACHE = 16;

// What a document holds that another does not: the elements added or changed since (a change
// always makes a new element object).
export function ajouts(avant: CarteMonde, apres: CarteMonde): CarteMonde {
  const neufs = <T>(a: T[], b: T[]) => {
    const vus = new Set(a);
    return b.filter((x) => !vus.has(x));
  };
  return {
    ...apres,
    traits: neufs(avant.traits, apres.traits),
    zones: neufs(avant.zones, apres.zones),
    chemins: neufs(avant.chemins, apres.chemins),
    reperes: neufs(avant.reperes, apres.reperes),
    etiquettes: neufs(avant.etiquettes, apres.etiquettes),
    brouillard: neufs(avant.brouillard, apres.brouillard),
    notes: neufs(avant.notes, apres.notes),
    terrains: neufs(avant.terrains, apres.terrains),
    tampons: neufs(avant.tampons, apres.tampons),
    echelle: null,
  };
}
export interface SourcePeintre {
  carte: () => CarteMonde;
  vue: () => Vue;
  avec_image: () => boolean;
  // The surface's size in CSS pixels.
  taille: () => [number, number];
  en_mouvement: () => boolean;
  // What goes over the drawing (selection, shape being drawn), in map units.
  dessus: (ctx: CanvasRenderingContext2D, v: Vue) => void;
}

export function creer_peintre(toile: () => HTMLCanvasElement, src: SourcePeintre): { demander_image: () => void } {
  // The whole-map bitmap and the document it shows. A map light enough is drawn again at once
  // after a change; a heavy one is drawn again in bands over a few frames, the old bitmap shown
  // meanwhile with what changed drawn over it.
  let cache: HTMLCanvasElement | null = null;
  let cache_k = 1;
  let carte_du_cache: CarteMonde | null = null;
  let duree_cache = 0;
  let suivant: { carte: CarteMonde; toile: HTMLCanvasElement; k: number; bande: number } | null = null;

  const nouvelle_toile = (c: CarteMonde, k: number, t = document.createElement('canvas')) => {
    t.width = Math.max(1, Math.round(c.largeur * k));
    t.height = Math.max(1, Math.round(c.hauteur * k));
    return t;
  };
  // One band of the map's height, painted now (see avancer_nette for why a pixel is read).
  const bande_cache = (t: HTMLCanvasElement, c: CarteMonde, k: number, y0: number, y1: number) => {
    const ctx = t.getContext('2d', { willReadFrequently: true })!;
    ctx.save();
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.beginPath();
    ctx.rect(0, y0 * k, t.width, (y1 - y0) * k);
    ctx.clip();
    ctx.setTransform(k, 0, 0, k, 0, 0);
    dessiner_carte(ctx, c, { pixel: 1 / k, avec_notes: true, visible: { x0: 0, y0, x1: c.largeur, y1 } });
    ctx.restore();
    ctx.getImageData(0, 0, 1, 1);
  };
  const mettre_a_jour_cache = () => {
    const c = src.carte();
    if (carte_du_cache === c || suivant?.carte === c) return;
    const k = Math.min(2, COTE_CACHE / Math.max(c.largeur, c.hauteur));
    const meme_cadre = carte_du_cache && carte_du_cache.largeur === c.largeur && carte_du_cache.hauteur === c.hauteur;
    if (!cache || !meme_cadre || duree_cache < LOURD_MS) {
      const debut = performance.now();
      cache = nouvelle_toile(c, k, cache ?? undefined);
      bande_cache(cache, c, k, 0, c.hauteur);
      duree_cache = performance.now() - debut;
      cache_k = k;
      carte_du_cache = c;
      suivant = null;
      return;
    }
    suivant = { carte: c, toile: nouvelle_toile(c, k), k, bande: 0 };
    requestAnimationFrame(avancer_cache);
  };
  const avancer_cache = () => {
    const s = suivant;
    if (!s) return;
    // A newer change starts again from it.
    if (s.carte !== src.carte()) return mettre_a_jour_cache();
    const hauteur = s.carte.hauteur / BANDES_CACHE;
    const debut = performance.now();
    while (s.bande < BANDES_CACHE && performance.now() - debut < BUDGET_MS) {
      bande_cache(s.toile, s.carte, s.k, s.bande * hauteur, (s.bande + 1) * hauteur);
      s.bande++;
    }
    if (s.bande < BANDES_CACHE) return void requestAnimationFrame(avancer_cache);
    cache = s.toile;
    cache_k = s.k;
    carte_du_cache = s.carte;
    suivant = null;
    demander_image();
  };

  // The sharp drawing of one view and one document, band after band.
  let nette: { vue: Vue; carte: CarteMonde; toile: HTMLCanvasElement; bande: number; fini: boolean } | null = null;
  const lancer_nette = (v: Vue, c: CarteMonde) => {
    if (nette && nette.vue === v && nette.carte === c) return;
    const t = nette?.toile ?? document.createElement('canvas');
    t.width = toile().width;
    t.height = toile().height;
    nette = { vue: v, carte: c, toile: t, bande: 0, fini: false };
    requestAnimationFrame(avancer_nette);
  };
  const avancer_nette = () => {
    const n = nette;
    if (!n || n.fini) return;
    if (n.vue !== src.vue() || n.carte !== src.carte() || src.en_mouvement()) {
      nette = null;
      return;
    }
    const ctx = n.toile.getContext('2d', { willReadFrequently: true })!;
    const [l, h] = src.taille();
    const dpr = window.devicePixelRatio || 1;
    const v = n.vue;
    const hauteur = h / BANDES;
    const debut = performance.now();
    while (n.bande < BANDES && performance.now() - debut < BUDGET_MS) {
      const y0 = n.bande * hauteur;
      ctx.save();
      ctx.setTransform(dpr, 0, 0, dpr, 0, 0);
      ctx.beginPath();
      ctx.rect(0, y0, l, hauteur);
      ctx.clip();
      ctx.setTransform(dpr * v.zoom, 0, 0, dpr * v.zoom, dpr * v.x, dpr * v.y);
      const [x0, ya] = vers_carte(v, [0, y0]);
      const [x1, yb] = vers_carte(v, [l, y0 + hauteur]);
      dessiner_carte(ctx, n.carte, { pixel: 1 / v.zoom, avec_notes: true, visible: { x0, y0: ya, x1, y1: yb } });
      ctx.restore();
      // Canvas drawing is recorded and painted later; reading one pixel paints this band now,
      // inside this frame's budget, instead of all bands at once when the result is shown.
      ctx.getImageData(0, 0, 1, 1);
      n.bande++;
    }
    if (n.bande < BANDES) return void requestAnimationFrame(avancer_nette);
    n.fini = true;
    demander_image();
  };

  let image_demandee = false;
  const dessiner = (net: boolean) => {
    image_demandee = false;
    const dpr = window.devicePixelRatio || 1;
    const ctx = toile().getContext('2d')!;
    const v = src.vue();
    const c = src.carte();
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.clearRect(0, 0, toile().width, toile().height);
    ctx.setTransform(dpr * v.zoom, 0, 0, dpr * v.zoom, dpr * v.x, dpr * v.y);
    if (!src.avec_image()) {
      ctx.fillStyle = '#f4ecd8';
      ctx.fillRect(0, 0, c.largeur, c.hauteur);
    }
    ctx.strokeStyle = 'rgba(60,40,20,0.6)';
    ctx.lineWidth = 1 / v.zoom;
    ctx.strokeRect(0, 0, c.largeur, c.hauteur);
    mettre_a_jour_cache();
    // The bitmap while moving, or whenever it is as sharp as the screen; else the vectors of
    // the visible part, drawn in bands over a few frames and shown once whole.
    const n = nette;
    if (net && cache_k < v.zoom * dpr && n?.fini && n.vue === v && n.carte === c) {
      ctx.save();
      ctx.setTransform(1, 0, 0, 1, 0, 0);
      ctx.drawImage(n.toile, 0, 0);
      ctx.restore();
    } else {
      ctx.drawImage(cache!, 0, 0, c.largeur, c.hauteur);
      if (carte_du_cache !== c) dessiner_carte(ctx, ajouts(carte_du_cache!, c), { pixel: 1 / v.zoom, avec_notes: true });
      if (net && cache_k < v.zoom * dpr) lancer_nette(v, c);
    }
    src.dessus(ctx, v);
  };

  const demander_image = () => {
    if (image_demandee) return;
    image_demandee = true;
    requestAnimationFrame(() => dessiner(!src.en_mouvement()));
  };

  return { demander_image };
}
