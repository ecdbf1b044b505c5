// The sentences the agent and the help receive for the campaign screens: always in French, the
// names of worlds, missions and states included, whatever the interface language.
import type { EtatDeMission } from '../api/campagne';
import { traduire } from '../traduction';
import { cle_nom_monde, cle_titre, type MissionCatalogue, type MondeCatalogue } from './catalogue';

export function lieu_monde(monde: MondeCatalogue): string {
  return `Mode Histoire, campagne, monde ${monde.numero} : ${traduire(cle_nom_monde(monde), {}, 'fr')}.`;
}

export function lieu_mission(mission: MissionCatalogue, etat: EtatDeMission): string {
  const titre = traduire(cle_titre(mission.cle), {}, 'fr');
  return `Mode Histoire, campagne, monde ${mission.monde.numero}, mission « ${titre} » (${traduire(`cp.etat.${etat}`, {}, 'fr')}).`;
}
