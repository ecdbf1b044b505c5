import { describe, expect, it } from 'vitest';
import { degres, groupes, liste_groupes, principaux } from './groupes';

describe('groups and main characters', () => {
  // Two stars joined by their leaves: 0 with 1, 2, 3; 4 with 5, 6, 7, 8; 3 and 5 linked; 9 alone.
  const LIENS: Array<[number, number]> = [
    [0, 1],
    [0, 2],
    [0, 3],
    [4, 5],
    [4, 6],
    [4, 7],
    [4, 8],
    [3, 5],
  ];

  it('gathers each character around the most linked one it climbs to', () => {
    expect([...groupes(10, LIENS)]).toEqual([0, 0, 0, 0, 4, 4, 4, 4, 4, -1]);
    expect(liste_groupes(groupes(10, LIENS))).toEqual([
      { centre: 4, membres: [4, 5, 6, 7, 8] },
      { centre: 0, membres: [0, 1, 2, 3] },
    ]);
  });

  it('breaks ties by the earlier character, and leaves out groups of one', () => {
    // A chain 0-1-2: 1 leads; a pair 3-4 of equal links: 3 leads.
    expect([
      ...groupes(5, [
        [0, 1],
        [1, 2],
        [3, 4],
      ]),
    ]).toEqual([1, 1, 1, 3, 3]);
    expect(liste_groupes(Int32Array.from([-1, 1, -1]))).toEqual([]);
  });

  it('takes the most linked fifth as main characters, at least three, none without a link', () => {
    const d = degres(10, LIENS);
    expect([...d]).toEqual([3, 1, 1, 2, 4, 2, 1, 1, 1, 0]);
    // Ties go to more ideas, then to the earlier one.
    expect([...principaux(d, [0, 0, 0, 5, 0, 0, 0, 0, 0, 0])].sort()).toEqual([0, 3, 4]);
    expect([...principaux(d, [0, 0, 0, 0, 0, 9, 0, 0, 0, 0])].sort()).toEqual([0, 4, 5]);
    expect([...principaux(Int32Array.from([0, 0, 1, 1]), [0, 0, 0, 0])].sort()).toEqual([2, 3]);
    expect(principaux(new Int32Array(20).fill(1), new Array(20).fill(0)).size).toBe(4);
  });
});
