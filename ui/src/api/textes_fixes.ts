// A fixed French text that the server kept (a reading's place or request, the agent's answer when
// no model answered), recognised by it: its key, and what its one slot holds (a number, names;
// empty without one).
import { objet, texte, type Type } from './verif';

export const cle_texte = objet({ cle: texte, valeur: texte });
export type CleTexte = Type<typeof cle_texte>;
