import { describe, expect, it } from 'vitest';
import type { Campagne, Jour } from '../api/campagne';
import type { LangueInterface } from '../langue';
import { cle_ouverts, compte_but, lignes_jour, mission_suivante, monde_nouveau, pourcentage, pourcentage_but, relances } from './affichage';

const jour = (j: Partial<Jour>): Jour => ({
  but: { genre: 'missions', valeur: 3 },
  mots: 0,
  missions: 0,
  atteint: false,
  serie: 0,
  repos_pris: false,
  ...j,
});

describe('streak and goal display', () => {
  it.each<[LangueInterface, Partial<Jour>, string[]]>([
    ['fr', {}, ['La série commence le jour où le but est atteint.', 'Un jour de repos par semaine ne casse pas la série.']],
    [
      'fr',
      { serie: 1, atteint: true },
      ['But du jour atteint.', "1 jour d'affilée", 'Un jour de repos par semaine ne casse pas la série.'],
    ],
    ['fr', { serie: 2, repos_pris: true }, ["2 jours d'affilée", 'Jour de repos de la semaine pris.']],
    ['en', { serie: 1 }, ['1 day in a row', "One rest day a week doesn't break your streak."]],
    [
      'de',
      { serie: 12, atteint: true, repos_pris: true },
      ['Tagesziel erreicht.', '12 Tage am Stück', 'Der Ruhetag dieser Woche ist genommen.'],
    ],
  ])('%s %o', (l, j, attendu) => {
    expect(lignes_jour(jour(j), l)).toEqual(attendu);
  });

  it.each<[Partial<Jour>, string, number]>([
    [{ but: { genre: 'mots', valeur: 500 }, mots: 620 }, '620 / 500 mots', 100],
    [{ but: { genre: 'mots', valeur: 500 }, mots: 125, missions: 9 }, '125 / 500 mots', 25],
    [{ but: { genre: 'missions', valeur: 3 }, missions: 2, mots: 900 }, '2 / 3 missions', 66],
    [{ but: { genre: 'missions', valeur: 0 }, missions: 0 }, '0 / 0 missions', 0],
  ])('goal %o', (j, texte, pour_cent) => {
    expect(compte_but(jour(j), 'fr')).toBe(texte);
    expect(pourcentage_but(jour(j))).toBe(pour_cent);
  });

  it.each([
    [0, 0, 0],
    [3, 4, 75],
    [2, 3, 66],
    [5, 5, 100],
  ])('world bar %i / %i is %i %%', (fait, total, attendu) => {
    expect(pourcentage(fait, total)).toBe(attendu);
  });
});

describe('new world stamp', () => {
  const etat = (ouverts: number) =>
    ({ mondes: [1, 2, 3, 4, 5, 6].map((n) => ({ numero: n, ouvert: n <= ouverts })) }) as unknown as Campagne;

  it.each<[string | null, number, number | null]>([
    [null, 1, null],
    ['2', 3, 3],
    ['3', 3, null],
    ['4', 3, null],
    ['abc', 2, null],
  ])('stored %s, %i open', (stocke, ouverts, attendu) => {
    localStorage.clear();
    if (stocke !== null) localStorage.setItem(cle_ouverts('7'), stocke);
    expect(monde_nouveau(localStorage, '7', etat(ouverts))).toBe(attendu);
    expect(localStorage.getItem(cle_ouverts('7'))).toBe(String(ouverts));
    // Reloading shows no stamp.
    expect(monde_nouveau(localStorage, '7', etat(ouverts))).toBeNull();
  });

  it('keeps each project to itself', () => {
    localStorage.clear();
    localStorage.setItem(cle_ouverts('1'), '1');
    expect(monde_nouveau(localStorage, '2', etat(2))).toBeNull();
    expect(monde_nouveau(localStorage, '1', etat(2))).toBe(2);
  });
});

describe('coach prompts without a model', () => {
  it('rotate two by two', () => {
    expect([0, 2, 4, 6, 1].map(relances)).toEqual([
      ['cp.relance.1', 'cp.relance.2'],
      ['cp.relance.3', 'cp.relance.4'],
      ['cp.relance.5', 'cp.relance.6'],
      ['cp.relance.1', 'cp.relance.2'],
      ['cp.relance.2', 'cp.relance.3'],
    ]);
  });
});

describe('the next mission from one under way', () => {
  // World 1 open with its missions in these states, world 2 closed with one to do.
  const etat = (prochaine: string | null, etats: Record<string, string>) =>
    ({
      prochaine,
      mondes: [
        { numero: 1, ouvert: true, missions: Object.entries(etats).map(([cle, e]) => ({ cle, etat: e })) },
        { numero: 2, ouvert: false, missions: [{ cle: 'etapes.faiblesse', etat: 'a_faire' }] },
      ],
    }) as unknown as Campagne;
  const monde_1 = {
    'premisse.phrase': 'a_faire',
    'premisse.unique': 'faite',
    'premisse.conflit': 'a_faire',
    'premisse.changement': 'passee',
  };
  const tout_fait = { ...monde_1, 'premisse.phrase': 'faite', 'premisse.conflit': 'faite' };

  it.each<[string, Campagne, string, string | null]>([
    ["the campaign's next one when it is another", etat('premisse.phrase', monde_1), 'premisse.unique', 'premisse.phrase'],
    ['the first one to do after it while it is the next one', etat('premisse.phrase', monde_1), 'premisse.phrase', 'premisse.conflit'],
    ['none left in the open worlds', etat('premisse.conflit', monde_1), 'premisse.conflit', null],
    ['none once everything is done', etat(null, tout_fait), 'premisse.unique', null],
  ])('%s', (_cas, c, depuis, attendu) => {
    expect(mission_suivante(c, depuis)).toBe(attendu);
  });
});
