// The agent's conversation of a project (every call answers the whole thread), the help that only
// answers, the catalogue commands run without a model, and name ideas for a new sheet. The model
// requests take an abort signal: the author may stop a request that takes too long.
import type { Id } from '../routes';
import { client } from './client';
import { cle_texte } from './textes_fixes';
import { booleen, entier, id, liste, nul_ou, objet, parmi, quelconque, texte, type Type } from './verif';

export const ETATS_ACTION = ['fait', 'annule', 'refuse', 'propose', 'navigation', 'a_confirmer', 'info'] as const;
export type EtatAction = (typeof ETATS_ACTION)[number];

const action_agent = objet({
  id,
  outil: texte,
  nom: texte,
  ou: nul_ou(texte),
  note: nul_ou(texte),
  lien: nul_ou(texte),
  etat: parmi(ETATS_ACTION),
});
export type ActionAgent = Type<typeof action_agent>;

const choix_agent = objet({ libelle: texte, exact: booleen, actions: liste(quelconque) });
export type ChoixAgent = Type<typeof choix_agent>;

const replique = objet({
  id,
  demande: texte,
  ecran: texte,
  reponse: texte,
  reponse_cle: nul_ou(cle_texte),
  question: nul_ou(texte),
  actions: liste(action_agent),
  cree_le: texte,
  choix: liste(choix_agent),
  choix_pris: nul_ou(entier),
});
export type RepliqueAgent = Type<typeof replique>;

export const fil_agent = objet({ repliques: liste(replique), plus_anciennes: entier, proposes: entier, aller: nul_ou(texte) });
export type FilAgent = Type<typeof fil_agent>;

const reponse_aide = objet({ texte, proposes: entier });
export type ReponseAide = Type<typeof reponse_aide>;

const noms = objet({ noms: liste(texte) });

// The story element in view, when the screen points at one.
export interface PlaceAgent {
  niveau: 'partie' | 'arc' | 'chapitre';
  id: number;
}

export interface DemandeAgent {
  message: string;
  ecran: string;
  place: PlaceAgent | null;
  lieu: string;
  langue: string;
  direct: boolean;
}

export interface EchangeAide {
  de_l_auteur: boolean;
  texte: string;
}

export interface DemandeAide {
  manga_id: number | null;
  ecran: string;
  place: PlaceAgent | null;
  lieu: string;
  langue: string;
  echanges: EchangeAide[];
}

export interface LancerCommande {
  commande: string;
  params: Record<string, unknown>;
  ecran: string;
  confirme: boolean;
}

const a = (m: Id) => `/mangas/${m}/agent`;

export const lire_fil = (m: Id) => client.lire(a(m), fil_agent);
export const demander_agent = (m: Id, d: DemandeAgent, arret?: AbortSignal) => client.envoyer(a(m), d, fil_agent, 'POST', arret);
export const nouvelle_discussion = (m: Id) => client.envoyer(`${a(m)}/nouvelle`, undefined, fil_agent);
export const prendre_choix = (m: Id, discussion: Id, rang: number) =>
  client.envoyer(`${a(m)}/choix/${discussion}/${rang}`, undefined, fil_agent);
export const confirmer_action = (m: Id, action: Id) => client.envoyer(`${a(m)}/actions/${action}/confirmer`, undefined, fil_agent);
export const annuler_action = (m: Id, action: Id) => client.envoyer(`${a(m)}/actions/${action}/annuler`, undefined, fil_agent);
export const annuler_tout = (m: Id, action: Id) => client.envoyer(`${a(m)}/actions/${action}/annuler-tout`, undefined, fil_agent);
export const lancer_commande = (m: Id, l: LancerCommande) => client.envoyer(`${a(m)}/commande`, l, fil_agent);

export const demander_aide = (d: DemandeAide, arret?: AbortSignal) => client.envoyer('/aide', d, reponse_aide, 'POST', arret);

export const proposer_noms = (m: Id, corps: { texte: string; genre: string; lieu: string }, arret?: AbortSignal) =>
  client.envoyer(`/mangas/${m}/noms`, corps, noms, 'POST', arret);
