// The force layout of the network, one step at a time: a pure function from the positions and
// speeds of the nodes to the next ones, so that it is tested apart from any drawing.
//
// Within one step, in this order: repulsion and collision between the nodes of neighbouring grid
// cells, the springs of the links, the pull to the centre; then the speed cap, the move and the
// friction. The strength of repulsion, springs and centring follows `force`, which approaches its
// target a little each step: at a target of 0 the layout settles; grabbing a node raises it.

export const REGLES = {
  repulsion: 52000,
  distance2_min: 36,
  cellule: 280,
  marge_collision: 40,
  poussee: 0.35,
  repos: 120,
  repos_groupe: 90,
  raideur: 0.04,
  centrage: 0.005,
  vitesse_max: 14,
  friction: 0.6,
  approche: 0.03,
} as const;

// Below this strength and this speed (pixels per step), nothing visible moves any more.
const FORCE_POSEE = 0.005;
const VITESSE_POSEE = 0.05;

export interface Disposition {
  x: Float64Array;
  y: Float64Array;
  vx: Float64Array;
  vy: Float64Array;
  r: Float64Array; // radius of each node
  groupe: Int32Array; // -1: in no group
  fixe: Uint8Array; // 1 while the node is held by the pointer
  liens: ReadonlyArray<readonly [number, number]>;
  force: number;
  cible: number;
}

export interface Point {
  x: number;
  y: number;
}

// The first places: a sunflower spiral around the centre, the same for the same count.
export function disposition_initiale(
  rayons: readonly number[],
  liens: ReadonlyArray<readonly [number, number]>,
  centre: Point,
  groupes?: readonly number[],
): Disposition {
  const n = rayons.length;
  const d: Disposition = {
    x: new Float64Array(n),
    y: new Float64Array(n),
    vx: new Float64Array(n),
    vy: new Float64Array(n),
    r: Float64Array.from(rayons),
    groupe: Int32Array.from(groupes ?? rayons.map(() => -1)),
    fixe: new Uint8Array(n),
    liens,
    force: 1,
    cible: 0,
  };
  const angle = Math.PI * (3 - Math.sqrt(5));
  for (let i = 0; i < n; i++) {
    const rho = 40 * Math.sqrt(i + 0.5);
    d.x[i] = centre.x + rho * Math.cos(i * angle);
    d.y[i] = centre.y + rho * Math.sin(i * angle);
  }
  return d;
}

const cle_cellule = (cx: number, cy: number) => (cx + 0x8000) * 0x10000 + (cy + 0x8000);

export function pas_disposition(d: Disposition, centre: Point): Disposition {
  const n = d.x.length;
  const x = d.x.slice();
  const y = d.y.slice();
  const vx = d.vx.slice();
  const vy = d.vy.slice();
  const f = d.force;

  // Only the nodes of the same or a neighbouring cell meet: the cost stays near linear.
  const cellules = new Map<number, number[]>();
  const cx = new Int32Array(n);
  const cy = new Int32Array(n);
  for (let i = 0; i < n; i++) {
    cx[i] = Math.floor(x[i] / REGLES.cellule);
    cy[i] = Math.floor(y[i] / REGLES.cellule);
    const k = cle_cellule(cx[i], cy[i]);
    const c = cellules.get(k);
    if (c) c.push(i);
    else cellules.set(k, [i]);
  }
  for (let i = 0; i < n; i++) {
    for (let ox = -1; ox <= 1; ox++) {
      for (let oy = -1; oy <= 1; oy++) {
        const voisins = cellules.get(cle_cellule(cx[i] + ox, cy[i] + oy));
        if (!voisins) continue;
        for (const j of voisins) {
          if (j <= i) continue;
          let dx = x[i] - x[j];
          let dy = y[i] - y[j];
          let d2 = dx * dx + dy * dy;
          if (d2 === 0) {
            // Two nodes on the same spot part along a direction set by their indices.
            dx = Math.cos(i + j);
            dy = Math.sin(i + j);
            d2 = 1e-9;
          }
          const dist = Math.sqrt(d2);
          const ux = dx / dist;
          const uy = dy / dist;
          const rep = (REGLES.repulsion / Math.max(d2, REGLES.distance2_min)) * f;
          let ax = ux * rep;
          let ay = uy * rep;
          const contact = d.r[i] + d.r[j] + REGLES.marge_collision;
          if (dist < contact) {
            const p = (REGLES.poussee * (contact - dist)) / 2;
            ax += ux * p;
            ay += uy * p;
          }
          vx[i] += ax;
          vy[i] += ay;
          vx[j] -= ax;
          vy[j] -= ay;
        }
      }
    }
  }

  for (const [a, b] of d.liens) {
    if (a === b) continue;
    const dx = x[b] - x[a];
    const dy = y[b] - y[a];
    const dist = Math.max(Math.sqrt(dx * dx + dy * dy), 1);
    const ensemble = d.groupe[a] >= 0 && d.groupe[a] === d.groupe[b];
    const repos = d.r[a] + d.r[b] + (ensemble ? REGLES.repos_groupe : REGLES.repos);
    const k = REGLES.raideur * (dist - repos) * f;
    const ax = (dx / dist) * k;
    const ay = (dy / dist) * k;
    vx[a] += ax;
    vy[a] += ay;
    vx[b] -= ax;
    vy[b] -= ay;
  }

  for (let i = 0; i < n; i++) {
    if (d.fixe[i]) {
      vx[i] = 0;
      vy[i] = 0;
      continue;
    }
    vx[i] += (centre.x - x[i]) * REGLES.centrage * f;
    vy[i] += (centre.y - y[i]) * REGLES.centrage * f;
    const v = Math.hypot(vx[i], vy[i]);
    if (v > REGLES.vitesse_max) {
      vx[i] *= REGLES.vitesse_max / v;
      vy[i] *= REGLES.vitesse_max / v;
    }
    x[i] += vx[i];
    y[i] += vy[i];
    vx[i] *= REGLES.friction;
    vy[i] *= REGLES.friction;
  }

  return { ...d, x, y, vx, vy, force: f + (d.cible - f) * REGLES.approche };
}

// Settled: the strength has faded and no node moves visibly.
export function posee(d: Disposition): boolean {
  if (d.force > FORCE_POSEE || d.cible > FORCE_POSEE) return false;
  for (let i = 0; i < d.x.length; i++) if (Math.hypot(d.vx[i], d.vy[i]) > VITESSE_POSEE) return false;
  return true;
}
