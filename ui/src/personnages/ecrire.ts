// A write of the characters screen: the server answers with the whole map, which replaces the one
// shown. The refusal comes back to the form that sent it, which keeps its fields.
import type { ErreurApi, Reponse } from '../api/client';
import type { Cartographie } from '../api/personnages';

export type Ecrire = (appel: () => Promise<Reponse<Cartographie>>, succes?: string) => Promise<ErreurApi | null>;
