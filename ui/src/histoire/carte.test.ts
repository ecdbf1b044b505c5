import { describe, expect, it } from 'vitest';
import type { Arc, Chapitre, Deplacement, Monde, Partie, Place } from '../api/histoire';
import type { LangueInterface } from '../langue';
import { chapo, choix_places, deplacement_depuis_depot, deplacement_voisin, groupes, haut, libelle_place, titre_chapitre } from './carte';

// A small outline: part 1 holds arcs 10 and 11, arc 12 stands outside the parts after it, part 2
// is empty. Chapters 100-101 in arc 10, 102 in arc 11, 103-104 in arc 12.
const ch = (id: string, arc_id: string, titre: string): Chapitre => ({ id, arc_id, titre, resume: '', rang: 0, marque: null });
const arc = (id: string, partie_id: string | null, rang: number, chapitres: Chapitre[]): Arc => ({
  id,
  titre: `Arc ${id}`,
  resume: '',
  rang,
  partie_id,
  chapitres,
});
const partie = (id: string, rang: number): Partie => ({ id, titre: `Partie ${id}`, resume: '', rang });

function monde(o: Partial<Monde> = {}): Monde {
  const arcs = o.arcs ?? [
    arc('10', '1', 1, [ch('100', '10', 'Le départ'), ch('101', '10', 'La forêt')]),
    arc('11', '1', 2, [ch('102', '11', 'Le pont')]),
    arc('12', null, 2, [ch('103', '12', 'La ville'), ch('104', '12', 'Le duel')]),
  ];
  const chapitres = arcs
    .flatMap((a) => a.chapitres)
    .map((c, i) => ({ chapitre_id: c.id, numero: i + 1, idees: 0, etat: 'a_venir' as const }));
  return {
    manga: { id: '7', titre: 'Kiri' },
    parties: [partie('1', 1), partie('2', 3)],
    arcs,
    chapitres,
    etoiles: [],
    courant: '101',
    idees_parties: [],
    idees_arcs: [],
    ...o,
  };
}

const P = (niveau: Place['niveau'], id: string): Place => ({ niveau, id });
const vide = monde({ parties: [], arcs: [], courant: null });

describe('summary line of the path', () => {
  it.each<[string, Monde, LangueInterface, string]>([
    ['with parts and the pawn', monde(), 'fr', '2 parties, 3 arcs et 5 chapitres. Tu en es au chapitre 2 : La forêt.'],
    ['without parts', monde({ parties: [] }), 'fr', '3 arcs et 5 chapitres. Tu en es au chapitre 2 : La forêt.'],
    [
      'one of each, no pawn',
      monde({ parties: [partie('1', 1)], arcs: [arc('10', '1', 1, [ch('100', '10', 'Seul')])], courant: null }),
      'fr',
      '1 partie, 1 arc et 1 chapitre.',
    ],
    ['an arc without chapters', monde({ parties: [], arcs: [arc('10', null, 1, [])], courant: null }), 'fr', '1 arc et 0 chapitre.'],
    ['in English', monde(), 'en', "2 parts, 3 arcs and 5 chapters. You're at chapter 2: La forêt."],
    ['in German', monde({ parties: [] }), 'de', '3 Bögen und 5 Kapitel. Du bist bei Kapitel 2: La forêt.'],
  ])('%s', (_nom, m, l, attendu) => {
    expect(chapo(m, l)).toBe(attendu);
  });
});

describe('labels', () => {
  it.each<[Place, LangueInterface, string]>([
    [P('partie', '1'), 'fr', 'Partie : Partie 1'],
    [P('arc', '12'), 'fr', 'Arc : Arc 12'],
    [P('chapitre', '103'), 'fr', 'Chapitre 4 : La ville'],
    [P('chapitre', '103'), 'en', 'Chapter 4: La ville'],
    [P('chapitre', '999'), 'fr', 'un endroit retiré'],
    [P('arc', '999'), 'it', 'un posto rimosso'],
  ])('%j in %s', (p, l, attendu) => {
    expect(libelle_place(monde(), p, l)).toBe(attendu);
  });

  it('offers the elements of one level in story order, the current place marked', () => {
    expect(choix_places(monde(), 'partie', P('partie', '2'), 'fr').map((c) => c.texte)).toEqual([
      'Partie : Partie 1',
      'Partie : Partie 2 (ici)',
    ]);
    expect(choix_places(monde(), 'chapitre', P('arc', '10'), 'fr').map((c) => c.texte)).toEqual([
      'Chapitre 1 : Le départ',
      'Chapitre 2 : La forêt',
      'Chapitre 3 : Le pont',
      'Chapitre 4 : La ville',
      'Chapitre 5 : Le duel',
    ]);
    expect(choix_places(monde(), 'arc', P('arc', '11'), 'en').map((c) => c.texte)).toEqual([
      'Arc: Arc 10',
      'Arc: Arc 11 (here)',
      'Arc: Arc 12',
    ]);
  });

  it.each<[string, Monde, string | null, string, string]>([
    ['typed title kept, trimmed', monde(), null, '  Le retour ', 'Le retour'],
    ['blank at the end of the story', monde(), null, '   ', 'Chapitre 6'],
    ['blank at the end of an arc in the middle', monde(), '10', '', 'Chapitre 3'],
    ['blank in an empty outline', vide, null, '', 'Chapitre 1'],
  ])('new chapter title: %s', (_nom, m, arc_id, tape, attendu) => {
    expect(titre_chapitre(m, arc_id, tape, 'fr')).toBe(attendu);
  });
});

