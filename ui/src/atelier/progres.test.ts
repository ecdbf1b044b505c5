import { describe, expect, it } from 'vitest';
import type { Atelier, Tovik } from '../api/atelier';
import type { Campagne } from '../api/campagne';
import type { SommaireScene } from '../api/scenes';
import { MISSIONS, MONDES } from '../campagne/catalogue';
import { traduire } from '../traduction';
import { avec_format } from './format';
import { prochaine_etape, progres_outil, type Donnees } from './progres';

const coeur = (nom: string, role: string, rempli = false) => ({
  fiche_id: nom.length.toString(),
  nom,
  role,
  ...Object.fromEntries(['desir', 'besoin_psy', 'besoin_moral', 'faiblesse', 'blessure', 'changement'].map((c) => [c, rempli ? 'x' : ''])),
});

// A campaign where the listed missions have every question answered.
function campagne(faites: (cle: string) => boolean): Campagne {
  return {
    prochaine: null,
    jour: { but: { genre: 'mots', valeur: 200 }, mots: 0, missions: 0, atteint: false, serie: 0, repos_pris: false },
    mondes: MONDES.map((m) => ({
      numero: m.numero,
      ouvert: true,
      faites: 0,
      total: m.missions.length,
      missions: m.missions.map((mi) => ({
        cle: mi.cle,
        etat: 'a_faire' as const,
        reponses: Array.from({ length: mi.questions }, () => (faites(mi.cle) ? 'oui' : '')),
        compte: null,
        par_l_ancien: false,
      })),
    })),
  };
}

const scene = (p: Partial<SommaireScene> = {}): SommaireScene => ({
  id: '1',
  chapitre_id: null,
  rang: 1,
  titre: 'S',
  but: 'b',
  conflit: 'c',
  changement: 'c',
  parcours: 'p',
  opposant: 'o',
  plan: 'p',
  retournement: 'r',
  trame: 'etapes.desir',
  charge: 0,
  objectif_mots: 500,
  version_plan: 'v1',
  mots: 0,
  ...p,
});

// A structure that lacks nothing; each case takes one thing away.
function complete(): Donnees {
  const atelier: Atelier = {
    reglage: { genre: 'polar', format: 'manga', version: 'v1' },
    genre_suggere: null,
    coeurs: [coeur('Rin', 'heros', true) as Atelier['coeurs'][number]],
    boite: { attente: 0, rangees: 3 },
    fiches: [],
    reponses_genre: [],
  };
  const tovik: Tovik = {
    lieux: ['depart', 'faiblesse', 'liberte', 'arene', 'retour'].map((role, i) => ({
      id: String(i + 1),
      nom: role,
      role,
      reflet: '',
      changement: '',
      lore_id: null,
      lore_nom: '',
      version: 'v1',
    })),
    symboles: [{ id: '1', nom: 'Lame', debut: '', fin: '', apparitions: [], version: 'v1' }],
    revelations: [{ id: '1', texte: 'r', genre: 'revelation', chapitre_id: null, force: 2, version: 'v1' }],
    voix: [{ fiche_id: '3', nom: 'Rin', maniere: 'sèche', mots: '', tics: '', jamais: '', version: 'v1' }],
    echanges: [],
    fiches_lore: [],
  };
  return { atelier, tovik, campagne: campagne(() => true), scenes: [scene()] };
}

describe('next step of the workshop', () => {
  it.each<[string, (d: Donnees) => void]>([
    ['fini', () => {}],
    ['genre', (d) => (d.atelier.reglage.genre = '')],
    ['premisse', (d) => (d.campagne = campagne((c) => !c.startsWith('premisse.')))],
    ['heros', (d) => (d.atelier.coeurs = [])],
    ['etapes', (d) => (d.campagne = campagne((c) => c !== 'etapes.combat'))],
    ['coeur', (d) => (d.atelier.coeurs[0].blessure = '')],
    ['monde', (d) => (d.tovik.lieux = d.tovik.lieux.slice(1))],
    ['symboles', (d) => (d.tovik.symboles = [])],
    ['intrigue', (d) => (d.tovik.revelations = [])],
    ['scenes', (d) => (d.scenes = [scene({ trame: '' })])],
    ['voix', (d) => (d.tovik.voix[0].maniere = '')],
    ['construire', (d) => (d.scenes = [scene({ opposant: '' })])],
    ['boite', (d) => (d.atelier.boite.attente = 1)],
  ])('%s', (genre, retirer) => {
    const d = complete();
    retirer(d);
    expect(prochaine_etape(d).genre).toBe(genre);
  });

  it('takes a mission marked passed as dealt with', () => {
    const d = complete();
    d.campagne = campagne((c) => !c.startsWith('premisse.'));
    for (const m of d.campagne.mondes[0].missions) m.etat = 'passee';
    expect(prochaine_etape(d).genre).toBe('fini');
  });
});

describe('tool progress', () => {
  it('counts answered questions, the hero boxes, lists and finished scenes', () => {
    const d = complete();
    d.campagne = campagne((c) => c === 'premisse.phrase');
    const questions = (p: string) => MISSIONS.filter((m) => m.cle.startsWith(p)).reduce((s, m) => s + m.questions, 0);
    expect(progres_outil('premisse', d)).toEqual({ genre: 'sur', n: 3, total: questions('premisse.') });
    expect(progres_outil('reseau', d)).toEqual({ genre: 'sur', n: 6, total: 6 + questions('reseau.') });
    expect(progres_outil('monde', d)).toEqual({ genre: 'compte', cle: 'at.o.monde.compte', n: 5 });
    d.scenes = [scene(), scene({ id: '2', plan: '' })];
    expect(progres_outil('scenes', d)).toEqual({ genre: 'sur', n: 1, total: 2 });
  });
});

describe('format words', () => {
  it.each([
    ['manga', 'Sans chapitre', 'On parlera de chapitres et de planches.'],
    ['roman', 'Sans chapitre', 'On parlera de chapitres et de pages.'],
    ['scenario', 'Sans épisode', "On parlera d'épisodes et de pages."],
  ] as const)('%s', (format, sans, parle) => {
    const t = avec_format(
      (cle, v) => traduire(cle, v, 'fr'),
      () => format,
    );
    expect(t('at.sans_chapitre')).toBe(sans);
    expect(t(`at.format.parle.${format}`)).toBe(parle);
    expect(t('at.chapitre')).toBe(format === 'scenario' ? 'Épisode' : 'Chapitre');
  });
});
