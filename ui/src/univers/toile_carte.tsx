// The map surface: the picture as an <img> moved by CSS, the drawing on a canvas above it, and
// every pointer and key gesture of the viewer and the editor's tools.
//
// While the view moves, the drawing comes from a bitmap of the whole map made once per change of
// the document, so a frame is two draws whatever the map holds; once the view rests, the drawing
// is made again in vectors at the current zoom, so it stays sharp.
import { createEffect, createSignal, on, onCleanup, onMount, Show } from 'solid-js';
import type { CarteMonde, Point } from '../api/univers';
import { utiliser_zarn } from '../contexte';
import { dessiner_carte } from './dessin_carte';
import { borner, distance, element, ferme_la_region, simplifier, toucher, type Selection } from './geometrie';
import { outil_de_lettre, type Outil } from './vocabulaire';
import { deplacer, tout_voir, vers_carte, vers_ecran, zoomer, type Vue } from './vue';

export interface OptionsOutils {
  symbole: string;
  genre_chemin: string;
  biome: string;
  tampon: string;
  rayon: number;
  taille_tampon: number;
  couleur: number;
}

// A sheet waiting to be placed from its own screen.
export interface APoser {
  fiche_id: string;
  nom: string;
  genre: string;
}

export interface PropsToile {
  carte: () => CarteMonde;
  changer: (c: CarteMonde) => void;
  image: () => string | null;
  modifier: () => boolean;
  outil: () => Outil;
  choisir_outil: (o: Outil) => void;
  options: () => OptionsOutils;
  selection: () => Selection | null;
  selectionner: (s: Selection | null) => void;
  ouvrir_fiche: (id: string) => void;
  a_poser: () => APoser | null;
  pose_faite: () => void;
  vue: () => Vue;
  poser_vue: (v: Vue) => void;
  points: () => Point[];
  poser_points: (p: Point[]) => void;
  mesure: (p: Point[]) => void;
  demander_echelle: (a: Point, b: Point) => void;
  annuler: () => void;
  refaire: () => void;
  retirer_selection: () => void;
  textes: { nouvelle_region: string; nouveau_lieu: string; nom_du_lieu: string };
  // Ends the shape being drawn (also the "Terminer" button).
  terminer: (f: () => void) => void;
}