describe('story order', () => {
  it('puts the top level in rang order, an arc before a part at an equal rang', () => {
    const m = monde({ parties: [partie('1', 2), partie('2', 1)], arcs: [arc('12', null, 2, []), arc('13', null, 1, [])] });
    expect(haut(m).map((h) => (h.niveau === 'arc' ? `a${h.arc.id}` : `p${h.partie.id}`))).toEqual(['a13', 'p2', 'a12', 'p1']);
  });

  it('groups runs of arcs outside the parts', () => {
    const m = monde({ arcs: [...monde().arcs, arc('13', null, 4, [])] });
    expect(groupes(m).map((g) => [g.partie?.id ?? null, g.arcs.map((a) => a.id)])).toEqual([
      ['1', ['10', '11']],
      [null, ['12']],
      ['2', []],
      [null, ['13']],
    ]);
  });
});

describe('move computed from a drop', () => {
  it.each<[string, Place, Place, boolean, Deplacement | null]>([
    [
      'chapter before a chapter of its arc',
      P('chapitre', '101'),
      P('chapitre', '100'),
      false,
      { quoi: P('chapitre', '101'), dans: P('arc', '10'), index: 0 },
    ],
    [
      'chapter after a chapter of its arc',
      P('chapitre', '100'),
      P('chapitre', '101'),
      true,
      { quoi: P('chapitre', '100'), dans: P('arc', '10'), index: 1 },
    ],
    [
      'chapter after a chapter of another arc',
      P('chapitre', '100'),
      P('chapitre', '103'),
      true,
      { quoi: P('chapitre', '100'), dans: P('arc', '12'), index: 1 },
    ],
    [
      'chapter onto an arc, upper half',
      P('chapitre', '100'),
      P('arc', '12'),
      false,
      { quoi: P('chapitre', '100'), dans: P('arc', '12'), index: 0 },
    ],
    [
      'chapter onto an arc, lower half',
      P('chapitre', '100'),
      P('arc', '12'),
      true,
      { quoi: P('chapitre', '100'), dans: P('arc', '12'), index: 2 },
    ],
    ['chapter onto a part', P('chapitre', '100'), P('partie', '1'), false, null],
    ['chapter onto itself', P('chapitre', '100'), P('chapitre', '100'), true, null],
    ['arc after an arc of a part', P('arc', '12'), P('arc', '10'), true, { quoi: P('arc', '12'), dans: P('partie', '1'), index: 1 }],
    ['arc before a top-level arc', P('arc', '10'), P('arc', '12'), false, { quoi: P('arc', '10'), dans: null, index: 1 }],
    ['arc onto a part, lower half', P('arc', '12'), P('partie', '2'), true, { quoi: P('arc', '12'), dans: P('partie', '2'), index: 0 }],
    [
      'arc onto a chapter: next to its arc',
      P('arc', '12'),
      P('chapitre', '102'),
      false,
      { quoi: P('arc', '12'), dans: P('partie', '1'), index: 1 },
    ],
    ['part after the last part', P('partie', '1'), P('partie', '2'), true, { quoi: P('partie', '1'), dans: null, index: 2 }],
    ['part before a top-level arc', P('partie', '2'), P('arc', '12'), false, { quoi: P('partie', '2'), dans: null, index: 1 }],
    [
      'part onto a chapter of another part',
      P('partie', '2'),
      P('chapitre', '102'),
      false,
      { quoi: P('partie', '2'), dans: null, index: 0 },
    ],
    ['part onto one of its own arcs', P('partie', '1'), P('arc', '10'), false, null],
  ])('%s', (_nom, quoi, cible, apres, attendu) => {
    expect(deplacement_depuis_depot(monde(), quoi, cible, apres)).toEqual(attendu);
  });

  it.each<[string, Place, -1 | 1, Deplacement | null]>([
    ['chapter up in its arc', P('chapitre', '101'), -1, { quoi: P('chapitre', '101'), dans: P('arc', '10'), index: 0 }],
    ['chapter down into the next arc', P('chapitre', '101'), 1, { quoi: P('chapitre', '101'), dans: P('arc', '11'), index: 0 }],
    ['chapter up into the previous arc', P('chapitre', '103'), -1, { quoi: P('chapitre', '103'), dans: P('arc', '11'), index: 1 }],
    ['first chapter of the story', P('chapitre', '100'), -1, null],
    ['last chapter of the story', P('chapitre', '104'), 1, null],
    ['arc down in its part', P('arc', '10'), 1, { quoi: P('arc', '10'), dans: P('partie', '1'), index: 1 }],
    ['last arc of a part stays', P('arc', '11'), 1, null],
    ['top-level arc down past a part', P('arc', '12'), 1, { quoi: P('arc', '12'), dans: null, index: 2 }],
    ['part up', P('partie', '2'), -1, { quoi: P('partie', '2'), dans: null, index: 1 }],
  ])('↑/↓: %s', (_nom, quoi, sens, attendu) => {
    expect(deplacement_voisin(monde(), quoi, sens)).toEqual(attendu);
  });
});
