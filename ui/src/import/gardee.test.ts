import { describe, expect, it } from 'vitest';
import type { Analyse } from '../api/import';
import { empreinte, garder_revue, lire_revue_gardee, oublier_revue, type RevueGardee } from './gardee';

const ANALYSE: Analyse = {
  titre: 'Le phare',
  fichiers: [{ nom: 'a.txt', genre: 'recit', mots: 40, probleme: null }],
  chapitres: [],
  entites: [],
  relations: [],
  faits: [],
  evenements: [],
  images: [],
};
const GARDEE: RevueGardee = { session: 3, m: null, empreinte: empreinte(ANALYSE), titre: 'Le phare', analyse: ANALYSE };

// A storage in memory; `plein` refuses every write as a full one does.
function stockage(plein = false) {
  const m = new Map<string, string>();
  return {
    m,
    getItem: (k: string) => m.get(k) ?? null,
    setItem: (k: string, v: string) => {
      if (plein) throw new DOMException('plein', 'QuotaExceededError');
      m.set(k, v);
    },
    removeItem: (k: string) => void m.delete(k),
  };
}

describe('kept review', () => {
  it('comes back as it was kept, and goes when forgotten', () => {
    const s = stockage();
    expect(garder_revue(s, GARDEE)).toBe(true);
    expect(lire_revue_gardee(s)).toEqual(GARDEE);
    expect(garder_revue(s, { ...GARDEE, m: '12', analyse: null })).toBe(true);
    expect(lire_revue_gardee(s)).toEqual({ ...GARDEE, m: '12', analyse: null });
    oublier_revue(s);
    expect(lire_revue_gardee(s)).toBeNull();
  });

  it.each([
    ['not JSON', '{'],
    ['no session', JSON.stringify({ ...GARDEE, session: 'trois' })],
    ['a project that is no id', JSON.stringify({ ...GARDEE, m: 12 })],
    ['findings of another shape', JSON.stringify({ ...GARDEE, analyse: { titre: 'x' } })],
  ])('reads nothing from %s', (_cas, texte) => {
    const s = stockage();
    s.m.set('zarn-import-revue', texte);
    expect(lire_revue_gardee(s)).toBeNull();
  });

  it('says when the device keeps nothing, and leaves no older copy in place', () => {
    const s = stockage(true);
    s.m.set('zarn-import-revue', JSON.stringify({ ...GARDEE, titre: 'Ancien' }));
    expect(garder_revue(s, GARDEE)).toBe(false);
    expect(lire_revue_gardee(s)).toBeNull();
    expect(garder_revue(null, GARDEE)).toBe(false);
  });

  it('tells the findings of two jobs apart', () => {
    expect(empreinte(ANALYSE)).toBe(empreinte({ ...ANALYSE }));
    expect(empreinte(ANALYSE)).not.toBe(empreinte({ ...ANALYSE, fichiers: [{ ...ANALYSE.fichiers[0], mots: 41 }] }));
  });
});
