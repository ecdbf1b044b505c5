// The settling of the network's layout, in slices of time: it steps until the layout settles, or
// until it has made PAS_MAX steps since it was started or a node was let go, and then stops where
// it is, so that a large cast settles within a bounded time. While a node is held it keeps going.
// The same course runs in the network's worker or, without workers, between the page's frames.
import { tenir } from './dessin';
import { pas_disposition, posee, type Disposition, type Point } from './disposition';

// At the bound a fresh layout's strength is still about 1 %: what the stop cuts is under a pixel a
// step, a few pixels from where it would rest.
export const PAS_MAX = 150;

export interface Course {
  d: Disposition;
  restants: number;
}

export const lancer_course = (d: Disposition): Course => ({ d, restants: PAS_MAX });

// A node held at a point, or let go (null): letting go gives the layout its bound again.
export const tenir_course = (c: Course, i: number, p: Point | null): Course => ({
  d: tenir(c.d, i, p),
  restants: p ? c.restants : PAS_MAX,
});

const tenu = (d: Disposition) => d.fixe.some((f) => f !== 0);

// No speed and no strength left: the layout as it stands is the settled one.
export function figer(d: Disposition): Disposition {
  return { ...d, vx: new Float64Array(d.x.length), vy: new Float64Array(d.x.length), force: 0, cible: 0 };
}

// Steps until the layout settles, the bound is reached or the clock passes `jusqu_a` (at least
// one step when it still moves).
export function tranche(c: Course, centre: Point, jusqu_a: number, maintenant: () => number = () => performance.now()): Course {
  let { d, restants } = c;
  do {
    if (posee(d)) return { d, restants };
    if (restants <= 0 && !tenu(d)) return { d: figer(d), restants };
    d = pas_disposition(d, centre);
    restants--;
  } while (maintenant() < jusqu_a);
  return { d, restants };
}

export const en_mouvement = (c: Course): boolean => !posee(c.d);
