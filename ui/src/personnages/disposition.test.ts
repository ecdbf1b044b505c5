import { describe, expect, it } from 'vitest';
import { disposition_initiale, pas_disposition, posee, REGLES, type Disposition } from './disposition';

const ORIGINE = { x: 0, y: 0 };

// A layout with nodes at given places, of radius 20 unless said.
function placer(points: Array<[number, number]>, liens: Array<[number, number]> = [], groupes?: number[], rayon = 20): Disposition {
  const d = disposition_initiale(
    points.map(() => rayon),
    liens,
    ORIGINE,
    groupes,
  );
  points.forEach(([x, y], i) => {
    d.x[i] = x;
    d.y[i] = y;
  });
  return d;
}

function jusqu_a_pose(d: Disposition, max = 2000): { d: Disposition; pas: number } {
  let pas = 0;
  while (!posee(d) && pas < max) {
    d = pas_disposition(d, ORIGINE);
    pas++;
  }
  return { d, pas };
}

const distance = (d: Disposition, a: number, b: number) => Math.hypot(d.x[a] - d.x[b], d.y[a] - d.y[b]);

describe('the layout step', () => {
  it('separates overlapping nodes, then settles and stays still', () => {
    // Two on the same spot, a third half over them; large enough that repulsion alone leaves
    // them overlapping.
    const { d, pas } = jusqu_a_pose(
      placer(
        [
          [0, 0],
          [0, 0],
          [10, 5],
        ],
        [],
        undefined,
        125,
      ),
    );
    expect(pas).toBeLessThan(2000);
    for (const [a, b] of [
      [0, 1],
      [0, 2],
      [1, 2],
    ])
      expect(distance(d, a, b)).toBeGreaterThan(125 + 125 + REGLES.marge_collision - 1);
    const apres = pas_disposition(d, ORIGINE);
    for (let i = 0; i < 3; i++) expect(Math.hypot(apres.x[i] - d.x[i], apres.y[i] - d.y[i])).toBeLessThan(0.05);
  });

  it('does not change the layout it is given', () => {
    const d = placer(
      [
        [0, 0],
        [30, 0],
      ],
      [[0, 1]],
    );
    const avant = [...d.x, ...d.y, d.force];
    pas_disposition(d, ORIGINE);
    expect([...d.x, ...d.y, d.force]).toEqual(avant);
  });

  it('compares only nodes of the same or neighbouring grid cells', () => {
    // Three cells apart, only the pull to the centre moves the first node; one cell apart, the
    // second one pushes it away as well.
    const centre = { x: 450, y: 10 };
    const loin = pas_disposition(
      placer([
        [10, 10],
        [10 + 3 * REGLES.cellule, 10],
      ]),
      centre,
    );
    expect(loin.x[0]).toBeCloseTo(10 + 440 * REGLES.centrage, 10);
    const pres = pas_disposition(
      placer([
        [10, 10],
        [10 + REGLES.cellule, 10],
      ]),
      centre,
    );
    expect(pres.x[0]).toBeLessThan(10 + 440 * REGLES.centrage);
  });

  it('caps the speed of a node at 14 pixels a step', () => {
    const d = pas_disposition(
      placer([
        [0, 0],
        [1, 0],
      ]),
      ORIGINE,
    );
    expect(Math.abs(d.x[0])).toBeLessThanOrEqual(REGLES.vitesse_max + 1e-9);
    expect(Math.abs(d.x[1] - 1)).toBeLessThanOrEqual(REGLES.vitesse_max + 1e-9);
  });

  it('pulls linked nodes together, closer still within a group', () => {
    const seuls = jusqu_a_pose(
      placer([
        [-400, 0],
        [400, 0],
      ]),
    ).d;
    const lies = jusqu_a_pose(
      placer(
        [
          [-400, 0],
          [400, 0],
        ],
        [[0, 1]],
        [-1, -1],
      ),
    ).d;
    const groupe = jusqu_a_pose(
      placer(
        [
          [-400, 0],
          [400, 0],
        ],
        [[0, 1]],
        [0, 0],
      ),
    ).d;
    expect(distance(lies, 0, 1)).toBeLessThan(distance(seuls, 0, 1));
    expect(distance(groupe, 0, 1)).toBeLessThan(distance(lies, 0, 1));
    // The spring's rest length (radii plus 120, or 90) with the remaining push of repulsion.
    expect(distance(lies, 0, 1)).toBeGreaterThan(40 + REGLES.repos);
    expect(distance(groupe, 0, 1)).toBeGreaterThan(40 + REGLES.repos_groupe);
    expect(distance(lies, 0, 1)).toBeLessThan(40 + REGLES.repos + 40);
  });

  it('leaves a held node where it is held, and fades its strength towards the target', () => {
    const d = placer([
      [0, 0],
      [5, 0],
    ]);
    d.fixe[0] = 1;
    const apres = pas_disposition(d, { x: 300, y: 300 });
    expect([apres.x[0], apres.y[0]]).toEqual([0, 0]);
    expect(apres.force).toBeCloseTo(1 - REGLES.approche, 12);
  });

  it('settles 300 nodes and 1,000 links', () => {
    const n = 300;
    const liens: Array<[number, number]> = [];
    // A fixed pseudo-random graph, so that the test sees the same one every time.
    let graine = 7;
    const hasard = () => (graine = (graine * 48271) % 2147483647) / 2147483647;
    while (liens.length < 1000) {
      const a = Math.floor(hasard() * n);
      const b = Math.floor(hasard() * n);
      if (a !== b) liens.push([a, b]);
    }
    const d0 = disposition_initiale(
      Array.from({ length: n }, () => 18),
      liens,
      ORIGINE,
    );
    const { d, pas } = jusqu_a_pose(d0, 3000);
    expect(posee(d)).toBe(true);
    expect(pas).toBeLessThan(3000);
    for (let i = 0; i < n; i++) expect(Number.isFinite(d.x[i]) && Number.isFinite(d.y[i])).toBe(true);
  });
});
