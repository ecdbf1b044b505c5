import { describe, expect, it } from 'vitest';
import { traduire_si } from '../traduction';
import { cle_aide, cle_but_monde, cle_nom_monde, cle_question, cle_titre, MISSIONS, MONDES, outil_de, route_mission } from './catalogue';
import { jour_local } from './jour';
import { lire_valeur_but } from './but';

describe('campaign catalogue', () => {
  it('numbers the thirty missions of the six worlds in order', () => {
    expect(MONDES.map((m) => [m.numero, m.cle, m.glyphe, m.missions.length])).toEqual([
      [1, 'premisse', '種', 4],
      [2, 'etapes', '道', 7],
      [3, 'reseau', '絆', 5],
      [4, 'moral', '義', 5],
      [5, 'intrigue', '筋', 5],
      [6, 'ecriture', '筆', 4],
    ]);
    expect(MISSIONS.map((m) => m.numero)).toEqual([...Array(30).keys()]);
  });

  it.each([
    ['etapes.desir', { nom: 'AtelierOutil', m: '7', outil: 'etapes' }],
    ['moral.monde', { nom: 'AtelierOutil', m: '7', outil: 'monde' }],
    ['ecriture.dialogues', { nom: 'AtelierOutil', m: '7', outil: 'dialogue' }],
    ['reseau.fiches', { nom: 'Mission', m: '7', mission: 14 }],
    ['reseau.heros', { nom: 'Mission', m: '7', mission: 11 }],
    ['ecriture.trois', { nom: 'Mission', m: '7', mission: 27 }],
    ['premisse.Phrase', null],
    ['', null],
  ])('opens %s', (cle, route) => {
    expect(route_mission('7', cle)).toEqual(route);
  });

  it('gives a workshop tool to question missions only, and a screen to counted ones', () => {
    for (const m of MISSIONS) {
      expect(outil_de(m.cle) !== undefined, m.cle).toBe(m.questions > 0);
      expect(m.compte !== null, m.cle).toBe(m.questions === 0);
    }
    expect(MISSIONS.filter((m) => m.compte).map((m) => `${m.cle} ${m.compte!.cible} ${m.compte!.ecran}`)).toContain(
      'intrigue.decoupage 1 Histoire',
    );
  });

  it('has every text it names in French', () => {
    const cles = MONDES.flatMap((m) => [cle_nom_monde(m), cle_but_monde(m)]);
    for (const m of MISSIONS) {
      cles.push(cle_titre(m.cle), cle_aide(m.cle));
      for (let i = 0; i < m.questions; i++) cles.push(cle_question(m.cle, i));
    }
    expect(cles.filter((c) => traduire_si(c, 'fr') === undefined)).toEqual([]);
    // No question beyond the catalogue's count.
    for (const m of MISSIONS) expect(traduire_si(cle_question(m.cle, m.questions), 'fr'), m.cle).toBeUndefined();
  });
});

describe('local day and goal value', () => {
  it.each([
    [new Date(2024, 0, 5, 0, 0, 1), '2024-01-05'],
    [new Date(2023, 11, 31, 23, 59, 59), '2023-12-31'],
    [new Date(987, 8, 9, 12), '0987-09-09'],
  ])('%s is %s', (d, attendu) => {
    expect(jour_local(d)).toBe(attendu);
  });

  it.each<[string, number | null]>([
    ['1', 1],
    [' 500 ', 500],
    ['0', null],
    ['', null],
    ['2.5', null],
    ['-3', null],
    ['1e3', null],
    ['4294967296', null],
  ])('goal value %j', (texte, attendu) => {
    expect(lire_valeur_but(texte)).toBe(attendu);
  });
});
