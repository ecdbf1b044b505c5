import { describe, expect, it } from 'vitest';
import type { Analyse, Entite, RelationTrouvee } from '../api/import';
import { citation, cle_etape, cle_probleme, coches, fusionner, meme_nom_ascii, octets_envoyes, taille_onglet } from './analyse';

const passage = { fichier: 'a.txt', chapitre: null, texte: '' };
const entite = (id: number, nom: string, en_plus: Partial<Entite> = {}): Entite => ({
  id,
  garder: true,
  sorte: 'personnage',
  nom,
  alias: [],
  description: '',
  occurrences: 1,
  repliques: 0,
  premiere: null,
  source: passage,
  doute: null,
  confiance: 50,
  par_ia: false,
  ...en_plus,
});
const relation = (de: number, vers: number, fois: number): RelationTrouvee => ({
  garder: false,
  de,
  vers,
  ton: 'neutre',
  nature: 'lié à',
  fois,
  debut: null,
  source: passage,
});
const analyse = (entites: Entite[], relations: RelationTrouvee[] = []): Analyse => ({
  titre: 'T',
  fichiers: [],
  chapitres: [],
  entites,
  relations,
  faits: [],
  evenements: [],
  images: [],
});

describe('names compared as the server compares them', () => {
  it.each([
    ['Aiko', 'aiko', true],
    ['AIKO', 'aiko', true],
    ['Aiko', 'Aikos', false],
    // Accented letters stay distinct, whatever their case.
    ['Élise', 'élise', false],
    ['Élise', 'Élise', true],
    ['', '', true],
  ])('%s and %s: %s', (a, b, attendu) => expect(meme_nom_ascii(a, b)).toBe(attendu));
});

describe('merging two findings', () => {
  it('takes the names as aliases once, adds the counts, keeps the earliest chapter and the first description', () => {
    const a = analyse([
      entite(1, 'Aiko', { alias: ['la fille'], occurrences: 5, repliques: 2, premiere: 3, doute: 'rare' }),
      entite(2, 'aiko', { alias: ['Ai', 'LA FILLE'], occurrences: 4, repliques: 1, premiere: 1, description: 'Une épéiste.' }),
    ]);
    expect(fusionner(a, 1, 2)).toBe(true);
    expect(a.entites).toEqual([
      entite(1, 'Aiko', { alias: ['la fille', 'Ai'], occurrences: 9, repliques: 3, premiere: 1, description: 'Une épéiste.', doute: null }),
    ]);
  });

  it('keeps a description it has, and a chapter when the other has none', () => {
    const a = analyse([entite(1, 'Ren', { description: 'Le frère.', premiere: 2 }), entite(2, 'Rennie', { description: 'Autre.' })]);
    fusionner(a, 1, 2);
    expect(a.entites[0]).toMatchObject({ description: 'Le frère.', premiere: 2, alias: ['Rennie'] });
  });

  it('moves the relations: loops dropped, one per pair, counts added', () => {
    const a = analyse(
      [entite(1, 'Aiko'), entite(2, 'Ai'), entite(3, 'Ren')],
      [relation(1, 2, 7), relation(2, 3, 2), relation(3, 1, 5), relation(1, 3, 1)],
    );
    fusionner(a, 1, 2);
    expect(a.relations.map((r) => [r.de, r.vers, r.fois])).toEqual([[1, 3, 8]]);
  });

  it.each([
    ['itself', 1, 1],
    ['a missing finding', 1, 9],
    ['into a missing finding', 9, 1],
  ])('does nothing with %s', (_cas, garde, absorbe) => {
    const a = analyse([entite(1, 'Aiko'), entite(2, 'Ren')], [relation(1, 2, 1)]);
    const avant = structuredClone(a);
    expect(fusionner(a, garde, absorbe)).toBe(false);
    expect(a).toEqual(avant);
  });
});

describe('counts', () => {
  it('counts what is kept in every list, and the findings of each tab', () => {
    const a = analyse(
      [entite(1, 'Aiko'), entite(2, 'Kosa', { sorte: 'lieu', garder: false }), entite(3, 'Valmire', { sorte: 'lieu' })],
      [relation(1, 3, 1)],
    );
    a.relations[0].garder = true;
    a.evenements.push({ garder: true, annee: 1850, marqueur: '1850', titre: 'La guerre', chapitre: 0, source: passage });
    expect(coches(a)).toBe(4);
    expect([taille_onglet(a, 'personnage'), taille_onglet(a, 'lieu'), taille_onglet(a, 'chronologie'), taille_onglet(a, 'faits')]).toEqual([
      1, 2, 1, 0,
    ]);
    for (const l of [a.entites, a.relations, a.evenements]) for (const x of l) x.garder = false;
    expect(coches(a)).toBe(0);
  });

  it('adds the bytes sent, never past a file size', () => {
    expect(octets_envoyes([10, 20, 30], [10, 25])).toEqual({ envoyes: 30, total: 60 });
    expect(octets_envoyes([], [])).toEqual({ envoyes: 0, total: 0 });
  });
});

describe('server keys', () => {
  it.each([
    ['import.probleme.protege', 'import.probleme.protege'],
    ['import.probleme.pdf_image', 'import.probleme.pdf_image'],
    ['protege', 'import.probleme.protege'],
    // A code this interface does not know reads as a damaged file, never as a raw key.
    ['import.probleme.nouveau', 'import.probleme.abime'],
  ])('problem %s reads %s', (code, cle) => expect(cle_probleme(code)).toBe(cle));

  it.each([
    ['import.etape.decoupage', 'import.etape.decoupage'],
    ['import.etape.fini', 'import.etape.fini'],
    ['', 'import.etape.lecture'],
    ['import.etape.autre', 'import.etape.lecture'],
  ])('step %s reads %s', (etape, cle) => expect(cle_etape(etape)).toBe(cle));
});

describe('citation', () => {
  const guillemets = (t: string) => `« ${t} »`;
  it.each([
    ['Aiko marchait vers la forêt.', '« Aiko marchait vers la forêt. »'],
    // A line of dialogue keeps its own marks, whichever the manuscript's language uses.
    ['« Maître Soren, ouvrez ! » cria Rin.', '« Maître Soren, ouvrez ! » cria Rin.'],
    ['“Wait for me!” Ren cried.', '“Wait for me!” Ren cried.'],
    ['„Warte!“, rief Ren.', '„Warte!“, rief Ren.'],
    ['"Attends", dit-il.', '"Attends", dit-il.'],
    ['  « Attends-moi ! »  ', '« Attends-moi ! »'],
    // Cut at its "!", the line gets back its closing mark; what follows it loses its stray one.
    ['« Maître Soren, ouvrez !', '« Maître Soren, ouvrez ! »'],
    ['“Wait for me!', '“Wait for me!”'],
    ['«\u0020Ouvrez\u0020!', '«\u0020Ouvrez\u0020!\u0020»'],
    ['«\u202fOuvrez\u202f!', '«\u202fOuvrez\u202f!\u202f»'],
    ['» cria Mei devant la forge.', '« cria Mei devant la forge. »'],
    // A mark further in is the passage's own business.
    ['Il cria « non » et partit.', '« Il cria « non » et partit. »'],
  ])('%j reads %j', (texte, attendu) => expect(citation(texte, guillemets)).toBe(attendu));
});
