// Ideas and idea bursts: the day's burst and its notebook, the agent's rebound, the recap and its
// one filing request, the paged idea lists, the idea sheets and their stored summaries.
import type { Id } from '../routes';
import { client, requete } from './client';
import { ECHEC, entier, id, liste, nul_ou, objet, parmi, texte, type Type, type Verif } from './verif';

export const GENRES_FICHE = ['personnage', 'univers'] as const;
export type GenreFiche = (typeof GENRES_FICHE)[number];

const seance = objet({ id, manga_id: id, jour: texte, etat: parmi(['ouverte', 'fermee'] as const) });
export type Seance = Type<typeof seance>;

export const idee = objet({
  id,
  manga_id: id,
  texte,
  origine: texte,
  statut: texte,
  cree_le: texte,
  seance_id: nul_ou(id),
  fiche_id: nul_ou(id),
});
export type Idee = Type<typeof idee>;

const carnet = objet({ seance, idees: liste(idee) });
export type CarnetSeance = Type<typeof carnet>;

const colonne = objet({ titre: texte, points: liste(texte) });
const lien = objet({ de: entier, vers: entier, nature: texte });
export type LienSchema = Type<typeof lien>;

export type Schema =
  | { forme: 'etapes'; etapes: string[] }
  | { forme: 'liens'; noeuds: string[]; liens: LienSchema[] }
  | { forme: 'comparaison'; colonnes: Array<Type<typeof colonne>> }
  | { forme: 'avant_apres'; avant: string; apres: string };

const FORMES: { [F in Schema['forme']]: Verif<Omit<Extract<Schema, { forme: F }>, 'forme'>> } = {
  etapes: objet({ etapes: liste(texte) }),
  liens: objet({ noeuds: liste(texte), liens: liste(lien) }),
  comparaison: objet({ colonnes: liste(colonne) }),
  avant_apres: objet({ avant: texte, apres: texte }),
};

// A record tagged by one member, each tag with its own members (the tag put back in front).
function etiquete<T>(cle: string, formes: Record<string, Verif<unknown>>): Verif<T> {
  return (v) => {
    if (typeof v !== 'object' || v === null || Array.isArray(v)) return ECHEC;
    const o = v as Record<string, unknown>;
    const tag = o[cle];
    if (typeof tag !== 'string' || !Object.prototype.hasOwnProperty.call(formes, tag)) return ECHEC;
    const r = formes[tag](o);
    return r === ECHEC ? ECHEC : ({ [cle]: tag, ...(r as object) } as T);
  };
}

export const schema: Verif<Schema> = etiquete<Schema>('forme', FORMES);

export type BlocAgent =
  | { type: 'reformulation' | 'ce_qui_marche' | 'piste' | 'question'; texte: string }
  | { type: 'point_a_regarder'; texte: string; regle: string }
  | { type: 'schema'; schema: Schema };

const bloc_texte = objet({ texte });
export const bloc_agent: Verif<BlocAgent> = etiquete<BlocAgent>('type', {
  reformulation: bloc_texte,
  ce_qui_marche: bloc_texte,
  piste: bloc_texte,
  question: bloc_texte,
  point_a_regarder: objet({ texte, regle: texte }),
  schema: objet({ schema }),
});

// Where an idea goes at the recap.
export type Rangement =
  { vers: 'fiche'; fiche_id: Id } | { vers: 'nouvelle_fiche'; nom: string; genre: GenreFiche } | { vers: 'reserve' } | { vers: 'ecarter' };

export const rangement: Verif<Rangement> = etiquete<Rangement>('vers', {
  fiche: objet({ fiche_id: id }),
  nouvelle_fiche: objet({ nom: texte, genre: parmi(GENRES_FICHE) }),
  reserve: objet({}),
  ecarter: objet({}),
});

// The JSON form of a filing choice: ids go back as numbers (they came as numbers).
export const rangement_json = (r: Rangement): unknown => (r.vers === 'fiche' ? { vers: 'fiche', fiche_id: Number(r.fiche_id) } : r);

const action_recap = objet({
  idee,
  titre: texte,
  rangement,
  avis: nul_ou(texte),
  regle: nul_ou(texte),
  pistes: liste(texte),
});
export type ActionRecap = Type<typeof action_recap>;

