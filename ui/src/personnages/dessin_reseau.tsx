import { createEffect, on, onCleanup, onMount } from 'solid-js';
import { TONS, type Ton } from '../api/personnages';
import type { Id } from '../routes';
import { cadrer, centrer_sur, lien_touche, noeud_touche, tenir, vers_ecran, vers_monde, zoomer } from './dessin';
import { disposition_initiale, pas_disposition, type Disposition, type Point } from './disposition';
import type { Vue } from './etat_local';
import { moteur_reseau } from './moteur_reseau';

export interface NoeudVu {
  id: Id;
  nom: string;
  r: number;
  principal: boolean;
}

export interface LienVu {
  a: number;
  b: number;
  ton: Ton;
  relation: Id;
}

// What the buttons around the drawing ask of it.
export interface Commandes {
  zoomer: (facteur: number) => void;
  recentrer: () => void;
  aller_a: (i: number) => void;
}

const TAILLE_GROUPE = ['--region-0', '--region-1', '--region-2', '--region-3'];
// A dash pattern per tone, so that tones differ by more than their colour.
const TRAITS: Record<Ton, number[]> = { allie: [], rival: [9, 5], amour: [], famille: [], mentor: [14, 4, 3, 4], neutre: [3, 5] };
const DEPLACEMENT_CLIC = 5;
const AVANCE_MS = 8;

interface Couleurs {
  tons: Record<Ton, string>;
  regions: string[];
  encre: string;
  encre2: string;
  fond: string;
  surface: string;
  vive: string;
  repere: string;
  police: string;
}

// Tokens resolved through a probe element: the canvas needs plain colours.
function lire_couleurs(hote: HTMLElement): Couleurs {
  const sonde = document.createElement('span');
  sonde.hidden = true;
  hote.append(sonde);
  const couleur = (jeton: string) => {
    sonde.style.color = `var(${jeton})`;
    return getComputedStyle(sonde).color;
  };
  const c: Couleurs = {
    tons: Object.fromEntries(TONS.map((t) => [t, couleur(`--ton-${t}`)])) as Record<Ton, string>,
    regions: TAILLE_GROUPE.map(couleur),
    encre: couleur('--encre'),
    encre2: couleur('--encre-2'),
    fond: couleur('--creux'),
    surface: couleur('--surface'),
    vive: couleur('--vive'),
    repere: couleur('--repere'),
    police: getComputedStyle(hote).fontFamily,
  };
  sonde.remove();
  return c;
}

