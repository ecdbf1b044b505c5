import { describe, expect, it } from 'vitest';
import { entree_projet, mode_de, parent, section_de, sections_projet, type ModeCouleur } from './navigation';
import type { Route } from './routes';

describe('navigation', () => {
  it('links only screens that exist', () => {
    for (const r of sections_projet('4'))
      expect(['Manga', 'Profil', 'Histoire', 'Scenes', 'Univers', 'Pouvoir', 'Personnages', 'Idees', 'Bible', 'Importer']).toContain(r.nom);
    expect(sections_projet('4')).toContainEqual({ nom: 'Profil', m: '4' });
    expect(sections_projet('4')).toContainEqual({ nom: 'Scenes', m: '4' });
  });

  it.each<[Route, Route | null]>([
    [{ nom: 'Accueil' }, null],
    [{ nom: 'Nouvelle' }, { nom: 'Accueil' }],
    [{ nom: 'Importer' }, { nom: 'Accueil' }],
    [
      { nom: 'Importer', m: '4' },
      { nom: 'Manga', m: '4' },
    ],
    [{ nom: 'Reglages' }, { nom: 'Accueil' }],
    [{ nom: 'SavoirFaire' }, { nom: 'Reglages', section: 'ia' }],
    [
      { nom: 'Parcours', m: '4', etape: 3 },
      { nom: 'Histoire', m: '4' },
    ],
    [
      { nom: 'Portrait', m: '4', id: '2' },
      { nom: 'Personnages', m: '4' },
    ],
    [
      { nom: 'SystemeGuide', m: '4', id: '2' },
      { nom: 'Pouvoir', m: '4' },
    ],
    [
      { nom: 'FicheLore', m: '4', id: '2' },
      { nom: 'Univers', m: '4' },
    ],
    [
      { nom: 'StylesCarte', m: '4' },
      { nom: 'Carte', m: '4' },
    ],
    [{ nom: 'Personnages', m: '4' }, entree_projet('4')],
    [
      { nom: 'Niveau', m: '4', id: '2' },
      { nom: 'Histoire', m: '4' },
    ],
    [
      { nom: 'HistoireFocus', m: '4', focus: 'arc', id: '2' },
      { nom: 'Histoire', m: '4' },
    ],
    [
      { nom: 'Plan', m: '4' },
      { nom: 'Histoire', m: '4' },
    ],
    [{ nom: 'Histoire', m: '4' }, entree_projet('4')],
    [
      { nom: 'Fiche', m: '4', id: '2' },
      { nom: 'Idees', m: '4' },
    ],
    [
      { nom: 'Recap', m: '4' },
      { nom: 'Seance', m: '4' },
    ],
    [{ nom: 'Idees', m: '4' }, entree_projet('4')],
    [
      { nom: 'Scene', m: '4', id: '9' },
      { nom: 'Scenes', m: '4' },
    ],
    [
      { nom: 'Atelier', m: '4' },
      { nom: 'Histoire', m: '4' },
    ],
    [
      { nom: 'AtelierOutil', m: '4', outil: 'etapes' },
      { nom: 'Atelier', m: '4' },
    ],
  ])('%j leads back to %j', (r, attendu) => {
    expect(parent(r)).toEqual(attendu);
  });

  it("leads from a project's first screen to the list", () => {
    expect(parent(entree_projet('4'))).toEqual({ nom: 'Accueil' });
  });

  // The project bar marks the section a screen lies in, the dashboard for the others.
  it.each<[Route, string | undefined]>([
    [{ nom: 'Manga', m: '4' }, 'Manga'],
    [{ nom: 'Univers', m: '4' }, 'Univers'],
    [{ nom: 'StylesCarte', m: '4' }, 'Univers'],
    [{ nom: 'Parcours', m: '4', etape: 2 }, 'Histoire'],
    [{ nom: 'Scene', m: '4', id: '9' }, 'Scenes'],
    [{ nom: 'Scenes', m: '4' }, 'Scenes'],
    [{ nom: 'Scene', m: '44', id: '9' }, undefined],
    [{ nom: 'Atelier', m: '4' }, 'Histoire'],
    [{ nom: 'AtelierOutil', m: '4', outil: 'symboles' }, 'Histoire'],
    [{ nom: 'Recap', m: '4' }, 'Idees'],
    [{ nom: 'Discussions', m: '4' }, 'Manga'],
    [{ nom: 'Portrait', m: '4', id: '2' }, 'Personnages'],
    [{ nom: 'Manga', m: '44' }, undefined],
  ])('%j lies in %s', (r, nom) => {
    expect(section_de(sections_projet('4'), r)?.nom).toBe(nom);
  });

  // Every screen of a section takes its colour, those outside a project none.
  it.each<[Route, ModeCouleur | undefined]>([
    [{ nom: 'Histoire', m: '4' }, 'histoire'],
    [{ nom: 'Mission', m: '4', mission: 3 }, 'histoire'],
    [{ nom: 'AtelierOutil', m: '4', outil: 'symboles' }, 'histoire'],
    [{ nom: 'Scene', m: '4', id: '9' }, 'histoire'],
    [{ nom: 'Carte', m: '4' }, 'univers'],
    [{ nom: 'EtapeMonde', m: '4', etape: 2 }, 'univers'],
    [{ nom: 'SystemeGuide', m: '4', id: '2' }, 'pouvoir'],
    [{ nom: 'Portrait', m: '4', id: '2' }, 'personnages'],
    [{ nom: 'Bible', m: '4' }, 'bible'],
    [{ nom: 'Manga', m: '4' }, undefined],
    [{ nom: 'Fiche', m: '4', id: '2' }, undefined],
    [{ nom: 'Discussions', m: '4' }, undefined],
    [{ nom: 'Importer', m: '4' }, undefined],
    [{ nom: 'Reglages' }, undefined],
    [{ nom: 'Accueil' }, undefined],
  ])('%j is in the colour mode %s', (r, mode) => {
    expect(mode_de(r)).toBe(mode);
  });
});
