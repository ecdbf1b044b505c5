// What every agent and help request says about the screen: its address, the story element in
// view and the screen's sentence (a plain one from its title when the screen gave none).
import type { PlaceAgent } from '../api/agent';
import { titre_ecran } from '../navigation';
import { ecrire_route, type Route } from '../routes';
import { traduire } from '../traduction';

export function place_de(r: Route): PlaceAgent | null {
  if (r.nom === 'HistoireFocus') return { niveau: r.focus, id: Number(r.id) };
  if (r.nom === 'Niveau') return { niveau: 'chapitre', id: Number(r.id) };
  return null;
}

export function lieu_ou_titre(r: Route, lieu: string): string {
  if (lieu.trim() !== '') return lieu;
  const cle = titre_ecran(r);
  return cle ? `Écran « ${traduire(cle, undefined, 'fr')} »` : 'Écran de Zarn';
}

export interface Situation {
  ecran: string;
  place: PlaceAgent | null;
  lieu: string;
}

export function situation(r: Route, lieu: string): Situation {
  return { ecran: ecrire_route(r), place: place_de(r), lieu: lieu_ou_titre(r, lieu) };
}
