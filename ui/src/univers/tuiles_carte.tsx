// The tiles of an SVG map, over its whole drawing: once the view rests, the tiles in view at the
// level the screen's device pixels need are asked for (a few at a time, nearest the centre
// first), each shown as it comes, where the view puts it; what the view no longer needs is not
// waited for (the server stops drawing what nobody waits for). The tiles of the level shown
// before stay under the new ones until these have come. The page holds the tiles in view and a
// few dozen more, whatever the zoom.
import { createEffect, createMemo, createSignal, For, onCleanup, untrack } from 'solid-js';
import { lire_image } from '../api/fichiers';
import { adresse_tuile } from '../api/univers';
import { cle_tuile, niveau_pour, place_tuile, tuiles_visibles, type ImageTuilee, type Tuile } from './tuiles';
import type { Vue } from './vue';

// An SVG picture of the project, by its size as stored.
export interface SourceTuiles {
  m: string;
  id: string;
  largeur: number;
  hauteur: number;
}

// Tiles asked at once: the page keeps connections for the rest of the screen.
const EN_MEME_TEMPS = 3;
// Tiles kept past those in view, so that going back costs nothing.
const GARDEES = 40;
// A tile not drawn this time is asked again after this.
const REESSAI_MS = 3000;

interface Entree {
  tuile: Tuile;
  url: string | null;
  arret: AbortController | null; // while it is asked
}

export function CoucheTuiles(props: {
  source: () => SourceTuiles | null;
  // The map's box the picture is stretched to.
  carte: () => [number, number];
  vue: () => Vue;
  // The surface's size in CSS pixels.
  boite: () => [number, number];
  dpr: () => number;
  // The view rests: the tiles it needs are asked for.
  au_repos: () => boolean;
}) {
  const entrees = new Map<string, Entree>();
  const [version, changer] = createSignal(0);
  const toucher = () => changer((v) => v + 1);
  const [niveau, poser_niveau] = createSignal<number | null>(null);
  const [precedent, poser_precedent] = createSignal<number | null>(null);
  let voulues: Tuile[] = [];

  const image = (): ImageTuilee | null => {
    const s = props.source();
    const [carte_l, carte_h] = props.carte();
    return s && s.largeur > 0 && s.hauteur > 0 ? { largeur: s.largeur, hauteur: s.hauteur, carte_l, carte_h } : null;
  };

  const oublier = (cle: string, e: Entree) => {
    e.arret?.abort();
    if (e.url) URL.revokeObjectURL(e.url);
    entrees.delete(cle);
  };
  const vider = () => {
    for (const [cle, e] of [...entrees]) oublier(cle, e);
    voulues = [];
    poser_niveau(null);
    poser_precedent(null);
    toucher();
  };
  let relance: number | undefined;
  onCleanup(() => clearTimeout(relance));
  onCleanup(vider);
  // The tiles kept are those of one picture.
  let image_des_tuiles = '';

  // What shows: the tiles of the level wanted that have come, over those of the level shown
  // before, in view.
  const affichees = createMemo(() => {
    version();
    const i = image();
    const n = niveau();
    if (!i || n === null) return [];
    const v = props.vue();
    const [l, h] = props.boite();
    const dedans = (e: Entree) => {
      const p = place_tuile(i, e.tuile, v, props.dpr());
      return p.left < l && p.top < h && p.left + p.width > 0 && p.top + p.height > 0;
    };
    const de = (k: number | null) => [...entrees.values()].filter((e) => e.url && e.tuile.niveau === k && dedans(e));
    const actuelles = de(n);
    const completes = voulues.every((t) => entrees.get(cle_tuile(t))?.url);
    return completes || precedent() === null ? actuelles : [...de(precedent()), ...actuelles];
  });

  // Past the bound, the oldest tiles neither shown nor wanted go.
  const elaguer = () => {
    const gardees = new Set([...affichees(), ...voulues.map((t) => entrees.get(cle_tuile(t)))]);
    for (const [cle, e] of [...entrees]) {
      if (entrees.size <= GARDEES) break;
      if (!gardees.has(e) && !e.arret) oublier(cle, e);
    }
  };

  const lancer = () => {
    const s = props.source();
    if (!s) return;
    let en_vol = [...entrees.values()].filter((e) => e.arret).length;
    for (const t of voulues) {
      if (en_vol >= EN_MEME_TEMPS) break;
      const cle = cle_tuile(t);
      if (entrees.has(cle)) continue;
      const arret = new AbortController();
      const e: Entree = { tuile: t, url: null, arret };
      entrees.set(cle, e);
      en_vol++;
      void lire_image(adresse_tuile(s.m, s.id, t.niveau, t.x, t.y), arret.signal).then((r) => {
        if (arret.signal.aborted) {
          if (r.ok) URL.revokeObjectURL(r.valeur);
          return;
        }
        e.arret = null;
        if (r.ok) e.url = r.valeur;
        // A drawing not finished this time (the server busy, say) is asked again in a moment;
        // one that cannot be made leaves the whole drawing showing there.
        else if (r.erreur.code === 'dessin_interrompu') {
          entrees.delete(cle);
          clearTimeout(relance);
          relance = window.setTimeout(lancer, REESSAI_MS);
        }
        toucher();
        elaguer();
        lancer();
      });
    }
  };

  createEffect(() => {
    const s = props.source();
    const cle = s ? `${s.m}/${s.id}` : '';
    if (cle !== image_des_tuiles) {
      image_des_tuiles = cle;
      untrack(vider);
    }
    if (!props.au_repos()) return;
    const i = image();
    const v = props.vue();
    const n = i ? niveau_pour(i, v, props.dpr()) : null;
    voulues = i && n !== null ? tuiles_visibles(i, n, v, props.boite()) : [];
    const avant = untrack(niveau);
    if (n !== avant) {
      poser_precedent(avant);
      poser_niveau(n);
    }
    // What the view no longer needs is not waited for.
    const cles = new Set(voulues.map(cle_tuile));
    for (const [cle, e] of [...entrees]) if (e.arret && !cles.has(cle)) oublier(cle, e);
    lancer();
    toucher();
  });

  const style = (e: Entree) => {
    const i = image();
    if (!i) return {};
    const p = place_tuile(i, e.tuile, props.vue(), props.dpr());
    return { left: `${p.left}px`, top: `${p.top}px`, width: `${p.width}px`, height: `${p.height}px` };
  };
  return (
    <For each={affichees()}>
      {(e) => <img class="uv-tuile" src={e.url ?? undefined} alt="" draggable={false} style={style(e)} data-niveau={e.tuile.niveau} />}
    </For>
  );
}
