// The guided story path: five groups of steps, each step answered by ideas filed in sheets. Every
// write answers the whole refreshed path.
import type { Id } from '../routes';
import { client } from './client';
import { fiche, idee, rangement_json, type Rangement } from './idees';
import { manga } from './mangas';
import { booleen, entier, liste, nul_ou, objet, parmi, texte, type Type } from './verif';

export const JAUGES = ['vide', 'commencee', 'solide'] as const;
export type JaugeParcours = (typeof JAUGES)[number];

const reponse = objet({ idee, question: nul_ou(entier), fiche: nul_ou(texte) });
export type ReponseParcours = Type<typeof reponse>;

const etape = objet({ cle: texte, jauge: parmi(JAUGES), ouverte: booleen, reponses: liste(reponse) });
export type EtapeParcours = Type<typeof etape>;

const volet = objet({ numero: entier, ouvert: booleen, fait: booleen, etapes: liste(etape) });
export type VoletParcours = Type<typeof volet>;

const vue = objet({ manga, chapitres: liste(volet), faits: entier, fiches: liste(fiche), rangees: liste(idee) });
export type VueParcours = Type<typeof vue>;

const chemin = (m: Id) => `/mangas/${m}/histoire`;

export const lire_parcours = (m: Id) => client.lire(chemin(m), vue);

// A typed answer, filed at once in a sheet ("fiche" or "nouvelle_fiche" only); `question` is the
// index of the question answered, from 0.
export const repondre_etape = (m: Id, etape: string, question: number | null, texte: string, r: Rangement) =>
  client.envoyer(`${chemin(m)}/reponses`, { etape, question, texte, rangement: rangement_json(r) }, vue);

export const rattacher_idee = (m: Id, idee_id: Id, etape: string) =>
  client.envoyer(`${chemin(m)}/rattachements`, { idee_id: Number(idee_id), etape }, vue);

export const detacher_idee = (m: Id, idee_id: Id, etape: string) =>
  client.envoyer(`${chemin(m)}/detachements`, { idee_id: Number(idee_id), etape }, vue);

// The agent's reading of one group's answers: points (a gap, a contradiction) then questions,
// each with the rule it rests on. Nothing of the project changes.
// `regle_de`: where a rule the model left empty was taken from (a step's key, or "methode" for the
// chapter's method line), so that it is said in the author's language; null for the model's words.
const remarque = objet({ genre: parmi(['point', 'question'] as const), texte, regle: texte, regle_de: nul_ou(texte) });
export type RemarqueTrous = Type<typeof remarque>;

export const chercher_trous = (m: Id, numero: number) =>
  client.envoyer(`${chemin(m)}/chapitres/${numero}/trous`, undefined, objet({ remarques: liste(remarque) }));
