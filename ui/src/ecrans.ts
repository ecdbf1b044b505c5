// The screens that exist: one entry each, its title key and its module, loaded when the screen is
// first shown. A route without an entry shows "not found" and is linked from nowhere. The module's
// default export is the screen component; it receives its route.
import type { Component } from 'solid-js';
import * as accueil from './accueil/accueil';
import type { NomRoute, Route } from './routes';

// The route of one screen (several screens share one variant of the union).
type Distribue<R, N> = R extends { nom: infer K } ? (N extends K ? Omit<R, 'nom'> & { nom: N } : never) : never;
export type RouteDe<N extends NomRoute> = Distribue<Route, N>;

export interface Ecran<N extends NomRoute = NomRoute> {
  titre: string;
  module: () => Promise<{ default: Component<{ route: RouteDe<N> }> }>;
}

type Registre = { [N in NomRoute]?: Ecran<N> };

export const ECRANS: Registre = {
  // The first screen of nearly every start comes with the application: no module to wait for.
  Accueil: { titre: 'ecran.accueil', module: async () => accueil },
  Nouvelle: { titre: 'ecran.nouvelle', module: () => import('./nouvelle/nouvelle') },
  Importer: { titre: 'ecran.importer', module: () => import('./import/ecran_importer') },
  Manga: { titre: 'ecran.manga', module: () => import('./bord/ecran_bord') },
  Profil: { titre: 'ecran.profil', module: () => import('./profil/ecran_profil') },
  Personnages: { titre: 'ecran.personnages', module: () => import('./personnages/ecran_personnages') },
  Portrait: { titre: 'ecran.portrait', module: () => import('./personnages/ecran_portrait') },
  Idees: { titre: 'ecran.idees', module: () => import('./idees/ecran_idees') },
  IdeesRangees: { titre: 'ecran.idees', module: () => import('./idees/ecran_idees') },
  Seance: { titre: 'ecran.seance', module: () => import('./idees/ecran_seance') },
  Recap: { titre: 'ecran.recap', module: () => import('./idees/ecran_recap') },
  Reserve: { titre: 'ecran.reserve', module: () => import('./idees/ecran_reserve') },
  Fiche: { titre: 'ecran.fiche', module: () => import('./idees/ecran_fiche') },
  Reglages: { titre: 'ecran.reglages', module: () => import('./reglages/ecran_reglages') },
  // The story page: the campaign home, then the path; with an element in the address, the path alone.
  Histoire: { titre: 'ecran.histoire', module: () => import('./histoire/ecran_chemin') },
  HistoireFocus: { titre: 'ecran.histoire', module: () => import('./histoire/ecran_chemin') },
  Etoiles: { titre: 'ecran.etoiles', module: () => import('./histoire/ecran_etoiles') },
  Plan: { titre: 'ecran.plan', module: () => import('./histoire/ecran_plan') },
  Niveau: { titre: 'ecran.niveau', module: () => import('./histoire/ecran_niveau') },
  Parcours: { titre: 'ecran.parcours', module: () => import('./parcours/ecran_parcours') },
  MondeCampagne: { titre: 'ecran.cp_monde', module: () => import('./campagne/ecran_monde') },
  Mission: { titre: 'ecran.cp_mission', module: () => import('./campagne/ecran_mission') },
  Univers: { titre: 'ecran.univers', module: () => import('./univers/ecran_univers') },
  FicheLore: { titre: 'ecran.fiche_lore', module: () => import('./univers/ecran_fiche_lore') },
  EtapeMonde: { titre: 'ecran.etape_monde', module: () => import('./univers/ecran_etape_monde') },
  Chronologie: { titre: 'ecran.chrono_monde', module: () => import('./univers/ecran_chronologie') },
  Carte: { titre: 'ecran.carte_monde', module: () => import('./univers/ecran_carte') },
  StylesCarte: { titre: 'ecran.styles_carte', module: () => import('./univers/ecran_styles_carte') },
  Atelier: { titre: 'ecran.atelier', module: () => import('./atelier/ecran_atelier') },
  AtelierOutil: { titre: 'ecran.at_outil', module: () => import('./atelier/ecran_outil') },
  Scenes: { titre: 'ecran.cp_scenes', module: () => import('./scenes/ecran_scenes') },
  Scene: { titre: 'ecran.cp_scene', module: () => import('./scenes/ecran_scene') },
  Pouvoir: { titre: 'ecran.pouvoir', module: () => import('./pouvoir/ecran_pouvoir') },
  Vision: { titre: 'ecran.pouvoir_vision', module: () => import('./pouvoir/ecran_vision') },
  Systeme: { titre: 'ecran.systeme', module: () => import('./pouvoir/ecran_systeme') },
  Bible: { titre: 'ecran.bible', module: () => import('./bible/ecran_bible') },
  Discussions: { titre: 'ecran.discussions', module: () => import('./bible/ecran_discussions') },
  SavoirFaire: { titre: 'ecran.savoir_faire', module: () => import('./bible/ecran_savoir_faire') },
  SystemeGuide: { titre: 'ecran.systeme_guide', module: () => import('./pouvoir/ecran_guide') },
};

export function ecran_de<N extends NomRoute>(nom: N): Ecran<N> | undefined {
  return ECRANS[nom] as Ecran<N> | undefined;
}
