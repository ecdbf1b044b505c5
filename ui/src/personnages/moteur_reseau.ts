// Runs the network's layout course (course.ts) and hands each state to draw: in a worker when the
// browser has them, so that a large cast settles without holding the page; otherwise between the
// page's frames, a few milliseconds at a time. The worker is started once and kept for the page,
// already warm when the tab opens again; positions of an older start are never handed.
import { lancer_course, tenir_course, tranche, en_mouvement, type Course } from './course';
import type { Disposition, Point } from './disposition';

export type DemandeReseau =
  | { genre: 'lancer'; version: number; d: Disposition; centre: Point }
  | { genre: 'tenir'; version: number; i: number; p: Point | null }
  | { genre: 'arreter' };

export interface PositionsReseau {
  version: number;
  x: Float64Array;
  y: Float64Array;
  posee: boolean;
}

export interface MoteurReseau {
  lancer: (d: Disposition, centre: Point) => void;
  tenir: (i: number, p: Point | null) => void;
  arreter: () => void;
}

// Without a worker: the page's share of each frame.
const BUDGET_IMAGE_MS = 6;

let travailleur: Worker | null = null;
// The drawing the worker's positions go to, and the start they must belong to.
let destinataire: ((p: PositionsReseau) => void) | null = null;
let version = 0;

function le_travailleur(): Worker | null {
  if (travailleur || typeof Worker === 'undefined') return travailleur;
  try {
    travailleur = new Worker(new URL('./travailleur_reseau.ts', import.meta.url), { type: 'module' });
  } catch {
    return null;
  }
  travailleur.onmessage = (e: MessageEvent<PositionsReseau>) => {
    if (e.data.version === version) destinataire?.(e.data);
  };
  return travailleur;
}

export function moteur_reseau(recevoir: (p: PositionsReseau) => void): MoteurReseau {
  const w = le_travailleur();
  if (w) {
    let la_mienne = -1;
    const demander = (m: DemandeReseau) => w.postMessage(m);
    return {
      lancer: (d, centre) => {
        destinataire = recevoir;
        la_mienne = ++version;
        demander({ genre: 'lancer', version, d, centre });
      },
      tenir: (i, p) => {
        if (la_mienne === version) demander({ genre: 'tenir', version, i, p });
      },
      arreter: () => {
        if (la_mienne !== version) return;
        ++version;
        destinataire = null;
        demander({ genre: 'arreter' });
      },
    };
  }

  let course: Course | null = null;
  let centre: Point = { x: 0, y: 0 };
  let image = 0;
  const rendre = (c: Course) => recevoir({ version: 0, x: c.d.x, y: c.d.y, posee: !en_mouvement(c) });
  const etape = () => {
    image = 0;
    if (!course) return;
    course = tranche(course, centre, performance.now() + BUDGET_IMAGE_MS);
    rendre(course);
    if (en_mouvement(course)) image = requestAnimationFrame(etape);
  };
  const reprendre = () => {
    if (image === 0) image = requestAnimationFrame(etape);
  };
  return {
    lancer: (d, c) => {
      centre = c;
      course = lancer_course(d);
      reprendre();
    },
    tenir: (i, p) => {
      if (!course) return;
      course = tenir_course(course, i, p);
      reprendre();
    },
    arreter: () => {
      course = null;
      if (image) cancelAnimationFrame(image);
      image = 0;
    },
  };
}
