import { describe, expect, it } from 'vitest';
import type { Monde } from '../api/histoire';
import { garder_identites } from './etat';

const ch = (id: string, arc_id: string, titre: string) => ({ id, arc_id, titre, resume: '', rang: 1, marque: null });
function monde(arcs: Array<[string, ReturnType<typeof ch>[]]>): Monde {
  return {
    manga: { id: '1', titre: 'K' },
    parties: [{ id: '5', titre: 'P', resume: '', rang: 1 }],
    arcs: arcs.map(([id, chapitres]) => ({ id, titre: `Arc ${id}`, resume: '', rang: 1, partie_id: null, chapitres })),
    chapitres: arcs.flatMap(([, c]) => c).map((c, i) => ({ chapitre_id: c.id, numero: i + 1, idees: 0, etat: 'a_venir' as const })),
    etoiles: [],
    courant: null,
    idees_parties: [],
    idees_arcs: [],
  };
}

describe('a write reply merged into the shown map', () => {
  it('keeps the records that did not change and takes the others', () => {
    const avant = monde([
      ['1', [ch('10', '1', 'a'), ch('11', '1', 'b')]],
      ['2', [ch('20', '2', 'c')]],
    ]);
    // Chapter 11 moved to arc 2; chapter 20 renamed.
    const apres = garder_identites(
      avant,
      monde([
        ['1', [ch('10', '1', 'a')]],
        ['2', [ch('20', '2', 'C'), ch('11', '2', 'b')]],
      ]),
    );
    expect(apres.parties[0]).toBe(avant.parties[0]);
    expect(apres.arcs[0].chapitres[0]).toBe(avant.arcs[0].chapitres[0]);
    expect(apres.arcs[0]).not.toBe(avant.arcs[0]);
    expect(apres.arcs[1].chapitres[0]).not.toBe(avant.arcs[1].chapitres[0]);
    expect(apres.arcs[1].chapitres[0].titre).toBe('C');
    expect(apres.arcs[1].chapitres[1]).not.toBe(avant.arcs[0].chapitres[1]);
    expect(apres.arcs[1].chapitres[1].arc_id).toBe('2');
    expect(apres.chapitres[0]).toBe(avant.chapitres[0]);
    expect(apres.chapitres[1]).not.toBe(avant.chapitres[1]);
  });

  it('keeps an arc whose chapters are all the same records', () => {
    const avant = monde([['1', [ch('10', '1', 'a')]]]);
    const apres = garder_identites(avant, monde([['1', [ch('10', '1', 'a')]]]));
    expect(apres.arcs[0]).toBe(avant.arcs[0]);
  });
});