const TOLERANCE_PX = 10;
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
  const neufs = <T,>(a: T[], b: T[]) => {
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
// Lines drawn as shapes, point by point.
const PAR_POINTS: Outil[] = ['chemin', 'region', 'brouillard', 'mesurer', 'echelle'];
// Tools that follow the pointer while it is down.
const AU_TRAIT: Outil[] = ['crayon', 'terrain'];

export function ToileCarte(props: PropsToile) {
  const z = utiliser_zarn();
  let boite!: HTMLDivElement;
  let toile!: HTMLCanvasElement;
  const [taille, poser_taille] = createSignal<[number, number]>([800, 500]);
  const [curseur, poser_curseur] = createSignal<Point | null>(null);
  const [trait, poser_trait] = createSignal<Point[] | null>(null);

  // The whole-map bitmap and the document it shows. A map light enough is drawn again at once
  // after a change; a heavy one is drawn again in bands over a few frames, the old bitmap shown
  // meanwhile with what changed drawn over it.
  let cache: HTMLCanvasElement | null = null;
  let cache_k = 1;
  let carte_du_cache: CarteMonde | null = null;
  let duree_cache = 0;
  let suivant: { carte: CarteMonde; toile: HTMLCanvasElement; k: number; bande: number } | null = null;
  let repos: number | undefined;
  let en_mouvement = false;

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
    const c = props.carte();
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
    if (s.carte !== props.carte()) return mettre_a_jour_cache();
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
    t.width = toile.width;
    t.height = toile.height;
    nette = { vue: v, carte: c, toile: t, bande: 0, fini: false };
    requestAnimationFrame(avancer_nette);
  };
  const avancer_nette = () => {
    const n = nette;
    if (!n || n.fini) return;
    if (n.vue !== props.vue() || n.carte !== props.carte() || en_mouvement) {
      nette = null;
      return;
    }
    const ctx = n.toile.getContext('2d', { willReadFrequently: true })!;
    const [l, h] = taille();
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
    const ctx = toile.getContext('2d')!;
    const v = props.vue();
    const c = props.carte();
    ctx.setTransform(1, 0, 0, 1, 0, 0);
    ctx.clearRect(0, 0, toile.width, toile.height);
    ctx.setTransform(dpr * v.zoom, 0, 0, dpr * v.zoom, dpr * v.x, dpr * v.y);
    if (!props.image()) {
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
    dessiner_dessus(ctx, v);
  };

  // What is being drawn now, the selection and the keyboard cursor, in screen-sized strokes.
  const dessiner_dessus = (ctx: CanvasRenderingContext2D, v: Vue) => {
    const px = 1 / v.zoom;
    const pts = trait() ?? props.points();
    if (pts.length) {
      ctx.strokeStyle = '#e0402a';
      ctx.lineWidth = 2 * px;
      ctx.setLineDash([6 * px, 4 * px]);
      ctx.beginPath();
      pts.forEach(([x, y], i) => (i ? ctx.lineTo(x, y) : ctx.moveTo(x, y)));
      const k = curseur();
      if (k && !trait()) ctx.lineTo(k[0], k[1]);
      ctx.stroke();
      ctx.setLineDash([]);
      ctx.fillStyle = '#e0402a';
      for (const [x, y] of pts) ctx.fillRect(x - 3 * px, y - 3 * px, 6 * px, 6 * px);
    }
    const s = props.selection();
    if (s) {
      ctx.strokeStyle = '#1d7fe0';
      ctx.lineWidth = 3 * px;
      const e = element(props.carte(), s) as { x?: number; y?: number; points?: Point[] } | Point[] | undefined;
      if (e) {
        const liste = Array.isArray(e) ? e : e.points;
        if (liste) {
          ctx.beginPath();
          liste.forEach(([x, y], i) => (i ? ctx.lineTo(x, y) : ctx.moveTo(x, y)));
          if (s.sorte === 'zone' || s.sorte === 'brouillard') ctx.closePath();
          ctx.stroke();
        } else if (!Array.isArray(e) && e.x !== undefined && e.y !== undefined) {
          ctx.beginPath();
          ctx.arc(e.x, e.y, 14 * px, 0, Math.PI * 2);
          ctx.stroke();
        }
      }
    }
    const k = curseur();
    if (k && clavier_actif) {
      ctx.strokeStyle = '#1d7fe0';
      ctx.lineWidth = 2 * px;
      ctx.beginPath();
      ctx.moveTo(k[0] - 12 * px, k[1]);
      ctx.lineTo(k[0] + 12 * px, k[1]);
      ctx.moveTo(k[0], k[1] - 12 * px);
      ctx.lineTo(k[0], k[1] + 12 * px);
      ctx.stroke();
    }
  };

  const demander_image = () => {
    if (image_demandee) return;
    image_demandee = true;
    requestAnimationFrame(() => dessiner(!en_mouvement));
  };

  // Called for every view change: the bitmap until the view rests, then a sharp pass.
  const bouger = (v: Vue) => {
    en_mouvement = true;
    props.poser_vue(v);
    clearTimeout(repos);
    repos = window.setTimeout(() => {
      en_mouvement = false;
      demander_image();
    }, 140);
  };

  createEffect(on(props.carte, demander_image));
  createEffect(on([props.vue, props.selection, props.points, trait, curseur, taille], demander_image));

  // The picture follows the view through its CSS transform.
  const style_image = () => {
    const v = props.vue();
    const c = props.carte();
    return {
      width: `${c.largeur}px`,
      height: `${c.hauteur}px`,
      transform: `translate(${v.x}px, ${v.y}px) scale(${v.zoom})`,
    };
  };

  onMount(() => {
    const ro = new ResizeObserver(() => {
      const r = boite.getBoundingClientRect();
      const dpr = window.devicePixelRatio || 1;
      toile.width = Math.max(1, Math.round(r.width * dpr));
      toile.height = Math.max(1, Math.round(r.height * dpr));
      poser_taille([r.width, r.height]);
    });
    ro.observe(boite);
    onCleanup(() => ro.disconnect());
    const molette = (e: WheelEvent) => {
      e.preventDefault();
      const r = boite.getBoundingClientRect();
      bouger(zoomer(props.vue(), Math.exp(-e.deltaY * 0.0015), [e.clientX - r.left, e.clientY - r.top]));
    };
    boite.addEventListener('wheel', molette, { passive: false });
    onCleanup(() => boite.removeEventListener('wheel', molette));
  });
  onCleanup(() => clearTimeout(repos));

  const point_ecran = (e: { clientX: number; clientY: number }): Point => {
    const r = boite.getBoundingClientRect();
    return [e.clientX - r.left, e.clientY - r.top];
  };
  const point_carte = (e: { clientX: number; clientY: number }): Point => {
    const c = props.carte();
    return borner(vers_carte(props.vue(), point_ecran(e)), c.largeur, c.hauteur);
  };
  const tolerance = () => TOLERANCE_PX / props.vue().zoom;

  // Pointers down, for dragging and pinching.
  const pointeurs = new Map<number, Point>();
  let geste: { sorte: 'vue' | 'deplacer' | 'trait' | 'rien'; depart: Point; bouge: boolean; sel?: Selection; origine?: Point } | null =
    null;
  let espace = false;
  let clavier_actif = false;

  const ajouter = (c: CarteMonde) => props.changer(c);

  // The tools that act on one touch.
  const toucher_outil = (p: Point) => {
    const c = props.carte();
    const o = props.outil();
    const opt = props.options();
    const poser = props.a_poser();
    if (poser && (o === 'punaise' || o === 'choisir')) {
      const symbole = poser.genre === 'personnage' ? 'personnage' : opt.symbole;
      ajouter({
        ...c,
        reperes: [...c.reperes, { nom: poser.nom, fiche_id: poser.fiche_id, x: p[0], y: p[1], symbole, periode: { de: null, a: null } }],
      });
      props.selectionner({ sorte: 'repere', index: c.reperes.length });
      props.pose_faite();
      return;
    }
    switch (o) {
      case 'choisir':
        return props.selectionner(toucher(c, p, tolerance()));
      case 'punaise':
        ajouter({
          ...c,
          reperes: [
            ...c.reperes,
            { nom: props.textes.nouveau_lieu, fiche_id: null, x: p[0], y: p[1], symbole: opt.symbole, periode: { de: null, a: null } },
          ],
        });
        return props.selectionner({ sorte: 'repere', index: c.reperes.length });
      case 'texte':
        ajouter({
          ...c,
          etiquettes: [
            ...c.etiquettes,
            { texte: props.textes.nom_du_lieu, x: p[0], y: p[1], taille: 2, angle: 0, courbe: 0, periode: { de: null, a: null } },
          ],
        });
        return props.selectionner({ sorte: 'etiquette', index: c.etiquettes.length });
      case 'note':
        ajouter({ ...c, notes: [...c.notes, { texte: '', x: p[0], y: p[1] }] });
        return props.selectionner({ sorte: 'note', index: c.notes.length });
      case 'decor':
        return ajouter({ ...c, tampons: [...c.tampons, { genre: opt.tampon, x: p[0], y: p[1], taille: opt.taille_tampon }] });
      case 'gomme': {
        const s = toucher(c, p, tolerance());
        if (s) {
          props.selectionner(s);
          props.retirer_selection();
        }
        return;
      }
      default:
        if (PAR_POINTS.includes(o)) return poser_point(p);
    }
  };

  const poser_point = (p: Point) => {
    const o = props.outil();
    const pts = props.points();
    if ((o === 'region' || o === 'brouillard') && ferme_la_region(pts, p, tolerance())) return finir();
    const suite = [...pts, p];
    props.poser_points(suite);
    if (o === 'mesurer') props.mesure(suite);
    if (o === 'echelle' && suite.length === 2) {
      props.demander_echelle(suite[0], suite[1]);
      props.poser_points([]);
    }
  };

  // Ends the shape being drawn, if it has enough points.
  const finir = () => {
    const c = props.carte();
    const o = props.outil();
    const pts = props.points();
    const opt = props.options();
    const periode = { de: null, a: null };
    if (o === 'chemin' && pts.length >= 2) {
      ajouter({ ...c, chemins: [...c.chemins, { genre: opt.genre_chemin, nom: '', fiche_id: null, points: pts, periode }] });
      props.selectionner({ sorte: 'chemin', index: c.chemins.length });
    } else if (o === 'region' && pts.length >= 3) {
      ajouter({
        ...c,
        zones: [
          ...c.zones,
          { nom: props.textes.nouvelle_region, fiche_id: null, couleur: opt.couleur, biome: opt.biome, points: pts, periode },
        ],
      });
      props.selectionner({ sorte: 'zone', index: c.zones.length });
    } else if (o === 'brouillard' && pts.length >= 3) {
      ajouter({ ...c, brouillard: [...c.brouillard, pts] });
    } else if (o !== 'mesurer') return;
    props.poser_points([]);
  };
  props.terminer(finir);

  const bas = (e: PointerEvent) => {
    boite.focus({ preventScroll: true });
    clavier_actif = false;
    boite.setPointerCapture(e.pointerId);
    pointeurs.set(e.pointerId, point_ecran(e));
    if (pointeurs.size === 2) {
      geste = { sorte: 'vue', depart: point_ecran(e), bouge: true };
      return;
    }
    const p = point_carte(e);
    const o = props.outil();
    const modifier = props.modifier();
    if (!modifier || o === 'main' || espace || e.button === 1) {
      geste = { sorte: 'vue', depart: point_ecran(e), bouge: false };
      return;
    }
    if (AU_TRAIT.includes(o)) {
      geste = { sorte: 'trait', depart: point_ecran(e), bouge: false };
      poser_trait([p]);
      return;
    }
    if (o === 'choisir') {
      const s = toucher(props.carte(), p, tolerance());
      const e2 = s ? (element(props.carte(), s) as { x?: number }) : null;
      if (s && e2 && typeof e2.x === 'number') {
        props.selectionner(s);
        geste = { sorte: 'deplacer', depart: point_ecran(e), bouge: false, sel: s, origine: p };
        return;
      }
      geste = { sorte: 'vue', depart: point_ecran(e), bouge: false };
      return;
    }
    geste = { sorte: 'rien', depart: point_ecran(e), bouge: false };
  };

  let deplace: CarteMonde | null = null;
  const mouvement = (e: PointerEvent) => {
    const ici = point_ecran(e);
    poser_curseur(vers_carte(props.vue(), ici));
    if (!geste) return;
    const avant = pointeurs.get(e.pointerId);
    if (pointeurs.size === 2 && avant) {
      // Two fingers: the zoom follows their spread, the view their middle.
      const autres = [...pointeurs.entries()].find(([id]) => id !== e.pointerId)![1];
      const ecart_avant = distance(avant, autres);
      const ecart = distance(ici, autres);
      pointeurs.set(e.pointerId, ici);
      if (ecart_avant > 0) {
        const milieu: Point = [(ici[0] + autres[0]) / 2, (ici[1] + autres[1]) / 2];
        bouger(deplacer(zoomer(props.vue(), ecart / ecart_avant, milieu), (ici[0] - avant[0]) / 2, (ici[1] - avant[1]) / 2));
      }
      return;
    }
    if (avant) pointeurs.set(e.pointerId, ici);
    if (!geste.bouge && distance(ici, geste.depart) > 4) geste.bouge = true;
    if (!geste.bouge || !avant) return;
    if (geste.sorte === 'vue') bouger(deplacer(props.vue(), ici[0] - avant[0], ici[1] - avant[1]));
    else if (geste.sorte === 'trait') poser_trait([...(trait() ?? []), point_carte(e)]);
    else if (geste.sorte === 'deplacer' && geste.sel) {
      const p = point_carte(e);
      const base = deplace ?? props.carte();
      const s = geste.sel;
      deplace = { ...base };
      const liste = [...(base[listes_points[s.sorte]!] as Array<{ x: number; y: number }>)];
      liste[s.index] = { ...liste[s.index], x: p[0], y: p[1] };
      (deplace as unknown as Record<string, unknown>)[listes_points[s.sorte]!] = liste;
      dessiner_deplace(deplace);
    }
  };
  const listes_points: Partial<Record<Selection['sorte'], keyof CarteMonde>> = {
    repere: 'reperes',
    etiquette: 'etiquettes',
    note: 'notes',
    tampon: 'tampons',
  };
  let apercu: CarteMonde | null = null;
  const dessiner_deplace = (c: CarteMonde) => {
    apercu = c;
    requestAnimationFrame(() => {
      if (!apercu) return;
      const ctx = toile.getContext('2d')!;
      const v = props.vue();
      const dpr = window.devicePixelRatio || 1;
      ctx.setTransform(1, 0, 0, 1, 0, 0);
      ctx.clearRect(0, 0, toile.width, toile.height);
      ctx.setTransform(dpr * v.zoom, 0, 0, dpr * v.zoom, dpr * v.x, dpr * v.y);
      dessiner_carte(ctx, apercu, { pixel: 1 / v.zoom, avec_notes: true });
    });
  };

  const haut = (e: PointerEvent) => {
    pointeurs.delete(e.pointerId);
    const g = geste;
    if (pointeurs.size > 0) return;
    geste = null;
    if (!g) return;
    if (g.sorte === 'trait') {
      const pts = trait() ?? [];
      poser_trait(null);
      const c = props.carte();
      const o = props.options();
      const simples = simplifier(pts, 0.75 / props.vue().zoom);
      if (props.outil() === 'crayon' && simples.length >= 2) ajouter({ ...c, traits: [...c.traits, simples] });
      if (props.outil() === 'terrain' && simples.length >= 1)
        ajouter({ ...c, terrains: [...c.terrains, { biome: o.biome === 'aucun' ? 'plaine' : o.biome, rayon: o.rayon, points: simples }] });
      return;
    }
    if (g.sorte === 'deplacer' && deplace) {
      const fin = deplace;
      deplace = null;
      apercu = null;
      ajouter(fin);
      return;
    }
    if (g.bouge) return;
    // A touch without a drag.
    const p = point_carte(e);
    if (!props.modifier()) {
      const s = toucher(props.carte(), p, tolerance(), false);
      props.selectionner(s);
      const el = s ? (element(props.carte(), s) as { fiche_id?: string | null }) : null;
      if (el?.fiche_id) props.ouvrir_fiche(el.fiche_id);
      return;
    }
    if (g.sorte === 'rien' || g.sorte === 'vue' || g.sorte === 'deplacer') toucher_outil(p);
  };

  const double = (e: MouseEvent) => {
    if (props.modifier() && props.outil() === 'chemin') {
      e.preventDefault();
      // The double click's second touch added the same point again.
      const pts = props.points();
      if (pts.length >= 2 && distance(pts[pts.length - 1], pts[pts.length - 2]) < tolerance()) props.poser_points(pts.slice(0, -1));
      finir();
    }
  };

  // Keys of the surface: tools, history, zoom, the keyboard cursor (arrows, Space to touch).
  const touche = (e: KeyboardEvent) => {
    const c = props.carte();
    const [l, h] = taille();
    const ctrl = e.ctrlKey || e.metaKey;
    if (ctrl && e.key.toLowerCase() === 'z') {
      e.preventDefault();
      return e.shiftKey ? props.refaire() : props.annuler();
    }
    if (ctrl && e.key.toLowerCase() === 'y') {
      e.preventDefault();
      return props.refaire();
    }
    if (ctrl || e.altKey) return;
    const centre: Point = [l / 2, h / 2];
    switch (e.key) {
      case '+':
      case '=':
        e.preventDefault();
        return bouger(zoomer(props.vue(), 1.25, centre));
      case '-':
      case '−':
        e.preventDefault();
        return bouger(zoomer(props.vue(), 0.8, centre));
      case '0':
        e.preventDefault();
        return bouger(tout_voir(c.largeur, c.hauteur, l, h));
      case 'Enter':
        if (props.points().length) {
          e.preventDefault();
          finir();
        }
        return;
      case 'Escape':
        if (props.points().length) {
          e.preventDefault();
          e.stopPropagation();
          props.poser_points([]);
        } else if (props.selection()) {
          e.preventDefault();
          props.selectionner(null);
        }
        return;
      case 'Delete':
      case 'Backspace':
        if (props.modifier() && props.selection()) {
          e.preventDefault();
          props.retirer_selection();
        }
        return;
      case ' ': {
        e.preventDefault();
        if (e.repeat) return;
        espace = true;
        const k = curseur();
        if (clavier_actif && k) props.modifier() ? toucher_outil(borner(k, c.largeur, c.hauteur)) : ouvrir_au_curseur(k);
        return;
      }
      case 'ArrowLeft':
      case 'ArrowRight':
      case 'ArrowUp':
      case 'ArrowDown': {
        e.preventDefault();
        const pas = (e.shiftKey ? 40 : 10) / props.vue().zoom;
        const k = clavier_actif && curseur() ? curseur()! : vers_carte(props.vue(), centre);
        clavier_actif = true;
        const dx = e.key === 'ArrowLeft' ? -pas : e.key === 'ArrowRight' ? pas : 0;
        const dy = e.key === 'ArrowUp' ? -pas : e.key === 'ArrowDown' ? pas : 0;
        const suite = borner([k[0] + dx, k[1] + dy], c.largeur, c.hauteur);
        poser_curseur(suite);
        // The view follows the cursor when it reaches an edge.
        const [sx, sy] = vers_ecran(props.vue(), suite);
        if (sx < 20 || sy < 20 || sx > l - 20 || sy > h - 20) bouger(deplacer(props.vue(), -dx * props.vue().zoom, -dy * props.vue().zoom));
        return;
      }
    }
    if (props.modifier() && e.key.length === 1) {
      const o = outil_de_lettre(e.key);
      if (o) {
        e.preventDefault();
        props.choisir_outil(o);
      }
    }
  };
  const ouvrir_au_curseur = (k: Point) => {
    const s = toucher(props.carte(), k, tolerance(), false);
    props.selectionner(s);
    const el = s ? (element(props.carte(), s) as { fiche_id?: string | null }) : null;
    if (el?.fiche_id) props.ouvrir_fiche(el.fiche_id);
  };

  return (
    <div
      ref={boite}
      class="uv-toile"
      classList={{ 'uv-toile-main': !props.modifier() || props.outil() === 'main' }}
      tabindex="0"
      role="application"
      aria-roledescription={z.t('uv.carte.surface')}
      aria-label={z.t('uv.carte.surface_aide')}
      onPointerDown={bas}
      onPointerMove={mouvement}
      onPointerUp={haut}
      onPointerCancel={haut}
      onPointerLeave={() => poser_curseur(clavier_actif ? curseur() : null)}
      onDblClick={double}
      onKeyDown={touche}
      onKeyUp={(e) => e.key === ' ' && (espace = false)}
    >
      <Show when={props.image()}>{(src) => <img class="uv-toile-image" src={src()} alt="" draggable={false} style={style_image()} />}</Show>
      <canvas ref={toile} class="uv-toile-dessin" />
    </div>
  );
}
