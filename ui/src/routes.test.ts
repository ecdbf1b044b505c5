import { describe, expect, it } from 'vitest';
import { ecrire_route, lire_i64, lire_route, OUTILS_ATELIER, SECTIONS_REGLAGES, type Route } from './routes';

// One route of every variant, with ids at the edges of their ranges.
const TOUTES: Route[] = [
  { nom: 'Accueil' },
  { nom: 'Nouvelle' },
  { nom: 'Importer' },
  { nom: 'Importer', m: '7' },
  { nom: 'Reglages' },
  ...SECTIONS_REGLAGES.map((section): Route => ({ nom: 'Reglages', section })),
  { nom: 'SavoirFaire' },
  { nom: 'Manga', m: '-1' },
  { nom: 'Manga', m: '9223372036854775807' },
  { nom: 'Manga', m: '-9223372036854775808' },
  { nom: 'Profil', m: '7' },
  { nom: 'Idees', m: '7' },
  { nom: 'IdeesRangees', m: '7' },
  { nom: 'Seance', m: '7' },
  { nom: 'Recap', m: '7' },
  { nom: 'Reserve', m: '7' },
  { nom: 'Fiche', m: '7', id: '12' },
  { nom: 'Personnages', m: '7' },
  { nom: 'Portrait', m: '7', id: '9007199254740993' },
  { nom: 'Bible', m: '7' },
  { nom: 'Discussions', m: '7' },
  { nom: 'Histoire', m: '7' },
  { nom: 'HistoireFocus', m: '7', focus: 'partie', id: '1' },
  { nom: 'HistoireFocus', m: '7', focus: 'arc', id: '2' },
  { nom: 'HistoireFocus', m: '7', focus: 'chapitre', id: '-3' },
  { nom: 'Etoiles', m: '7' },
  { nom: 'Plan', m: '7' },
  { nom: 'Niveau', m: '7', id: '3' },
  { nom: 'Parcours', m: '7' },
  { nom: 'Parcours', m: '7', etape: 15 },
  { nom: 'MondeCampagne', m: '7', monde: 1 },
  { nom: 'MondeCampagne', m: '7', monde: 6 },
  { nom: 'Mission', m: '7', mission: 0 },
  { nom: 'Mission', m: '7', mission: 4294967295 },
  { nom: 'Scenes', m: '7' },
  { nom: 'Scene', m: '7', id: '40' },
  { nom: 'Atelier', m: '7' },
  ...OUTILS_ATELIER.map((outil): Route => ({ nom: 'AtelierOutil', m: '7', outil })),
  { nom: 'Univers', m: '7' },
  { nom: 'FicheLore', m: '7', id: '5' },
  { nom: 'Carte', m: '7' },
  { nom: 'StylesCarte', m: '7' },
  { nom: 'EtapeMonde', m: '7', etape: 0 },
  { nom: 'EtapeMonde', m: '7', etape: 1 },
  { nom: 'Chronologie', m: '7' },
  { nom: 'Pouvoir', m: '7' },
  { nom: 'Vision', m: '7' },
  { nom: 'Systeme', m: '7', id: '8' },
  { nom: 'SystemeGuide', m: '7', id: '8' },
];

describe('round trip', () => {
  it('covers every variant', () => {
    const noms = new Set(TOUTES.map((r) => r.nom));
    expect(noms.size).toBe(39);
  });
  it.each(TOUTES.map((r) => [ecrire_route(r), r] as const))('%s', (fragment, r) => {
    expect(lire_route(fragment)).toEqual(r);
  });
});

