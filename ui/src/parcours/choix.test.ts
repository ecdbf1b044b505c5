import { describe, expect, it } from 'vitest';
import type { Fiche, Idee } from '../api/idees';
import type { JaugeParcours, VueParcours } from '../api/parcours';
import { a_rattacher, fiche_proposee, rang_choisi } from './choix';
import { CLES_ETAPES } from './lecons';
import { lieu_parcours } from './lieu';

const idee = (id: string, texte = `Idée ${id}`): Idee => ({
  id,
  manga_id: '1',
  texte,
  origine: 'auteur',
  statut: 'brouillon',
  cree_le: '2026-03-07T10:00:00Z',
  seance_id: null,
  fiche_id: '1',
});
const fiche = (id: string, genre: 'personnage' | 'univers', nom: string): Fiche => ({ id, manga_id: '1', genre, nom, statut: 'brouillon' });

// A path whose steps (by rang, from 1) have these gauges and open flags; every other step is
// empty, and open only when it is the first one.
function vue(etats: Record<number, [JaugeParcours, boolean]> = {}, fiches: Fiche[] = [], rangees: Idee[] = []): VueParcours {
  const groupes = [3, 3, 3, 4, 2];
  let rang = 0;
  return {
    manga: { id: '1', titre: 'Kiri', profil: null },
    chapitres: groupes.map((n, g) => ({
      numero: g + 1,
      ouvert: true,
      fait: false,
      etapes: Array.from({ length: n }, () => {
        rang++;
        const [jauge, ouverte] = etats[rang] ?? ['vide', rang === 1];
        const reponses = jauge === 'vide' ? [] : [{ idee: idee(String(100 + rang)), question: 0, fiche: 'Kiri' }];
        return { cle: CLES_ETAPES[rang - 1], jauge, ouverte, reponses };
      }),
    })),
    faits: 0,
    fiches,
    rangees,
  };
}

describe('the step shown', () => {
  it.each<[string, VueParcours, number | undefined, number]>([
    ['a new project: the first step', vue(), undefined, 1],
    ['the step the address names', vue(), 7, 7],
    ['an address beyond the path: the step to do', vue(), 16, 1],
    ['an address of 0: the step to do', vue(), 0, 1],
    ['the first open empty step', vue({ 1: ['commencee', true], 2: ['vide', true] }), undefined, 2],
    [
      'an empty open step first, even after a later started one',
      vue({ 1: ['solide', true], 2: ['vide', true], 3: ['commencee', true], 4: ['vide', true] }),
      undefined,
      2,
    ],
    ['no empty open step: the first one started', vue({ 1: ['solide', true], 2: ['commencee', true], 3: ['vide', false] }), undefined, 2],
  ])('%s', (_, v, demande, attendu) => {
    expect(rang_choisi(v, demande)).toBe(attendu);
  });
});

describe('the sheet offered', () => {
  const rin = fiche('1', 'personnage', 'Rin');
  const port = fiche('2', 'univers', 'Le port');
  it.each<[string, Fiche[], number, string | null]>([
    ['no sheet: none', [], 1, null],
    ['the hero: a character sheet', [port, rin], 1, '1'],
    ['the world: a world sheet', [rin, port], 3, '2'],
    ['the world without a world sheet: the first sheet', [rin], 3, '1'],
    ['the others without a character sheet: the first sheet', [port], 2, '2'],
  ])('%s', (_, fiches, volet, attendu) => {
    expect(fiche_proposee(vue({}, fiches), volet)).toBe(attendu);
  });
});

describe('ideas to attach', () => {
  it('leaves out those answering the step already, newest first', () => {
    const v = vue({ 1: ['commencee', true] }, [], [idee('101'), idee('7'), idee('8')]);
    expect(a_rattacher(v, v.chapitres[0].etapes[0]).map((i) => i.id)).toEqual(['8', '7']);
    expect(a_rattacher(v, v.chapitres[0].etapes[1]).map((i) => i.id)).toEqual(['8', '7', '101']);
  });
});

describe('screen description', () => {
  it('names the step, its gauge, its questions and its answers', () => {
    expect(lieu_parcours(vue({ 1: ['commencee', true], 2: ['vide', true] }), 1)).toBe(
      'Mode Histoire, parcours guidé en 15 étapes : 0 volet(s) fini(s) sur 5, étape 1 « Sa faiblesse » (commencée). ' +
        "Questions : 1) Qu'est-ce qui ne va pas chez ton héros au début ? 2) Qui souffre de ce défaut, à part lui ? 3) D'où vient ce défaut ? " +
        'Réponses : « Idée 101 »',
    );
    expect(lieu_parcours(vue(), 3)).toContain('étape 3 « Son désir » (vide, pas encore ouverte)');
  });
});
