// The agent's memory as the author sees it: the story bible (facts, the agent's proposals and its
// review), the history of the exchanges, the agent's know-how, and the search over the whole
// project. Every bible write answers the whole bible as it stands after it.
import type { Id } from '../routes';
import { client, requete } from './client';
import { enumeration } from './enumerations';
import { cle_texte } from './textes_fixes';
import { ECHEC, entier, id, liste, nul_ou, objet, parmi, texte, type Type, type Verif } from './verif';

export const CLASSES_FAIT = enumeration('classe_fait');
export type ClasseFait = string;

const fait = objet({
  id,
  classe: texte,
  genre: parmi(['fait', 'contradiction'] as const),
  texte,
  origine: parmi(['auteur', 'agent'] as const),
  statut: parmi(['propose', 'canon', 'ecarte'] as const),
  source: texte,
  aller: nul_ou(texte),
  cree_le: texte,
});
export type Fait = Type<typeof fait>;

const bible = objet({ faits: liste(fait), proposes: liste(fait) });
export type Bible = Type<typeof bible>;

const relecture = objet({ texte, proposes: entier, texte_cle: nul_ou(cle_texte) });
export type Relecture = Type<typeof relecture>;

const discussion = objet({
  id,
  genre: texte,
  ecran: texte,
  demande: texte,
  reponse: texte,
  cree_le: texte,
  ecran_cle: nul_ou(cle_texte),
  demande_cle: nul_ou(cle_texte),
  reponse_cle: nul_ou(cle_texte),
});
export type Discussion = Type<typeof discussion>;

const page_discussions = objet({ discussions: liste(discussion), debut: entier, total: entier });
export type PageDiscussions = Type<typeof page_discussions>;

const savoir = objet({ nom: texte, description: texte, quand: texte, contenu: texte });
export type Savoir = Type<typeof savoir>;

// The search time is a fraction of milliseconds.
const duree: Verif<number> = (v) => (typeof v === 'number' && Number.isFinite(v) && v >= 0 ? v : ECHEC);

const trouve = objet({ genre: texte, origine: texte, extrait: texte, aller: texte, cible: nul_ou(texte) });
export type Trouve = Type<typeof trouve>;

const recherche = objet({ trouves: liste(trouve), ms: duree });
export type Recherche = Type<typeof recherche>;

const base = (m: Id) => `/mangas/${m}`;

export const lire_bible = (m: Id) => client.lire(`${base(m)}/bible`, bible);

export const ajouter_fait = (m: Id, f: { classe: ClasseFait; texte: string; source: string }) =>
  client.envoyer(`${base(m)}/bible`, f, bible);

export const decider_fait = (m: Id, f: Id, oui: boolean) => client.envoyer(`${base(m)}/bible/${f}/decision`, { oui }, bible);

export const retirer_fait = (m: Id, f: Id) => client.envoyer(`${base(m)}/bible/${f}/retirer`, undefined, bible);

// The model rereads the project: its proposals are in the next read of the bible.
export const relire_bible = (m: Id) => client.envoyer(`${base(m)}/bible/relire`, undefined, relecture);

export const lire_discussions = (m: Id, debut: number, nombre: number) =>
  client.lire(`${base(m)}/discussions${requete({ debut, nombre })}`, page_discussions);

// One exchange, or every exchange when no id is given; the reply is the first page.
export const effacer_discussions = (m: Id, d?: Id) =>
  client.envoyer(d === undefined ? `${base(m)}/discussions/effacer` : `${base(m)}/discussions/${d}/effacer`, undefined, page_discussions);

export const lire_savoir_faire = () => client.lire('/savoir-faire', liste(savoir));

export const chercher = (m: Id, q: string) => client.lire(`${base(m)}/cherche${requete({ q })}`, recherche);
