import { describe, expect, it } from 'vitest';
import { compte_mots, compter_mots, nombre } from './mots';

describe('word count', () => {
  it.each([
    ['', 0],
    ['Rin entre.', 2],
    ["l'homme au porte-monnaie", 3],
    ['l’homme', 1],
    [' - ', 0],
    ['12 000 sabres', 3],
    ['Ça été déjà vu', 4],
    ['東京 にいる', 2],
    ['a—b', 2],
    ["'--'", 0],
  ])('%j has %i words', (texte, n) => {
    expect(compter_mots(texte)).toBe(n);
  });

  it.each([
    [0, 500, { pourcent: 0, atteint: false }],
    [250, 500, { pourcent: 50, atteint: false }],
    [500, 500, { pourcent: 100, atteint: true }],
    [900, 500, { pourcent: 100, atteint: true }],
    // No goal: nothing to reach.
    [40, 0, { pourcent: 0, atteint: false }],
  ])('%i words for a goal of %i', (mots, objectif, attendu) => {
    expect(compte_mots(mots, objectif)).toEqual({ mots, objectif, ...attendu });
  });

  it.each([
    [12500, 'fr', '12\u202f500'],
    [12500, 'en', '12,500'],
    [12500, 'de', '12.500'],
  ])('writes %i in %s as %s', (n, langue, texte) => {
    expect(nombre(n, langue)).toBe(texte);
  });
});
