// Projects, their profile and project files.
import type { Id } from '../routes';
import { client } from './client';
import { profil_manga, type Reponses } from './profil_manga';
import type { ReponseLue } from './reponse_lue';
import { id, liste, nul_ou, objet, texte, type Type } from './verif';

export { profil_manga, type ProfilManga, type Reponses } from './profil_manga';

export const manga = objet({ id, titre: texte, profil: nul_ou(profil_manga) });
export type Manga = Type<typeof manga>;

const fiche_profil = objet({ titre: texte, profil: profil_manga, version: texte });
export type FicheProfil = Type<typeof fiche_profil>;

// A picture of the file that came in empty (the server could not read it safely).
const image_laissee_vide = objet({ table: texte, id: id, nom: texte });
export type ImageLaisseeVide = Type<typeof image_laissee_vide>;

export const projet_ouvert = objet({ manga_id: id, titre: texte, images_vides: liste(image_laissee_vide) });
export type ProjetOuvert = Type<typeof projet_ouvert>;

export const lister_mangas = () => client.lire('/mangas', liste(manga));

// The list the page asked for before the application was there (premiere.ts).
export const recevoir_mangas = (envoi: Promise<ReponseLue>) => client.recevoir(envoi, liste(manga));

export const nouveau_manga = (titre: string, profil: Reponses) => client.envoyer('/mangas/nouveau', { titre, profil }, manga);

export const lire_profil = (m: Id) => client.lire(`/mangas/${m}/profil`, fiche_profil);

// `version`: the title and answers as the screen read them; a save over ones changed elsewhere since
// is refused ("change_ailleurs").
export const enregistrer_profil = (m: Id, titre: string, profil: Reponses, version: string) =>
  client.envoyer(`/mangas/${m}/profil`, { titre, profil, version }, manga);

export const ouvrir_fichier_zarn = (fichier: Blob) => client.televerser('/fichier-zarn', fichier, projet_ouvert);

export const ouvrir_chemin_zarn = (chemin: string) => client.envoyer('/fichier-zarn/chemin', { chemin }, projet_ouvert);

// The project file's address, fetched through the client (see telecharger_api).
export const adresse_export = (m: Id) => `/api/mangas/${m}/fichier-zarn`;
