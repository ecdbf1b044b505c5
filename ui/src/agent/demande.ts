// What every agent and help request says about the screen: its address, the story element in
// view and the screen's sentence.
import type { PlaceAgent } from '../api/agent';
import { ecrire_route, type Route } from '../routes';
import { lieu_lu } from './lieux';

export function place_de(r: Route): PlaceAgent | null {
  if (r.nom === 'HistoireFocus') return { niveau: r.focus, id: Number(r.id) };
  if (r.nom === 'Niveau') return { niveau: 'chapitre', id: Number(r.id) };
  return null;
}

export interface Situation {
  ecran: string;
  place: PlaceAgent | null;
  lieu: string;
}

export async function situation(r: Route): Promise<Situation> {
  return { ecran: ecrire_route(r), place: place_de(r), lieu: await lieu_lu(r) };
}
