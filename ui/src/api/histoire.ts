// The story outline (parts, arcs, chapters), its level pages and the place of an idea. Every
// write of the outline answers the refreshed map; the level page's writes answer the page.
import type { Id } from '../routes';
import { client } from './client';
import { booleen, ECHEC, entier, id, liste, nul_ou, objet, texte, type Type, type Verif } from './verif';

export type Niveau = 'partie' | 'arc' | 'chapitre';
export type EtatChapitre = 'fini' | 'en_cours' | 'a_venir';

const parmi =
  <T extends string>(valeurs: readonly T[]): Verif<T> =>
  (v) =>
    typeof v === 'string' && (valeurs as readonly string[]).includes(v) ? (v as T) : ECHEC;

const niveau = parmi(['partie', 'arc', 'chapitre'] as const);
const etat_chapitre = parmi(['fini', 'en_cours', 'a_venir'] as const);

export const place = objet({ niveau, id });
export type Place = Type<typeof place>;

const partie = objet({ id, titre: texte, resume: texte, rang: entier });
export type Partie = Type<typeof partie>;

const chapitre = objet({ id, arc_id: id, titre: texte, resume: texte, rang: entier, marque: nul_ou(etat_chapitre) });
export type Chapitre = Type<typeof chapitre>;

const arc = objet({ id, titre: texte, resume: texte, rang: entier, partie_id: nul_ou(id), chapitres: liste(chapitre) });
export type Arc = Type<typeof arc>;

const etat = objet({ chapitre_id: id, numero: entier, idees: entier, etat: etat_chapitre });
export type EtatDuChapitre = Type<typeof etat>;

const compte = objet({ id, idees: entier });

const etoile = objet({ cle: texte, titre: texte, rang: entier, trouvee: booleen, chapitre_id: nul_ou(id) });
export type Etoile = Type<typeof etoile>;

const manga = objet({ id, titre: texte });

export const monde = objet({
  manga,
  parties: liste(partie),
  arcs: liste(arc),
  chapitres: liste(etat),
  etoiles: liste(etoile),
  courant: nul_ou(id),
  idees_parties: liste(compte),
  idees_arcs: liste(compte),
});
export type Monde = Type<typeof monde>;

const repere = objet({ place, titre: texte, numero: nul_ou(entier), etat: nul_ou(etat_chapitre) });
export type Repere = Type<typeof repere>;

const idee_placee = objet({ idee: objet({ id, texte }), fiche: nul_ou(texte), place, ou: texte });
export type IdeePlacee = Type<typeof idee_placee>;

const fiche = objet({ id, nom: texte, genre: texte });
export type FicheNiveau = Type<typeof fiche>;

const lien = objet({
  de: texte,
  vers: texte,
  nature: texte,
  ton: texte,
  genre: parmi(['nait', 'change', 'rompt'] as const),
  chapitre: texte,
});
export type LienDuNiveau = Type<typeof lien>;

export const page_niveau = objet({
  manga,
  place,
  titre: texte,
  resume: texte,
  numero: nul_ou(entier),
  total: entier,
  partie: nul_ou(repere),
  arc: nul_ou(repere),
  marque: nul_ou(etat_chapitre),
  etat: nul_ou(etat_chapitre),
  courant: booleen,
  idees: liste(idee_placee),
  fiches: liste(fiche),
  arcs: liste(repere),
  chapitres: liste(repere),
  personnages: liste(fiche),
  liens: liste(lien),
  etoiles: liste(etoile),
  precedent: nul_ou(repere),
  suivant: nul_ou(repere),
  // The title and summary as read: the form's save over ones changed elsewhere since is refused.
  version: texte,
});
export type PageNiveau = Type<typeof page_niveau>;

export interface Deplacement {
  quoi: Place;
  dans: Place | null;
  index: number;
}

// Ids travel as decimal text in the screens; the server reads JSON integers. Ids of real rows
// stay far below 2^53, so the number is exact.
const n = (x: Id) => Number(x);
const place_json = (p: Place) => ({ niveau: p.niveau, id: n(p.id) });

export const lire_monde = (m: Id) => client.lire(`/mangas/${m}/monde`, monde);

export const ajouter_chapitre = (m: Id, arc_id: Id | null, titre: string) =>
  client.envoyer(`/mangas/${m}/monde/chapitres`, { arc_id: arc_id === null ? null : n(arc_id), titre }, monde);

export const ajouter_partie = (m: Id, titre: string) => client.envoyer(`/mangas/${m}/monde/parties`, { titre }, monde);

// Without a part: an arc at the end of the top level.
export const ajouter_arc = (m: Id, partie_id: Id | null, titre: string) =>
  client.envoyer(partie_id === null ? `/mangas/${m}/monde/arcs` : `/mangas/${m}/monde/parties/${partie_id}/arcs`, { titre }, monde);

export const deplacer = (m: Id, d: Deplacement) =>
  client.envoyer(`/mangas/${m}/monde/deplacer`, { quoi: place_json(d.quoi), dans: d.dans && place_json(d.dans), index: d.index }, monde);

export const poser_pion = (m: Id, chapitre_id: Id) => client.envoyer(`/mangas/${m}/monde/curseur`, { chapitre_id: n(chapitre_id) }, monde);

export const poser_etoile = (m: Id, etape: string, chapitre_id: Id | null) =>
  client.envoyer(`/mangas/${m}/monde/etoiles`, { etape, chapitre_id: chapitre_id === null ? null : n(chapitre_id) }, monde);

const chemin_niveau = (m: Id, p: Place) => `/mangas/${m}/niveau/${p.niveau}/${p.id}`;

export const lire_niveau = (m: Id, p: Place) => client.lire(chemin_niveau(m, p), page_niveau);

export const changer_niveau = (m: Id, p: Place, titre: string, resume: string, version: string) =>
  client.envoyer(`${chemin_niveau(m, p)}/changer`, { titre, resume, version }, page_niveau);

// No mark: the state follows what the author wrote.
export const marquer_chapitre = (m: Id, chapitre_id: Id, marque: EtatChapitre | null) =>
  client.envoyer(`/mangas/${m}/niveau/chapitre/${chapitre_id}/marque`, { marque }, page_niveau);

export const noter_idee = (m: Id, p: Place, texte_idee: string, fiche_id: Id | null) =>
  client.envoyer(`${chemin_niveau(m, p)}/idees`, { texte: texte_idee, fiche_id: fiche_id === null ? null : n(fiche_id) }, page_niveau);

export const retirer_niveau = (m: Id, p: Place) => client.envoyer(`${chemin_niveau(m, p)}/retirer`, {}, monde);

const place_de_l_idee = objet({ idee: id, place: nul_ou(place) });
export type PlaceDeLIdee = Type<typeof place_de_l_idee>;
// The most ideas one read of places takes (the server's bound).
export const PLACES_PAR_LECTURE = 200;
// The places of a page's ideas in one request, by id; an idea that is not the project's is left out.
export const lire_places = (m: Id, idees: readonly Id[]) =>
  client.lire(`/mangas/${m}/idees/places?ids=${idees.join(',')}`, liste(place_de_l_idee));

// No place: the idea leaves the story.
export const placer_idee = (m: Id, idee: Id, p: Place | null) =>
  client.envoyer(`/mangas/${m}/idees/${idee}/place`, { place: p && place_json(p) }, nul_ou(place));