describe('lire_route', () => {
  const M = (m: string): Route => ({ nom: 'Manga', m });
  it.each<[string, Route]>([
    ['', { nom: 'Accueil' }],
    ['#', { nom: 'Accueil' }],
    ['##/nouvelle', { nom: 'Nouvelle' }],
    ['#/nouvelle/', { nom: 'Nouvelle' }],
    ['#/import', { nom: 'Accueil' }],
    ['#/Nouvelle', { nom: 'Accueil' }],
    ['#/M/7', { nom: 'Accueil' }],
    ['#/m', { nom: 'Accueil' }],
    ['#/m/x', { nom: 'Accueil' }],
    ['#/m/7x', { nom: 'Accueil' }],
    ['#/m/ 7', { nom: 'Accueil' }],
    ['#/m/1.5', { nom: 'Accueil' }],
    ['#/m/-1', M('-1')],
    ['#/m/+007', M('7')],
    ['#/m/-0', M('0')],
    ['#/m/9223372036854775808', { nom: 'Accueil' }],
    ['#/m/12345678901234567890', { nom: 'Accueil' }],
    ['#/m/-9223372036854775809', { nom: 'Accueil' }],
    ['#/m/7/inconnu', { nom: 'Accueil' }],
    ['#/m/7//personnages/', { nom: 'Personnages', m: '7' }],
    ['#/reglages/apparence', { nom: 'Reglages', section: 'apparence' }],
    ['#/reglages/inconnue', { nom: 'Reglages' }],
    ['#/reglages/agent', { nom: 'SavoirFaire' }],
    ['#/reglages/agent/plus', { nom: 'SavoirFaire' }],
    ['#/savoir-faire', { nom: 'SavoirFaire' }],
    ['#/importer', { nom: 'Importer' }],
    // The older address of the sounds section.
    ['#/sons', { nom: 'Reglages', section: 'sons' }],
    ['#/ouvrir-zarn?f=%2Ftmp%2Fa.zarn', { nom: 'Accueil' }],
    ['#/m/7/fiche', M('7')],
    ['#/m/7/fiche/x', M('7')],
    ['#/m/7/idees/autre', { nom: 'Idees', m: '7' }],
    ['#/m/7/idees/seance', { nom: 'Seance', m: '7' }],
    ['#/m/7/seance', { nom: 'Seance', m: '7' }],
    ['#/m/7/recap', { nom: 'Recap', m: '7' }],
    ['#/m/7/reserve', { nom: 'Reserve', m: '7' }],
    ['#/m/7/cartes', { nom: 'Carte', m: '7' }],
    ['#/m/7/personnages/abc', { nom: 'Personnages', m: '7' }],
    ['#/m/7/histoire/monde/7', { nom: 'Histoire', m: '7' }],
    ['#/m/7/histoire/monde/0', { nom: 'Histoire', m: '7' }],
    ['#/m/7/histoire/monde/6', { nom: 'MondeCampagne', m: '7', monde: 6 }],
    ['#/m/7/histoire/monde/+06', { nom: 'MondeCampagne', m: '7', monde: 6 }],
    ['#/m/7/histoire/monde', { nom: 'Histoire', m: '7' }],
    ['#/m/7/histoire/mission/-1', { nom: 'Histoire', m: '7' }],
    ['#/m/7/histoire/mission/4294967296', { nom: 'Histoire', m: '7' }],
    ['#/m/7/histoire/scene', { nom: 'Scenes', m: '7' }],
    ['#/m/7/histoire/arc', { nom: 'Histoire', m: '7' }],
    ['#/m/7/histoire/3/scenes', { nom: 'Niveau', m: '7', id: '3' }],
    ['#/m/7/histoire/x', { nom: 'Histoire', m: '7' }],
    ['#/m/7/histoire/parcours/x', { nom: 'Parcours', m: '7' }],
    ['#/m/7/histoire/parcours/3/autre', { nom: 'Parcours', m: '7', etape: 3 }],
    ['#/m/7/atelier/etapes/2', { nom: 'AtelierOutil', m: '7', outil: 'etapes' }],
    ['#/m/7/atelier/Etapes', { nom: 'Atelier', m: '7' }],
    ['#/m/7/univers/etape', { nom: 'EtapeMonde', m: '7', etape: 1 }],
    ['#/m/7/univers/etape/0', { nom: 'EtapeMonde', m: '7', etape: 0 }],
    ['#/m/7/univers/etape/x', { nom: 'EtapeMonde', m: '7', etape: 1 }],
    ['#/m/7/univers/etape/4294967296', { nom: 'EtapeMonde', m: '7', etape: 1 }],
    ['#/m/7/univers/carte/autre', { nom: 'Carte', m: '7' }],
    ['#/m/7/univers/bla', { nom: 'Univers', m: '7' }],
    ['#/m/7/pouvoir/9/autre', { nom: 'Systeme', m: '7', id: '9' }],
    ['#/m/7/pouvoir/abc', { nom: 'Pouvoir', m: '7' }],
  ])('%s', (fragment, attendu) => {
    expect(lire_route(fragment)).toEqual(attendu);
  });
});

describe('lire_i64', () => {
  it.each([
    ['0', '0'],
    ['+0', '0'],
    ['-0', '0'],
    ['0042', '42'],
    ['+', null],
    ['-', null],
    ['', null],
    ['--1', null],
    ['1e3', null],
    ['٣', null],
    ['9223372036854775807', '9223372036854775807'],
  ])('%s gives %s', (texte, attendu) => {
    expect(lire_i64(texte)).toBe(attendu);
  });
});

describe('settings sections', () => {
  it.each<[string, Route]>([
    ['#/reglages/compte', { nom: 'Reglages', section: 'compte' }],
    ['#/reglages/apropos/plus', { nom: 'Reglages', section: 'apropos' }],
    ['#/reglages//sons', { nom: 'Reglages', section: 'sons' }],
    ['#/reglages', { nom: 'Reglages' }],
    ['#/reglages/Sons', { nom: 'Reglages' }],
    ['#/m/7/sons', { nom: 'Accueil' }],
  ])('%s gives %j', (fragment, attendu) => {
    expect(lire_route(fragment)).toEqual(attendu);
  });
});
