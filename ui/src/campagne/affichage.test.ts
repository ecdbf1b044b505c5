import { describe, expect, it } from 'vitest';
import type { Campagne, Jour } from '../api/campagne';
import type { LangueInterface } from '../langue';
import { cle_ouverts, compte_but, lignes_jour, monde_nouveau, pourcentage, pourcentage_but, relances } from './affichage';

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
