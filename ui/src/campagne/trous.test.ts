import { describe, expect, it } from 'vitest';
import type { Campagne, EtatMission, SceneTrous } from '../api/campagne';
import { traduire } from '../traduction';
import { MONDES } from './catalogue';
import { chercher_trous } from './trous';

// A campaign with every mission to do and no answer, then the given missions changed.
function campagne(changes: Record<string, Partial<EtatMission>> = {}): Campagne {
  return {
    prochaine: 'premisse.phrase',
    mondes: MONDES.map((m) => ({
      numero: m.numero,
      ouvert: m.numero === 1,
      faites: 0,
      total: m.missions.length,
      missions: m.missions.map((mi) => ({
        cle: mi.cle,
        etat: 'a_faire' as const,
        reponses: Array<string>(mi.questions).fill(''),
        compte: mi.compte ? ([0, mi.compte.cible] as [number, number]) : null,
        par_l_ancien: false,
        ...changes[mi.cle],
      })),
    })),
    jour: { but: { genre: 'mots', valeur: 200 }, mots: 0, missions: 0, atteint: false, serie: 0, repos_pris: false },
  };
}

const scene = (conflit: string, changement: string, trame: string): SceneTrous => ({ conflit, changement, trame });
const repondu = (t = 'oui'): Partial<EtatMission> => ({ reponses: [t, '', ''] });
const tout_pose = { 'premisse.phrase': repondu(), 'etapes.faiblesse': repondu() };

describe('local gap check', () => {
  it.each<[string, Record<string, Partial<EtatMission>>, SceneTrous[], string[]]>([
    ['a new project misses the premise and the weakness', {}, [], ['cp.trou.premisse', 'cp.trou.faiblesse']],
    [
      'a blank premise answer is no answer',
      { 'premisse.phrase': repondu('  \n'), 'etapes.faiblesse': repondu() },
      [],
      ['cp.trou.premisse'],
    ],
    [
      'a passed premise still lacks its sentence',
      { 'premisse.phrase': { etat: 'passee' }, 'etapes.faiblesse': repondu() },
      [],
      ['cp.trou.premisse'],
    ],
    [
      'a passed weakness is dealt with',
      { 'premisse.phrase': repondu(), 'etapes.faiblesse': { etat: 'passee' } },
      [],
      ['cp.rien_ne_manque'],
    ],
    [
      'a weakness from the older path counts',
      { 'premisse.phrase': repondu(), 'etapes.faiblesse': { par_l_ancien: true } },
      [],
      ['cp.rien_ne_manque'],
    ],
    ['a desire without opponent', { ...tout_pose, 'etapes.desir': repondu() }, [], ['cp.trou.adversaire']],
    [
      'a desire with a passed opponent',
      { ...tout_pose, 'etapes.desir': repondu(), 'etapes.adversaire': { etat: 'passee' } },
      [],
      ['cp.rien_ne_manque'],
    ],
    ['an opponent alone asks nothing', { ...tout_pose, 'etapes.adversaire': repondu() }, [], ['cp.rien_ne_manque']],
    ['a final battle without revelation', { ...tout_pose, 'etapes.combat': { etat: 'faite' } }, [], ['cp.trou.revelation']],
    ['a revelation answered', { ...tout_pose, 'etapes.combat': repondu(), 'etapes.revelation': repondu() }, [], ['cp.rien_ne_manque']],
    [
      'scenes counted by what they lack, blanks included, after the answers',
      { 'etapes.faiblesse': repondu() },
      [scene('', 'x', 'x'), scene(' ', '', 'x'), scene('x', 'x', ''), scene('x', 'x', 'x')],
      ['cp.trou.premisse', 'cp.trou.sans_conflit', 'cp.trou.sans_changement', 'cp.trou.sans_trame'],
    ],
  ])('%s', (_, changes, scenes, attendu) => {
    expect(chercher_trous(campagne(changes), scenes).map((t) => t.cle)).toEqual(attendu);
  });

  it('says how many scenes lack each part, in French', () => {
    const t = chercher_trous(campagne(tout_pose), [scene('', '', 'x'), scene('', 'x', 'x')]);
    expect(t.map((x) => traduire(x.cle, x.valeurs, 'fr'))).toEqual([
      "2 scène(s) sans conflit : qu'est-ce qui résiste au personnage ?",
      '1 scène(s) où rien ne change à la fin.',
    ]);
    expect(traduire(chercher_trous(campagne(tout_pose), [])[0].cle, undefined, 'fr')).toBe(
      "Rien ne manque dans ce qui est déjà écrit. La mission suivante t'attend.",
    );
  });
});
