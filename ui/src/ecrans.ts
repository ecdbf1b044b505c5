// The module of each screen of titres_ecrans.ts, loaded when the screen is first shown; the
// module's default export is the screen component and receives its route. Only the router (app.tsx)
// imports this file, as it imports every screen.
import type { Component } from 'solid-js';
import * as accueil from './accueil/accueil';
import type { NomRoute, RouteDe } from './routes';
import type { NomEcran } from './titres_ecrans';

type Module<N extends NomEcran> = () => Promise<{ default: Component<{ route: RouteDe<N> }> }>;

const MODULES: { [N in NomEcran]: Module<N> } = {
  // The first screen of nearly every start comes with the application: no module to wait for.
  Accueil: async () => accueil,
  Nouvelle: () => import('./nouvelle/nouvelle'),
  Importer: () => import('./import/ecran_importer'),
  Manga: () => import('./bord/ecran_bord'),
  Profil: () => import('./profil/ecran_profil'),
  Personnages: () => import('./personnages/ecran_personnages'),
  Portrait: () => import('./personnages/ecran_portrait'),
  Idees: () => import('./idees/ecran_idees'),
  IdeesRangees: () => import('./idees/ecran_idees'),
  Seance: () => import('./idees/ecran_seance'),
  Recap: () => import('./idees/ecran_recap'),
  Reserve: () => import('./idees/ecran_reserve'),
  Fiche: () => import('./idees/ecran_fiche'),
  Reglages: () => import('./reglages/ecran_reglages'),
  // The story page: the campaign home, then the path; with an element in the address, the path alone.
  Histoire: () => import('./histoire/ecran_chemin'),
  HistoireFocus: () => import('./histoire/ecran_chemin'),
  Etoiles: () => import('./histoire/ecran_etoiles'),
  Plan: () => import('./histoire/ecran_plan'),
  Niveau: () => import('./histoire/ecran_niveau'),
  Parcours: () => import('./parcours/ecran_parcours'),
  MondeCampagne: () => import('./campagne/ecran_monde'),
  Mission: () => import('./campagne/ecran_mission'),
  Univers: () => import('./univers/ecran_univers'),
  FicheLore: () => import('./univers/ecran_fiche_lore'),
  EtapeMonde: () => import('./univers/ecran_etape_monde'),
  Chronologie: () => import('./univers/ecran_chronologie'),
  Carte: () => import('./univers/ecran_carte'),
  StylesCarte: () => import('./univers/ecran_styles_carte'),
  Atelier: () => import('./atelier/ecran_atelier'),
  AtelierOutil: () => import('./atelier/ecran_outil'),
  Scenes: () => import('./scenes/ecran_scenes'),
  Scene: () => import('./scenes/ecran_scene'),
  Pouvoir: () => import('./pouvoir/ecran_pouvoir'),
  Vision: () => import('./pouvoir/ecran_vision'),
  Systeme: () => import('./pouvoir/ecran_systeme'),
  Bible: () => import('./bible/ecran_bible'),
  Discussions: () => import('./bible/ecran_discussions'),
  SavoirFaire: () => import('./bible/ecran_savoir_faire'),
  SystemeGuide: () => import('./pouvoir/ecran_guide'),
};

export function module_ecran(nom: NomRoute): Module<NomEcran> | undefined {
  return Object.hasOwn(MODULES, nom) ? (MODULES[nom as NomEcran] as Module<NomEcran>) : undefined;
}
