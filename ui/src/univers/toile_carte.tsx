// The map surface: the picture as an <img> moved by CSS, the drawing on a canvas above it (see
// peintre_carte.ts), and every pointer and key gesture of the viewer and the editor's tools.
import { createEffect, createSignal, on, onCleanup, onMount, Show } from 'solid-js';
import type { CarteMonde, Point } from '../api/univers';
import { utiliser_zarn } from '../contexte';
import { creer_peintre } from './peintre_carte';
import { borner, dans_les_limites, distance, element, ferme_la_region, simplifier, toucher, type Selection } from './geometrie';
import type { Outil } from './vocabulaire';
import { deplacer, tout_voir, vers_carte, vers_ecran, zoomer, type Vue } from './vue';
import { CoucheTuiles, type SourceTuiles } from './tuiles_carte';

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
  // The SVG the picture is drawn from, whose tiles show closer in; null for a raster.
  tuiles: () => SourceTuiles | null;
  // The sentence in place of a picture Zarn could not draw; null otherwise.
  non_dessinee: () => string | null;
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
  refuser: (message: string) => void;
  textes: { nouvelle_region: string; nouveau_lieu: string; nom_du_lieu: string };
  // Ends the shape being drawn (also the "Terminer" button).
  terminer: (f: () => void) => void;
}

const TOLERANCE_PX = 10;
// Lines drawn as shapes, point by point.
const PAR_POINTS: Outil[] = ['chemin', 'region', 'brouillard', 'mesurer', 'echelle'];
// Tools that follow the pointer while it is down.
const AU_TRAIT: Outil[] = ['crayon', 'terrain'];

export function ToileCarte(props: PropsToile) {
  const z = utiliser_zarn();
  let boite!: HTMLDivElement;
  let toile!: HTMLCanvasElement;
  const [taille, poser_taille] = createSignal<[number, number]>([800, 500]);
  const [dpr, poser_dpr] = createSignal(window.devicePixelRatio || 1);
  // The view has not moved for a moment: what it shows is drawn sharp.
  const [au_repos, poser_au_repos] = createSignal(true);
  const [curseur, poser_curseur] = createSignal<Point | null>(null);
  const [trait, poser_trait] = createSignal<Point[] | null>(null);
  // The map while an element is dragged, before the move is kept.
  const [apercu, poser_apercu] = createSignal<CarteMonde | null>(null);
  let repos: number | undefined;
  let en_mouvement = false;
  const peintre = creer_peintre(() => toile, {
    carte: () => apercu() ?? props.carte(),
    vue: props.vue,
    avec_image: () => props.image() !== null,
    taille,
    en_mouvement: () => en_mouvement,
    dessus: (ctx, v) => dessiner_dessus(ctx, v),
  });
  const demander_image = peintre.demander_image;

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

  // Called for every view change: the bitmap until the view rests, then a sharp pass.
  const bouger = (v: Vue) => {
    en_mouvement = true;
    poser_au_repos(false);
    props.poser_vue(v);
    clearTimeout(repos);
    repos = window.setTimeout(() => {
      en_mouvement = false;
      poser_au_repos(true);
      demander_image();
    }, 140);
  };

  // The picture's arrival too: without it the parchment stays painted over it.
  createEffect(on([props.carte, apercu, props.image, props.non_dessinee], demander_image));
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

  // A picture Zarn could not draw: a frame at its place, its sentence amid the part of it in view.
  const place_non_dessinee = () => {
    const v = props.vue();
    const c = props.carte();
    const [l, h] = taille();
    const dans = (n: number, max: number) => Math.max(0, Math.min(max, n));
    const [x1, y1] = [v.x + c.largeur * v.zoom, v.y + c.hauteur * v.zoom];
    return {
      cadre: { left: `${v.x}px`, top: `${v.y}px`, width: `${c.largeur * v.zoom}px`, height: `${c.hauteur * v.zoom}px` },
      phrase: { left: `${(dans(v.x, l) + dans(x1, l)) / 2}px`, top: `${(dans(v.y, h) + dans(y1, h)) / 2}px` },
    };
  };

  onMount(() => {
    const ro = new ResizeObserver(() => {
      const r = boite.getBoundingClientRect();
      const densite = window.devicePixelRatio || 1;
      toile.width = Math.max(1, Math.round(r.width * densite));
      toile.height = Math.max(1, Math.round(r.height * densite));
      poser_dpr(densite);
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

  // A new element past the limits the server keeps is refused here, the map left as it was.
  const ajouter = (c: CarteMonde) => (dans_les_limites(c) ? props.changer(c) : props.refuser(z.t('uv.carte.limite')));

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
      poser_apercu(deplace);
    }
  };
  const listes_points: Partial<Record<Selection['sorte'], keyof CarteMonde>> = {
    repere: 'reperes',
    etiquette: 'etiquettes',
    note: 'notes',
    tampon: 'tampons',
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
      poser_apercu(null);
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
    // A tool's letter goes on to the map screen, which takes it from anywhere on it.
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
      <CoucheTuiles
        source={props.tuiles}
        carte={() => [props.carte().largeur, props.carte().hauteur]}
        vue={props.vue}
        boite={taille}
        dpr={dpr}
        au_repos={au_repos}
      />
      <canvas ref={toile} class="uv-toile-dessin" />
      <Show when={props.non_dessinee()}>
        {(phrase) => (
          <>
            <div class="uv-non-dessinee-cadre" style={place_non_dessinee().cadre} />
            <p class="uv-non-dessinee" role="status" style={place_non_dessinee().phrase}>
              {phrase()}
            </p>
          </>
        )}
      </Show>
    </div>
  );
}
