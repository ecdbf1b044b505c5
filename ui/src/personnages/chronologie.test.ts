import { describe, expect, it } from 'vitest';
import type { Arc, Relation } from '../api/personnages';
import {
  chapitres_en_ordre,
  index_chapitres,
  lien_a_la_fin,
  lien_au_chapitre,
  lire_numero_chapitre,
  position_suivante,
  type Position,
} from './chronologie';

// Two arcs: chapters 1 to 4, then 5 to 10 (ids "c1" to "c10").
const ARCS: Arc[] = [
  { id: 'a1', titre: 'L’examen', chapitres: [1, 2, 3, 4].map((n) => ({ id: `c${n}`, arc_id: 'a1', titre: `Ch ${n}` })) },
  { id: 'a2', titre: 'Le siège', chapitres: [5, 6, 7, 8, 9, 10].map((n) => ({ id: `c${n}`, arc_id: 'a2', titre: `Ch ${n}` })) },
];
const ORDRE = index_chapitres(chapitres_en_ordre(ARCS));
// The position of chapter n.
const ch = (n: number): Position => n - 1;

const lien = (r: Partial<Relation>): Relation => ({
  id: 'r1',
  de: 'f1',
  vers: 'f2',
  nature: 'rivaux',
  detail: 'depuis l’enfance',
  ton: 'rival',
  debut: null,
  etats: [],
  version: 'v1',
  ...r,
});
const etat = (chapitre: number, e: Partial<Relation['etats'][number]> = {}) => ({
  id: `e${chapitre}`,
  chapitre_id: `c${chapitre}`,
  nature: '',
  detail: '',
  ton: 'neutre' as const,
  rompue: false,
  ...e,
});

describe('the network at a chapter', () => {
  const ne_a_5 = lien({ debut: 'c5' });
  const change_puis_rompt = lien({ etats: [etat(6, { nature: 'alliés', ton: 'allie' }), etat(8, { rompue: true })] });
  const rompt_puis_revient = lien({ etats: [etat(3, { rompue: true }), etat(9, { nature: 'réconciliés', ton: 'amour' })] });
  const etat_inconnu = lien({ etats: [{ ...etat(2, { nature: 'perdu', ton: 'allie' }), chapitre_id: 'ailleurs' }] });

  it.each<[string, Relation, Position, string | null]>([
    ['born at 5, at 3', ne_a_5, ch(3), null],
    ['born at 5, at 4', ne_a_5, ch(4), null],
    ['born at 5, at 5', ne_a_5, ch(5), 'rivaux/rival'],
    ['born at 5, at the end', ne_a_5, null, 'rivaux/rival'],
    ['before its first change', change_puis_rompt, ch(5), 'rivaux/rival'],
    ['at its change', change_puis_rompt, ch(6), 'alliés/allie'],
    ['after its change', change_puis_rompt, ch(7), 'alliés/allie'],
    ['at its break', change_puis_rompt, ch(8), null],
    ['after its break', change_puis_rompt, ch(10), null],
    ['broken, at the end', change_puis_rompt, null, null],
    ['broken, then said again later', rompt_puis_revient, ch(5), null],
    ['said again after the break', rompt_puis_revient, ch(9), 'réconciliés/amour'],
    ['a change at a chapter the timeline does not hold', etat_inconnu, null, 'rivaux/rival'],
  ])('%s', (_, r, position, attendu) => {
    const vu = lien_au_chapitre(r, ORDRE, position);
    expect(vu && `${vu.nature}/${vu.ton}`).toBe(attendu);
  });

  it('keeps the link’s own detail when a change says none', () => {
    expect(lien_au_chapitre(change_puis_rompt, ORDRE, ch(6))?.detail).toBe('depuis l’enfance');
    expect(lien_a_la_fin(rompt_puis_revient)?.nature).toBe('réconciliés');
    expect(lien_a_la_fin(change_puis_rompt)).toBeNull();
  });

  it('numbers the chapters across the arcs', () => {
    const c = chapitres_en_ordre(ARCS);
    expect(c.map((x) => x.numero)).toEqual([1, 2, 3, 4, 5, 6, 7, 8, 9, 10]);
    expect(c[4]).toMatchObject({ id: 'c5', arc_titre: 'Le siège', numero: 5 });
  });
});

describe('"Aller au chapitre n°"', () => {
  it.each<[string, number, number | null]>([
    ['0', 10, null],
    ['11', 10, null],
    ['trois', 10, null],
    ['', 10, null],
    ['3.5', 10, null],
    ['-1', 10, null],
    ['1e1', 10, null],
    ['1', 0, null],
    ['1', 10, 1],
    [' 7 ', 10, 7],
    ['10', 10, 10],
    ['007', 10, 7],
  ])('%j of %i chapters gives %j', (saisie, total, attendu) => {
    expect(lire_numero_chapitre(saisie, total)).toBe(attendu);
  });

  it('plays chapter after chapter, then stops at the end', () => {
    expect([position_suivante(0, 3), position_suivante(1, 3), position_suivante(2, 3), position_suivante(null, 3)]).toEqual([
      1,
      2,
      null,
      undefined,
    ]);
  });
});