// The network on a canvas: the layout settles off the page's thread (moteur_reseau.ts) and each
// state it sends is drawn at the next frame; nodes can be grabbed, the view dragged and zoomed
// (wheel, two fingers, keys). Touching a node opens the portrait, touching a link its sheet. The
// canvas says `data-pose` once nothing moves.
export function DessinReseau(props: {
  noeuds: NoeudVu[];
  liens_disposition: Array<[number, number]>;
  groupes: Int32Array;
  liens: LienVu[];
  attenues: ReadonlySet<number>;
  montrer_groupes: boolean;
  libelle_groupe: (centre: number) => string;
  selection: number;
  choisir: (i: number) => void;
  ouvrir_noeud: (i: number) => void;
  ouvrir_lien: (relation: Id) => void;
  positions: Map<Id, Point>;
  vue: Vue | null;
  garder_vue: (v: Vue) => void;
  commandes: (c: Commandes) => void;
  aria: string;
}) {
  let hote!: HTMLDivElement;
  let toile!: HTMLCanvasElement;
  let d: Disposition = disposition_initiale([], [], { x: 0, y: 0 });
  let vue: Vue = props.vue ?? { echelle: 1, tx: 0, ty: 0 };
  let cadree = props.vue !== null;
  let largeur = 0;
  let hauteur = 0;
  let couleurs: Couleurs | null = null;
  let cle_couleurs = '';
  let image = 0;
  let posee = false; // the last state the layout sent had settled
  let survol = -1; // index of the hovered link
  const pointeurs = new Map<number, Point>();
  let geste:
    | { sorte: 'noeud'; i: number; depart: Point; bouge: boolean }
    | { sorte: 'vue'; depart: Point; vue0: Vue; bouge: boolean }
    | { sorte: 'pince'; ecart0: number; vue0: Vue; milieu: Point }
    | null = null;

  const centre = { x: 0, y: 0 };

  const poser_vue = (v: Vue) => {
    vue = v;
    props.garder_vue(v);
    dessiner();
  };

  const couleurs_a_jour = (): Couleurs => {
    const r = document.documentElement;
    const cle = ['data-theme', 'data-palette', 'data-mode'].map((a) => r.getAttribute(a)).join('|');
    if (!couleurs || cle !== cle_couleurs) {
      couleurs = lire_couleurs(hote);
      cle_couleurs = cle;
    }
    return couleurs;
  };

  // Positions are kept by character, so that a reload of the data moves nothing already placed.
  const reconstruire = () => {
    const n = props.noeuds;
    const avant = new Map<Id, number>();
    const ancien = d;
    // The ids of the previous layout are those of the previous nodes: remember them by index.
    reconstruire.ids.forEach((id, i) => avant.set(id, i));
    const nouvelle = disposition_initiale(
      n.map((x) => x.r),
      props.liens_disposition,
      centre,
      Array.from(props.groupes),
    );
    let connus = 0;
    n.forEach((x, i) => {
      const j = avant.get(x.id);
      const garde = j !== undefined ? { x: ancien.x[j], y: ancien.y[j] } : props.positions.get(x.id);
      if (garde) {
        nouvelle.x[i] = garde.x;
        nouvelle.y[i] = garde.y;
        connus++;
      }
    });
    // Nothing new: the layout only adjusts; new characters or links wake it up more.
    nouvelle.force = connus === n.length && n.length > 0 ? 0.3 : 1;
    d = nouvelle;
    reconstruire.ids = n.map((x) => x.id);
    if (!cadree && largeur > 0) {
      // First time: run the layout ahead so that the first frame is already readable, within a
      // few milliseconds so that a large cast does not hold the opening of the tab.
      const fin = performance.now() + AVANCE_MS;
      for (let k = 0; k < 60 && performance.now() < fin; k++) d = pas_disposition(d, centre);
      vue = cadrer(d, largeur, hauteur);
      cadree = true;
    }
    relancer();
  };
  reconstruire.ids = [] as Id[];

  const garder_positions = () => {
    reconstruire.ids.forEach((id, i) => props.positions.set(id, { x: d.x[i], y: d.y[i] }));
  };

  // The positions of each state the layout sends; its speeds stay with the layout.
  const moteur = moteur_reseau((p) => {
    d = { ...d, x: p.x, y: p.y };
    posee = p.posee;
    planifier();
  });
  onCleanup(() => moteur.arreter());

  const planifier = () => {
    if (image === 0) image = requestAnimationFrame(image_suivante);
  };

  const image_suivante = () => {
    image = 0;
    dessiner();
    if (posee && geste?.sorte !== 'noeud') {
      garder_positions();
      toile.setAttribute('data-pose', '');
    }
  };

  // The layout moves again: from this state, or with a node held or let go.
  const mouvement = () => {
    posee = false;
    toile?.removeAttribute('data-pose');
    planifier();
  };
  const relancer = () => {
    mouvement();
    moteur.lancer(d, centre);
  };
  const tenir_noeud = (i: number, p: Point | null) => {
    d = tenir(d, i, p);
    moteur.tenir(i, p);
    mouvement();
  };

  const dessiner = () => {
    // An opaque canvas: the page has nothing to blend under it, each frame.
    const ctx = toile?.getContext('2d', { alpha: false });
    if (!ctx || largeur === 0) return;
    const c = couleurs_a_jour();
    const dpr = window.devicePixelRatio || 1;
    ctx.setTransform(dpr, 0, 0, dpr, 0, 0);
    ctx.fillStyle = c.fond;
    ctx.fillRect(0, 0, largeur, hauteur);
    ctx.setTransform(dpr * vue.echelle, 0, 0, dpr * vue.echelle, dpr * vue.tx, dpr * vue.ty);

    if (props.montrer_groupes) dessiner_groupes(ctx, c);

    // Links are drawn one device pixel wide: a thin line is what a canvas without a graphics
    // card draws fast enough for a thousand of them; only the few that stand out are wider.
    const choisi = props.selection;
    const fin = Math.max(1, Math.round(dpr)) / (vue.echelle * dpr);
    ctx.lineWidth = fin;
    for (const t of TONS) {
      ctx.beginPath();
      for (const l of props.liens) {
        if (l.ton !== t) continue;
        ctx.moveTo(d.x[l.a], d.y[l.a]);
        ctx.lineTo(d.x[l.b], d.y[l.b]);
      }
      ctx.strokeStyle = c.tons[t];
      ctx.setLineDash(TRAITS[t].map((x) => x / vue.echelle));
      ctx.stroke();
    }
    ctx.setLineDash([]);
    ctx.lineCap = 'round';
    ctx.lineWidth = 4 / vue.echelle;
    props.liens.forEach((l, k) => {
      if (k !== survol && l.a !== choisi && l.b !== choisi) return;
      ctx.beginPath();
      ctx.moveTo(d.x[l.a], d.y[l.a]);
      ctx.lineTo(d.x[l.b], d.y[l.b]);
      ctx.strokeStyle = c.tons[l.ton];
      ctx.stroke();
    });

    // While the layout still moves only the main names are written: hundreds of names are most
    // of a frame's drawing, and moving names are not read.
    const noms = vue.echelle >= 0.55 && posee;
    const taille = Math.round(13 / Math.min(1, vue.echelle));
    ctx.font = `700 ${taille}px ${c.police}`;
    ctx.textAlign = 'center';
    ctx.textBaseline = 'top';
    // A node is two filled discs (its rim, then its face): filling is cheap, a wide stroke is not.
    const bord = 2.5;
    props.noeuds.forEach((n, i) => {
      ctx.globalAlpha = props.attenues.has(i) ? 0.4 : 1;
      if (i === choisi) {
        ctx.beginPath();
        ctx.arc(d.x[i], d.y[i], d.r[i] + 7, 0, Math.PI * 2);
        ctx.fillStyle = c.repere;
        ctx.fill();
      }
      ctx.beginPath();
      ctx.arc(d.x[i], d.y[i], d.r[i], 0, Math.PI * 2);
      ctx.fillStyle = n.principal ? c.encre : c.vive;
      ctx.fill();
      ctx.beginPath();
      ctx.arc(d.x[i], d.y[i], d.r[i] - bord, 0, Math.PI * 2);
      ctx.fillStyle = n.principal ? c.vive : c.surface;
      ctx.fill();
      if (noms || n.principal || i === choisi) {
        ctx.fillStyle = c.encre;
        ctx.fillText(n.nom.length > 22 ? n.nom.slice(0, 21) + '…' : n.nom, d.x[i], d.y[i] + d.r[i] + 4);
      }
    });
    ctx.globalAlpha = 1;
  };

  const dessiner_groupes = (ctx: CanvasRenderingContext2D, c: Couleurs) => {
    const membres = new Map<number, number[]>();
    props.groupes.forEach((g, i) => {
      if (g < 0) return;
      const m = membres.get(g);
      if (m) m.push(i);
      else membres.set(g, [i]);
    });
    let k = 0;
    ctx.textAlign = 'center';
    ctx.textBaseline = 'bottom';
    ctx.font = `700 ${Math.round(14 / Math.min(1, vue.echelle))}px ${c.police}`;
    for (const [centre_g, m] of membres) {
      if (m.length < 2) continue;
      let sx = 0;
      let sy = 0;
      for (const i of m) {
        sx += d.x[i];
        sy += d.y[i];
      }
      const cx = sx / m.length;
      const cy = sy / m.length;
      let r = 0;
      for (const i of m) r = Math.max(r, Math.hypot(d.x[i] - cx, d.y[i] - cy) + d.r[i] + 18);
      ctx.beginPath();
      ctx.arc(cx, cy, r, 0, Math.PI * 2);
      ctx.globalAlpha = 0.45;
      ctx.fillStyle = c.regions[k++ % c.regions.length];
      ctx.fill();
      ctx.globalAlpha = 1;
      ctx.fillStyle = c.encre2;
      ctx.fillText(props.libelle_groupe(centre_g), cx, cy - r - 2);
    }
  };

  const point = (e: PointerEvent | WheelEvent): Point => {
    const b = toile.getBoundingClientRect();
    return { x: e.clientX - b.left, y: e.clientY - b.top };
  };

  const commandes: Commandes = {
    zoomer: (f) => poser_vue(zoomer(vue, f, { x: largeur / 2, y: hauteur / 2 })),
    recentrer: () => poser_vue(cadrer(d, largeur, hauteur)),
    aller_a: (i) => {
      if (i < 0 || i >= d.x.length) return;
      poser_vue(centrer_sur(vue, { x: d.x[i], y: d.y[i] }, largeur, hauteur));
    },
  };

  onMount(() => {
    props.commandes(commandes);
    const taille = () => {
      const dpr = window.devicePixelRatio || 1;
      // A hidden drawing has no size: it keeps the one it had.
      if (hote.clientWidth === 0 || hote.clientHeight === 0) return;
      // What was in the middle stays in the middle when the drawing changes size.
      if (largeur > 0) vue = { ...vue, tx: vue.tx + (hote.clientWidth - largeur) / 2, ty: vue.ty + (hote.clientHeight - hauteur) / 2 };
      largeur = hote.clientWidth;
      hauteur = hote.clientHeight;
      toile.width = Math.round(largeur * dpr);
      toile.height = Math.round(hauteur * dpr);
      // The layout started before the drawing had a size: the view frames where it stands.
      if (!cadree && d.x.length > 0) {
        vue = cadrer(d, largeur, hauteur);
        cadree = true;
      }
      dessiner();
    };
    // The first size comes with the first layout of the tab, not read before it.
    const obs = new ResizeObserver(taille);
    obs.observe(hote);
    onCleanup(() => {
      obs.disconnect();
      if (image) cancelAnimationFrame(image);
      garder_positions();
    });
  });

  createEffect(on([() => props.noeuds, () => props.liens_disposition, () => props.groupes], reconstruire));
  createEffect(
    on(
      [() => props.liens, () => props.attenues, () => props.montrer_groupes, () => props.selection],
      () => {
        survol = -1;
        dessiner();
      },
      { defer: true },
    ),
  );

  const bas = (e: PointerEvent) => {
    toile.setPointerCapture(e.pointerId);
    const p = point(e);
    pointeurs.set(e.pointerId, p);
    if (pointeurs.size === 2) {
      const [a, b] = [...pointeurs.values()];
      if (geste?.sorte === 'noeud' && geste.bouge) tenir_noeud(geste.i, null);
      geste = {
        sorte: 'pince',
        ecart0: Math.hypot(a.x - b.x, a.y - b.y) || 1,
        vue0: vue,
        milieu: { x: (a.x + b.x) / 2, y: (a.y + b.y) / 2 },
      };
      return;
    }
    const i = noeud_touche(d, vers_monde(vue, p), 4 / vue.echelle);
    geste = i >= 0 ? { sorte: 'noeud', i, depart: p, bouge: false } : { sorte: 'vue', depart: p, vue0: vue, bouge: false };
  };

  const deplace = (e: PointerEvent) => {
    const p = point(e);
    if (pointeurs.has(e.pointerId)) pointeurs.set(e.pointerId, p);
    if (!geste) {
      const k = lien_touche(d, props.liens, vers_monde(vue, p), 8 / vue.echelle);
      const sur_noeud = noeud_touche(d, vers_monde(vue, p), 4 / vue.echelle) >= 0;
      toile.style.cursor = sur_noeud || k >= 0 ? 'pointer' : 'grab';
      if (k !== survol) {
        survol = k;
        dessiner();
      }
      return;
    }
    if (geste.sorte === 'pince') {
      const [a, b] = [...pointeurs.values()];
      if (!a || !b) return;
      const ecart = Math.hypot(a.x - b.x, a.y - b.y);
      poser_vue(zoomer(geste.vue0, ecart / geste.ecart0, geste.milieu));
      return;
    }
    if (Math.hypot(p.x - geste.depart.x, p.y - geste.depart.y) > DEPLACEMENT_CLIC) geste.bouge = true;
    if (!geste.bouge) return;
    if (geste.sorte === 'noeud') {
      tenir_noeud(geste.i, vers_monde(vue, p));
    } else {
      poser_vue({ ...geste.vue0, tx: geste.vue0.tx + p.x - geste.depart.x, ty: geste.vue0.ty + p.y - geste.depart.y });
    }
  };

  const haut = (e: PointerEvent) => {
    pointeurs.delete(e.pointerId);
    const g = geste;
    geste = null;
    if (!g || g.sorte === 'pince') return;
    if (g.sorte === 'noeud') {
      if (!g.bouge) props.ouvrir_noeud(g.i);
      else tenir_noeud(g.i, null);
      return;
    }
    if (g.bouge) return;
    const k = lien_touche(d, props.liens, vers_monde(vue, point(e)), 8 / vue.echelle);
    if (k >= 0) props.ouvrir_lien(props.liens[k].relation);
  };

  const touche = (e: KeyboardEvent) => {
    const n = props.noeuds.length;
    if (n === 0) return;
    const pas = e.key === 'ArrowRight' || e.key === 'ArrowDown' ? 1 : e.key === 'ArrowLeft' || e.key === 'ArrowUp' ? -1 : 0;
    if (pas !== 0) {
      e.preventDefault();
      const i = props.selection < 0 ? (pas > 0 ? 0 : n - 1) : (props.selection + pas + n) % n;
      props.choisir(i);
      const p = vers_ecran(vue, { x: d.x[i], y: d.y[i] });
      if (p.x < 0 || p.y < 0 || p.x > largeur || p.y > hauteur) commandes.aller_a(i);
    } else if (e.key === 'Enter' && props.selection >= 0) {
      e.preventDefault();
      props.ouvrir_noeud(props.selection);
    } else if (e.key === '+' || e.key === '=') {
      e.preventDefault();
      commandes.zoomer(1.25);
    } else if (e.key === '-') {
      e.preventDefault();
      commandes.zoomer(0.8);
    } else if (e.key === '0') {
      e.preventDefault();
      commandes.recentrer();
    }
  };

  return (
    <div ref={hote} class="reseau-dessin">
      <canvas
        ref={toile}
        tabindex="0"
        role="img"
        aria-label={props.aria}
        onPointerDown={bas}
        onPointerMove={deplace}
        onPointerUp={haut}
        onPointerCancel={(e) => {
          pointeurs.delete(e.pointerId);
          const g = geste;
          geste = null;
          if (g?.sorte === 'noeud' && g.bouge) tenir_noeud(g.i, null);
          else planifier();
        }}
        onPointerLeave={() => {
          if (survol >= 0 && !geste) {
            survol = -1;
            dessiner();
          }
        }}
        onWheel={(e) => {
          e.preventDefault();
          poser_vue(zoomer(vue, Math.exp(-e.deltaY * 0.0015), point(e)));
        }}
        onKeyDown={touche}
      />
    </div>
  );
}
