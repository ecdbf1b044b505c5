import { describe, expect, it } from 'vitest';
import { en_mouvement, lancer_course, PAS_MAX, tenir_course, tranche, type Course } from './course';
import { disposition_initiale, pas_disposition, posee, type Disposition } from './disposition';

const ORIGINE = { x: 0, y: 0 };

// A cast of n on the first spiral, each linked to the next few: far from settled.
function reseau(n: number): Disposition {
  const liens: Array<[number, number]> = [];
  for (let i = 0; i < n; i++) for (let k = 1; k <= 3 && i + k < n; k++) liens.push([i, i + k]);
  return disposition_initiale(
    Array.from({ length: n }, () => 20),
    liens,
    ORIGINE,
  );
}

// A clock that moves one unit at each look.
function horloge() {
  let t = 0;
  return () => ++t;
}

describe('the settling course', () => {
  it('steps as long as its time slice lasts, at least once', () => {
    const c = lancer_course(reseau(30));
    const une = tranche(c, ORIGINE, 0, horloge());
    expect(une.restants).toBe(PAS_MAX - 1);
    expect(Array.from(une.d.x)).toEqual(Array.from(pas_disposition(c.d, ORIGINE).x));
    expect(tranche(c, ORIGINE, 5, horloge()).restants).toBe(PAS_MAX - 5);
  });

  it('settles a cast of 400 with 1,000 links within its bound of steps, and then leaves it as it is', () => {
    const n = 400;
    const liens: Array<[number, number]> = [];
    let graine = 12345;
    const hasard = () => (graine = (graine * 48271) % 2147483647) / 2147483647;
    const vus = new Set<string>();
    while (liens.length < 1000) {
      const a = Math.floor(hasard() ** 2 * n);
      const b = Math.floor(hasard() * n);
      if (a === b || vus.has(`${a}-${b}`) || vus.has(`${b}-${a}`)) continue;
      vus.add(`${a}-${b}`);
      liens.push([a, b]);
    }
    const d = disposition_initiale(
      Array.from({ length: n }, () => 20),
      liens,
      ORIGINE,
    );
    const fin = tranche(lancer_course(d), ORIGINE, Infinity);
    expect(en_mouvement(fin)).toBe(false);
    expect(fin.restants).toBeGreaterThanOrEqual(0);
    expect(tranche(fin, ORIGINE, Infinity)).toEqual(fin);
  });

  // The strength fades slowly enough that a usual cast still moves a little at the bound: the stop
  // must cut nothing the author could see, and leave it near where an unbounded run rests.
  it('brings a usual cast to rest by its bound without a visible jump', () => {
    for (const n of [8, 30]) {
      const d = reseau(n);
      const fin = tranche(lancer_course(d), ORIGINE, Infinity);
      expect(en_mouvement(fin)).toBe(false);
      expect(fin.restants).toBeGreaterThanOrEqual(0);
      let avant = d;
      for (let k = 0; k < PAS_MAX - fin.restants - 1; k++) avant = pas_disposition(avant, ORIGINE);
      let sans_borne = d;
      for (let k = 0; k < 1000; k++) sans_borne = pas_disposition(sans_borne, ORIGINE);
      for (let i = 0; i < n; i++) {
        expect(Math.hypot(fin.d.x[i] - avant.x[i], fin.d.y[i] - avant.y[i]), `dernier pas du nœud ${i} sur ${n}`).toBeLessThan(0.5);
        expect(Math.hypot(fin.d.x[i] - sans_borne.x[i], fin.d.y[i] - sans_borne.y[i]), `nœud ${i} sur ${n}`).toBeLessThan(10);
      }
    }
  });

  it('stops where it is once its bound is reached, however much is left to move', () => {
    const c: Course = { d: reseau(40), restants: 3 };
    const fin = tranche(c, ORIGINE, Infinity);
    let attendu = c.d;
    for (let k = 0; k < 3; k++) attendu = pas_disposition(attendu, ORIGINE);
    expect(posee(attendu)).toBe(false);
    expect(en_mouvement(fin)).toBe(false);
    expect(Array.from(fin.d.x)).toEqual(Array.from(attendu.x));
    expect(Array.from(fin.d.vx).every((v) => v === 0)).toBe(true);
  });

  it('keeps moving while a node is held, and has its bound again once it is let go', () => {
    const tenue = tenir_course({ d: reseau(20), restants: 0 }, 3, { x: 500, y: 500 });
    const apres = tranche(tenue, ORIGINE, 10, horloge());
    expect(en_mouvement(apres)).toBe(true);
    expect(apres.d.x[3]).toBe(500);
    expect(apres.restants).toBeLessThan(0);
    const lachee = tenir_course(apres, 3, null);
    expect(lachee.restants).toBe(PAS_MAX);
    expect(lachee.d.fixe[3]).toBe(0);
  });
});
