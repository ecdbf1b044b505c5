// The mission under way when a workshop tool opens for it: the workshop reads it to show the
// mission's path panel and to write its guide's answers as campaign answers. Not stored.
import { createSignal } from 'solid-js';
import type { Id } from '../routes';

export interface MissionEnCours {
  m: Id;
  cle: string;
}

const [en_cours, poser] = createSignal<MissionEnCours | null>(null);

export const mission_en_cours = en_cours;
export const annoncer_mission = (m: Id, cle: string) => poser({ m, cle });
