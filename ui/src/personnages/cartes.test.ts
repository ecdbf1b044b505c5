import { describe, expect, it } from 'vitest';
import type { CartePersonnage, Relation } from '../api/personnages';
import { etapes_presentes, filtrer_cartes, nombre_liens, SANS_FILTRE, type Filtres } from './cartes';

const carte = (id: string, nom: string, idees: number, etapes: string[] = []): CartePersonnage => ({
  fiche: { id, manga_id: '1', genre: 'personnage', nom, statut: 'brouillon' },
  idees,
  accroche: null,
  etapes,
});
const CARTES = [
  carte('1', 'Éloïse', 2, ['heros.desir']),
  carte('2', 'bren', 5),
  carte('3', 'Aiko', 5, ['autres.allie', 'heros.faiblesse']),
  carte('4', 'Daichi', 0),
];
const lien = (de: string, vers: string) => ({ id: de + vers, de, vers }) as Relation;
const LIENS = nombre_liens([lien('1', '2'), lien('1', '3'), lien('2', '1')]);
const comparer = new Intl.Collator('fr', { sensitivity: 'base' }).compare;
const noms = (f: Partial<Filtres>) => filtrer_cartes(CARTES, LIENS, { ...SANS_FILTRE, ...f }, comparer).map((c) => c.fiche.nom);

describe('the cards', () => {
  it.each<[string, Partial<Filtres>, string[]]>([
    ['by name, accents and case aside', {}, ['Aiko', 'bren', 'Daichi', 'Éloïse']],
    ['by ideas, then name', { tri: 'idees' }, ['Aiko', 'bren', 'Éloïse', 'Daichi']],
    ['by links, then name', { tri: 'liens' }, ['Éloïse', 'bren', 'Aiko', 'Daichi']],
    ['a search without accents', { recherche: 'elo' }, ['Éloïse']],
    ['a search in capitals', { recherche: 'BR' }, ['bren']],
    ['with links', { liens: 'avec' }, ['Aiko', 'bren', 'Éloïse']],
    ['without any link', { liens: 'sans' }, ['Daichi']],
    ['at one step', { etape: 'heros.faiblesse' }, ['Aiko']],
    ['filters together', { liens: 'sans', recherche: 'ai' }, ['Daichi']],
    ['no match', { recherche: 'zorro' }, []],
  ])('%s', (_, f, attendu) => {
    expect(noms(f)).toEqual(attendu);
  });

  it('offers the steps characters answer, in the order of the path', () => {
    expect(etapes_presentes(CARTES)).toEqual(['heros.faiblesse', 'heros.desir', 'autres.allie']);
  });
});
