import { readFileSync } from 'node:fs';
import { describe, expect, it } from 'vitest';
import { chemin_vocabulaire } from '../../outils/vocabulaire';
import { enumeration } from './enumerations';
import { embleme, SORTES_CHAMP } from './pouvoir';
import { ECHEC } from './verif';

const exporte = JSON.parse(readFileSync(chemin_vocabulaire(`${__dirname}/../..`), 'utf8')).enumerations as Record<string, string[]>;

describe('server enumerations', () => {
  it('are the lists the server exports, in its order', () => {
    expect(Object.keys(exporte).length).toBeGreaterThan(0);
    for (const [nom, cles] of Object.entries(exporte)) expect(enumeration(nom), nom).toEqual(cles);
    expect(SORTES_CHAMP).toEqual(exporte.genre_champ);
  });

  it('refuses a name the server does not export', () => {
    expect(() => enumeration('absente')).toThrow('absente');
  });

  // A newer server may send a value this build does not know: the record is still read.
  it.each([
    ['a known value', 'rond'],
    ['an unknown value', 'etoile'],
  ])('reads an emblem with %s', (_, cadre) => {
    const e = embleme({ symbole: 's', couleur: '#fff', cadre, contour: 'plein', image: '' });
    expect(e).not.toBe(ECHEC);
    expect(e).toMatchObject({ cadre });
  });
});
