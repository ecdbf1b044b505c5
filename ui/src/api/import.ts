// Import of existing manuscripts: a job on the server that takes files one by one, analyses them,
// and writes what the author kept. The analysis comes back whole and goes back whole: every
// member is named here, so that nothing the server reads is lost on the way.
import { client, requete } from './client';
import { televerser_suivi, type Suivi } from './envoi';
import { booleen, entier, id, liste, nul_ou, objet, parmi, rien, texte, type Type } from './verif';

export const SORTES = ['personnage', 'lieu', 'objet', 'faction', 'terme', 'pouvoir'] as const;
export type Sorte = (typeof SORTES)[number];
export const CLASSES_FAIT = ['personnages', 'monde', 'pouvoirs', 'chronologie', 'regles'] as const;
export const GENRES_IMAGE = ['planche', 'carte', 'croquis'] as const;
export const ETATS_IMPORT = ['attente', 'en_cours', 'fini', 'annule', 'echec'] as const;

const passage = objet({ fichier: texte, chapitre: nul_ou(entier), texte });

const fichier_lu = objet({
  nom: texte,
  genre: parmi(['recit', 'script', 'notes', 'image'] as const),
  mots: entier,
  probleme: nul_ou(texte),
});

const scene = objet({ titre: texte, extrait: texte, mots: entier });

const chapitre = objet({
  garder: booleen,
  arc: nul_ou(texte),
  titre: texte,
  resume: texte,
  scenes: liste(scene),
  fichier: texte,
  mots: entier,
  dialogues: entier,
});

const entite = objet({
  id: entier,
  garder: booleen,
  sorte: parmi(SORTES),
  nom: texte,
  alias: liste(texte),
  description: texte,
  occurrences: entier,
  repliques: entier,
  premiere: nul_ou(entier),
  source: passage,
  doute: nul_ou(texte),
  confiance: entier,
  par_ia: booleen,
});

const relation = objet({
  garder: booleen,
  de: entier,
  vers: entier,
  ton: texte,
  nature: texte,
  fois: entier,
  debut: nul_ou(entier),
  source: passage,
});

const fait = objet({ garder: booleen, classe: parmi(CLASSES_FAIT), texte, source: passage, par_ia: booleen });

const evenement = objet({
  garder: booleen,
  annee: nul_ou(entier),
  marqueur: texte,
  titre: texte,
  chapitre: nul_ou(entier),
  source: passage,
});

const image = objet({
  garder: booleen,
  fichier: entier,
  nom: texte,
  genre: parmi(GENRES_IMAGE),
  chapitre: nul_ou(entier),
  largeur: entier,
  hauteur: entier,
  texte,
});

export const analyse = objet({
  titre: texte,
  fichiers: liste(fichier_lu),
  chapitres: liste(chapitre),
  entites: liste(entite),
  relations: liste(relation),
  faits: liste(fait),
  evenements: liste(evenement),
  images: liste(image),
});

export type Analyse = Type<typeof analyse>;
export type Entite = Type<typeof entite>;
export type ChapitreTrouve = Type<typeof chapitre>;
export type RelationTrouvee = Type<typeof relation>;
export type FaitTrouve = Type<typeof fait>;
export type EvenementTrouve = Type<typeof evenement>;
export type ImageTrouvee = Type<typeof image>;
export type FichierLu = Type<typeof fichier_lu>;

const avancement = objet({
  etat: parmi(ETATS_IMPORT),
  pourcent: entier,
  etape: texte,
  detail: texte,
  analyse: nul_ou(analyse),
  erreur: nul_ou(texte),
});
export type Avancement = Type<typeof avancement>;

const relue = objet({ analyse, changements: liste(texte) });
export type AnalyseRelue = Type<typeof relue>;

const bilan = objet({
  manga_id: id,
  chapitres: entier,
  scenes: entier,
  personnages: entier,
  fiches_monde: entier,
  pouvoirs: entier,
  relations: entier,
  faits: entier,
  evenements: entier,
  images: entier,
});
export type Bilan = Type<typeof bilan>;

// Import numbers are small counters of this process: plain numbers.
export const creer_import = () => client.envoyer('/import', undefined, objet({ id: entier }));

// One file; `suivi` hears the bytes sent as they go.
export const envoyer_fichier = (i: number, f: Blob, nom: string, suivi: Suivi, arret?: AbortSignal) =>
  televerser_suivi(`/import/${i}/fichier${requete({ nom })}`, f, entier, suivi, arret);

export const analyser_import = (i: number) => client.envoyer(`/import/${i}/analyser`, undefined, rien);

export const lire_import = (i: number) => client.lire(`/import/${i}`, avancement);

export const annuler_import = (i: number) => client.envoyer(`/import/${i}/annuler`, undefined, rien);

export const enrichir_import = (i: number, a: Analyse, arret?: AbortSignal) =>
  client.envoyer(`/import/${i}/enrichir`, a, relue, 'POST', arret);

// Into the project `manga_id`, or a new one named `titre`.
export const valider_import = (i: number, manga_id: string | null, titre: string, a: Analyse) =>
  client.envoyer(
    `/import/${i}/valider`,
    manga_id === null ? { titre, analyse: a } : { manga_id: Number(manga_id), titre, analyse: a },
    bilan,
  );
