// The campaign: its state of the day, answers, marks, the daily goal and the structure coach.
// Every write answers with the whole refreshed state.
import type { Id } from '../routes';
import { client, requete } from './client';
import { booleen, entier, liste, nul_ou, objet, parmi, texte, type Type, type Verif, ECHEC } from './verif';

export type EtatDeMission = 'a_faire' | 'faite' | 'passee';
export type GenreBut = 'missions' | 'mots';
export type GenreCoach = 'question' | 'piste' | 'verifier';

// What a counted mission has already, and its target.
const compte: Verif<[number, number]> = (v) => {
  const l = liste(entier)(v);
  return l !== ECHEC && l.length === 2 ? [l[0], l[1]] : ECHEC;
};

const etat_mission = objet({
  cle: texte,
  etat: parmi(['a_faire', 'faite', 'passee'] as const),
  reponses: liste(texte),
  compte: nul_ou(compte),
  par_l_ancien: booleen,
});
export type EtatMission = Type<typeof etat_mission>;

const etat_monde = objet({ numero: entier, ouvert: booleen, faites: entier, total: entier, missions: liste(etat_mission) });
export type EtatMonde = Type<typeof etat_monde>;

const but = objet({ genre: parmi(['missions', 'mots'] as const), valeur: entier });
export type But = Type<typeof but>;

const jour = objet({ but, mots: entier, missions: entier, atteint: booleen, serie: entier, repos_pris: booleen });
export type Jour = Type<typeof jour>;

export const campagne = objet({ prochaine: nul_ou(texte), mondes: liste(etat_monde), jour });
export type Campagne = Type<typeof campagne>;

const reponse_coach = objet({ lignes: liste(texte), par_l_ia: booleen });
export type ReponseCoach = Type<typeof reponse_coach>;

// What the gap check reads of a scene.
const scene_trous = objet({ conflit: texte, changement: texte, trame: texte });
export type SceneTrous = Type<typeof scene_trous>;

export const lire_campagne = (m: Id, j: string) => client.lire(`/mangas/${m}/campagne${requete({ jour: j })}`, campagne);

// An empty text removes the answer.
export const repondre_mission = (m: Id, mission: string, question: number, t: string, j: string) =>
  client.envoyer(`/mangas/${m}/campagne/reponse`, { mission, question, texte: t, jour: j }, campagne);

export const marquer_mission = (m: Id, mission: string, etat: EtatDeMission, j: string) =>
  client.envoyer(`/mangas/${m}/campagne/marque`, { mission, etat, jour: j }, campagne);

export const regler_but = (m: Id, b: But, j: string) =>
  client.envoyer(`/mangas/${m}/campagne/but${requete({ jour: j })}`, { but: b }, campagne);

export const demander_coach = (m: Id, mission: string, genre: GenreCoach, question: string, reponse: string) =>
  client.envoyer(`/mangas/${m}/campagne/coach`, { mission, genre, question, reponse }, reponse_coach);

export const lire_scenes_trous = (m: Id) => client.lire(`/mangas/${m}/scenes`, liste(scene_trous));
