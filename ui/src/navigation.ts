// Which screens exist yet, where each leads back to, and their titles. A route whose screen is not
// built shows the "not found" screen and is linked from nowhere.
import type { Id, NomRoute, Route } from './routes';

export const ECRANS_BATIS: ReadonlySet<NomRoute> = new Set<NomRoute>(['Accueil', 'Nouvelle', 'Profil']);

export const est_bati = (r: Route) => ECRANS_BATIS.has(r.nom);

// Title key of each screen that has one here.
const TITRES: Partial<Record<NomRoute, string>> = {
  Accueil: 'ecran.accueil',
  Nouvelle: 'ecran.nouvelle',
  Importer: 'ecran.importer',
  Manga: 'ecran.manga',
  Profil: 'ecran.profil',
  Histoire: 'ecran.histoire',
  Univers: 'ecran.univers',
  Pouvoir: 'ecran.pouvoir',
  Personnages: 'ecran.personnages',
  Idees: 'ecran.idees',
  Bible: 'ecran.bible',
};
export const titre_ecran = (r: Route): string | undefined => TITRES[r.nom];

// The first screen of a project: its dashboard once it exists, its sheet until then.
export function entree_projet(m: Id): Route {
  return ECRANS_BATIS.has('Manga') ? { nom: 'Manga', m } : { nom: 'Profil', m };
}

// Project bar, in its order.
export function sections_projet(m: Id): Route[] {
  const toutes: Route[] = [
    { nom: 'Manga', m }, { nom: 'Histoire', m }, { nom: 'Univers', m }, { nom: 'Pouvoir', m },
    { nom: 'Personnages', m }, { nom: 'Idees', m }, { nom: 'Bible', m }, { nom: 'Profil', m }, { nom: 'Importer', m },
  ];
  return toutes.filter(est_bati);
}

// Where "← Retour" leads: the project's first screen, then the project list; never to a screen
// that does not exist yet.
export function parent(r: Route): Route | null {
  if (r.nom === 'Accueil') return null;
  if ('m' in r && r.m !== undefined) {
    const entree = entree_projet(r.m);
    if (entree.nom !== r.nom) return entree;
  }
  return { nom: 'Accueil' };
}
