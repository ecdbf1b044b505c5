// The sentence the agent and the help receive on a workshop tool, in French whatever the
// interface language.
import type { OutilAtelier } from '../routes';
import { traduire } from '../traduction';

export const lieu_outil = (outil: OutilAtelier) => `Mode Histoire, Atelier, outil « ${traduire(`at.o.${outil}.nom`, {}, 'fr')} ».`;
