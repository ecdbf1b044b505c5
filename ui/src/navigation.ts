// Where each screen leads back to, its title, and the project bar: only screens of the registry.
import { ecrire_route, projet_de, type Id, type NomRoute, type Route } from './routes';
import { titre_de } from './titres_ecrans';

export const est_bati = (r: Route) => titre_de(r.nom) !== undefined;

// Title key of a screen that exists.
export const titre_ecran = (r: Route): string | undefined => titre_de(r.nom);

// The first screen of a project: its dashboard once it exists, its sheet until then.
export function entree_projet(m: Id): Route {
  return titre_de('Manga') ? { nom: 'Manga', m } : { nom: 'Profil', m };
}

// Project bar, in its order.
export function sections_projet(m: Id): Route[] {
  const toutes: Route[] = [
    { nom: 'Manga', m },
    { nom: 'Histoire', m },
    { nom: 'Scenes', m },
    { nom: 'Univers', m },
    { nom: 'Pouvoir', m },
    { nom: 'Personnages', m },
    { nom: 'Idees', m },
    { nom: 'Bible', m },
    { nom: 'Profil', m },
    { nom: 'Importer', m },
  ];
  return toutes.filter(est_bati);
}

// The section a screen belongs to: the first one up the screens it leads back to
// ("#/m/1/histoire/scene/3" is in the scenes, a workshop tool in the story), else the one whose
// address is the longest beginning of the screen's own ("#/m/1/univers/carte" is in
// "#/m/1/univers"), the dashboard for the others.
export function section_de(sections: Route[], ici: Route): Route | undefined {
  for (let dessus = PARENTS[ici.nom]; dessus; dessus = PARENTS[dessus]) {
    const mere = sections.find((r) => r.nom === dessus && projet_de(r) === projet_de(ici));
    if (mere) return mere;
  }
  const f = ecrire_route(ici);
  let trouvee: Route | undefined;
  let longueur = -1;
  for (const r of sections) {
    const s = ecrire_route(r);
    if ((f === s || f.startsWith(s + '/')) && s.length > longueur) {
      trouvee = r;
      longueur = s.length;
    }
  }
  return trouvee;
}

export type ModeCouleur = 'histoire' | 'univers' | 'pouvoir' | 'personnages' | 'planches' | 'bible';

// The colour mode of a screen is its section's; the dashboard, the ideas, the project's sheet and
// the import have none.
const MODES: Partial<Record<NomRoute, ModeCouleur>> = {
  Histoire: 'histoire',
  Scenes: 'histoire',
  Univers: 'univers',
  Pouvoir: 'pouvoir',
  Personnages: 'personnages',
  Bible: 'bible',
};

export function mode_de(r: Route): ModeCouleur | undefined {
  const m = projet_de(r);
  const section = m === undefined ? undefined : section_de(sections_projet(m), r);
  return section && MODES[section.nom];
}

// A screen of one element leads back to the screen of its kind.
const PARENTS: Partial<Record<NomRoute, NomRoute>> = {
  Portrait: 'Personnages',
  Scene: 'Scenes',
  HistoireFocus: 'Histoire',
  Etoiles: 'Histoire',
  Plan: 'Histoire',
  Niveau: 'Histoire',
  Parcours: 'Histoire',
  Vision: 'Pouvoir',
  Systeme: 'Pouvoir',
  SystemeGuide: 'Pouvoir',
  FicheLore: 'Univers',
  EtapeMonde: 'Univers',
  Chronologie: 'Univers',
  Carte: 'Univers',
  StylesCarte: 'Carte',
  IdeesRangees: 'Idees',
  Seance: 'Idees',
  Reserve: 'Idees',
  Fiche: 'Idees',
  Recap: 'Seance',
  // The workshop is the story's other face, beside its guided path.
  Atelier: 'Histoire',
  AtelierOutil: 'Atelier',
};

// Where "← Retour" leads: the screen of its kind, the project's first screen, then the project
// list; never to a screen that does not exist yet.
export function parent(r: Route): Route | null {
  if (r.nom === 'Accueil') return null;
  // The agent's know-how is a page of the AI settings.
  if (r.nom === 'SavoirFaire' && titre_de('Reglages')) return { nom: 'Reglages', section: 'ia' };
  if ('m' in r && r.m !== undefined) {
    const dessus = PARENTS[r.nom];
    if (dessus && titre_de(dessus)) return { nom: dessus, m: r.m } as Route;
    const entree = entree_projet(r.m);
    if (entree.nom !== r.nom) return entree;
  }
  return { nom: 'Accueil' };
}
