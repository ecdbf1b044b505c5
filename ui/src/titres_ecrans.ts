// The screens that exist and their title keys. A route without an entry shows "not found" and is
// linked from nowhere. The screens' modules are in ecrans.ts, which only the router imports: a
// screen may import this file (or routes.ts) without importing every other screen.
import type { NomRoute } from './routes';

export const TITRES_ECRANS = {
  Accueil: 'ecran.accueil',
  Nouvelle: 'ecran.nouvelle',
  Importer: 'ecran.importer',
  Manga: 'ecran.manga',
  Profil: 'ecran.profil',
  Personnages: 'ecran.personnages',
  Portrait: 'ecran.portrait',
  Idees: 'ecran.idees',
  IdeesRangees: 'ecran.idees',
  Seance: 'ecran.seance',
  Recap: 'ecran.recap',
  Reserve: 'ecran.reserve',
  Fiche: 'ecran.fiche',
  Reglages: 'ecran.reglages',
  Histoire: 'ecran.histoire',
  HistoireFocus: 'ecran.histoire',
  Etoiles: 'ecran.etoiles',
  Plan: 'ecran.plan',
  Niveau: 'ecran.niveau',
  Parcours: 'ecran.parcours',
  MondeCampagne: 'ecran.cp_monde',
  Mission: 'ecran.cp_mission',
  Univers: 'ecran.univers',
  FicheLore: 'ecran.fiche_lore',
  EtapeMonde: 'ecran.etape_monde',
  Chronologie: 'ecran.chrono_monde',
  Carte: 'ecran.carte_monde',
  StylesCarte: 'ecran.styles_carte',
  Atelier: 'ecran.atelier',
  AtelierOutil: 'ecran.at_outil',
  Scenes: 'ecran.cp_scenes',
  Scene: 'ecran.cp_scene',
  Pouvoir: 'ecran.pouvoir',
  Vision: 'ecran.pouvoir_vision',
  Systeme: 'ecran.systeme',
  Bible: 'ecran.bible',
  Discussions: 'ecran.discussions',
  SavoirFaire: 'ecran.savoir_faire',
  SystemeGuide: 'ecran.systeme_guide',
} as const satisfies { [N in NomRoute]?: string };

export type NomEcran = keyof typeof TITRES_ECRANS;

export function titre_de(nom: NomRoute): string | undefined {
  return (TITRES_ECRANS as { [N in NomRoute]?: string })[nom];
}
