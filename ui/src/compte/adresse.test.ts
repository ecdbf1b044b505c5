import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { describe, expect, it } from 'vitest';
import { adresse_a_enregistrer, adresse_nuage_valide } from './adresse';

// The cases the server's check runs too. Vitest runs from ui/.
const cas: { adresse: string; valide: boolean }[] = JSON.parse(
  readFileSync(resolve(process.cwd(), '..', 'types/tests/adresses_nuage.json'), 'utf8'),
).cas;

describe('adresse_nuage_valide', () => {
  it('has cases to run', () => expect(cas.length).toBeGreaterThan(10));
  it.each(cas)('$adresse → $valide', ({ adresse, valide }) => {
    expect(adresse_nuage_valide(adresse)).toBe(valide);
  });
  it('refuses text the server could not read as UTF-8', () => {
    expect(adresse_nuage_valide('https://a\ud800')).toBe(false);
  });
});

describe('adresse_a_enregistrer', () => {
  it.each([
    ['  https://nuage.exemple//  ', 'https://nuage.exemple'],
    ['\u3000http://127.0.0.1:8080/\n', 'http://127.0.0.1:8080'],
    ['http://localhost/', 'http://localhost'],
    ['', ''],
    ['  ///  ', ''],
    ['nuage.exemple', null],
    ['http://exemple.fr', null],
    ['https://a b/', null],
  ])('%j → %j', (texte, attendu) => {
    expect(adresse_a_enregistrer(texte)).toBe(attendu);
  });
});
