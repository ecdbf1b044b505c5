import { describe, expect, it } from 'vitest';
import type { FicheLore } from '../api/univers';
import { etat_etape, jauge } from './fiches';

const fiche = (champs: Record<string, string>, resume = ''): FicheLore => ({
  id: '1',
  genre: 'objet',
  nom: 'Sabre',
  resume,
  champs,
  secret: '',
  couleur: 0,
  version: 'v1',
});

describe('sheet gauge', () => {
  it.each([
    // an object has six questions: name + summary + 6 = 8 parts, the name always given
    [fiche({}), 13, 'esquisse'],
    [fiche({ aspect: 'noir' }, 'Un sabre'), 38, 'commencee'],
    [fiche({ aspect: 'a', pouvoir: 'b', ou: 'c', prix: 'd' }, 'x'), 75, 'solide'],
    [fiche({ aspect: '  ', inconnu: 'ignoré' }), 13, 'esquisse'],
  ] as const)('%#', (f, pourcent, niveau) => {
    expect(jauge(f)).toEqual({ pourcent, niveau });
  });
});

describe('world path steps', () => {
  it.each([
    [{}, 'vide'],
    [{ 'coeur.1': 'Un monde' }, 'commencee'],
    [{ 'coeur.1': 'Un monde', 'coeur.2': '  ' }, 'commencee'],
    [{ 'coeur.1': 'a', 'coeur.2': 'b' }, 'faite'],
    [{ 'coeur.fini': 'oui' }, 'faite'],
    [{ 'coeur.1': 'Un monde', 'coeur.fini': 'oui' }, 'faite'],
    [{ 'coeur.1': 'Un monde', 'coeur.fini': ' ' }, 'commencee'],
    [{ 'terre.fini': 'oui' }, 'vide'],
  ] as const)('%j', (monde, etat) => {
    expect(etat_etape(monde, 'coeur')).toBe(etat);
  });
});