// `sans_agent` says why the proposals were made without the agent, in French; `sans_agent_code`
// names that reason for the interface's own texts.
const recap = objet({
  seance,
  actions: liste(action_recap),
  questions: liste(texte),
  sans_agent: nul_ou(texte),
  sans_agent_code: nul_ou(texte),
});
export type Recap = Type<typeof recap>;

const page = objet({ idees: liste(idee), debut: entier, total: entier });
export type PageIdees = Type<typeof page>;

export const fiche = objet({ id, manga_id: id, genre: parmi(GENRES_FICHE), nom: texte, statut: texte });
export type Fiche = Type<typeof fiche>;

const fiche_avec_idees = objet({ fiche, idees: liste(idee) });
export type FicheAvecIdees = Type<typeof fiche_avec_idees>;

// What a summary speaks of: a sheet or an arc.
const sujet_resume = objet({ genre: parmi(['fiche', 'arc'] as const), id });
export type SujetResume = Type<typeof sujet_resume>;

const resume = objet({
  id,
  sujet: sujet_resume,
  texte,
  idees: entier,
  maintenant: entier,
  fait_le: texte,
});
export type Resume = Type<typeof resume>;

// The lists read a page at a time: the reserve, every filed idea, or one sheet's.
export type ListeIdees = { genre: 'reserve' } | { genre: 'rangees' } | { genre: 'fiche'; fiche_id: Id };
export const nom_liste = (l: ListeIdees): string => (l.genre === 'fiche' ? `fiche:${l.fiche_id}` : l.genre);

const chemin_seance = (m: Id, s: Id) => `/mangas/${m}/seance/${s}`;

export const ouvrir_seance = (m: Id) => client.envoyer(`/mangas/${m}/seance`, undefined, carnet);
export const noter_idee = (m: Id, s: Id, t: string) => client.envoyer(`${chemin_seance(m, s)}/idees`, { texte: t }, idee);
export const demander_rebond = (m: Id, s: Id) => client.envoyer(`${chemin_seance(m, s)}/rebond`, undefined, liste(bloc_agent));
export const garder_piste = (m: Id, s: Id, t: string) => client.envoyer(`${chemin_seance(m, s)}/pistes`, { texte: t }, idee);
export const lire_recap = (m: Id, s: Id) => client.lire(`${chemin_seance(m, s)}/recap`, recap);

// The filing done, and why the backup copy made after it failed, when it did.
const seance_rangee = objet({ rangees: entier, sauvegarde_impossible: nul_ou(texte) });
export type SeanceRangee = Type<typeof seance_rangee>;

// Every decision of the notebook in one request, in list order: the server files them all or none.
export const ranger_seance = (m: Id, s: Id, decisions: Array<{ idee_id: Id; rangement: Rangement }>) =>
  client.envoyer(
    `${chemin_seance(m, s)}/rangement`,
    decisions.map((d) => ({ idee_id: Number(d.idee_id), rangement: rangement_json(d.rangement) })),
    seance_rangee,
  );

export const lire_page = (m: Id, l: ListeIdees, cherche: string, debut: number, nombre: number) =>
  client.lire(`/mangas/${m}/idees/page${requete({ liste: nom_liste(l), cherche, debut, nombre })}`, page);

export const lister_fiches = (m: Id) => client.lire(`/mangas/${m}/fiches`, liste(fiche));
export const creer_fiche = (m: Id, nom: string, genre: GenreFiche) => client.envoyer(`/mangas/${m}/fiches`, { nom, genre }, fiche);
export const lire_fiche = (m: Id, f: Id) => client.lire(`/mangas/${m}/fiches/${f}`, fiche_avec_idees);

export const lire_resumes = (m: Id) => client.lire(`/mangas/${m}/resumes`, liste(resume));
// Makes a subject's summary, or continues it with what was added since.
export const resumer = (m: Id, s: SujetResume) =>
  client.envoyer(`/mangas/${m}/resumes/${s.genre === 'fiche' ? 'fiches' : 'arcs'}/${s.id}`, undefined, resume);
export const retirer_resume = (m: Id, r: Id) => client.envoyer(`/mangas/${m}/resumes/${r}/retirer`, undefined, liste(resume));
