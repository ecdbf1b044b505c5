// Characters, their links and the arcs and chapters of the timeline. Every write answers with the
// whole characters map, so the screen never reads twice after a change.
import type { Id } from '../routes';
import { client } from './client';
import { booleen, ECHEC, entier, id, liste, nul_ou, objet, texte, type Type, type Verif } from './verif';

export const TONS = ['allie', 'rival', 'amour', 'famille', 'mentor', 'neutre'] as const;
export type Ton = (typeof TONS)[number];
const ton: Verif<Ton> = (v) => ((TONS as readonly unknown[]).includes(v) ? (v as Ton) : ECHEC);

export const fiche = objet({ id, manga_id: id, genre: texte, nom: texte, statut: texte });
export type Fiche = Type<typeof fiche>;

const etat_relation = objet({ id, chapitre_id: id, nature: texte, detail: texte, ton, rompue: booleen });
export type EtatRelation = Type<typeof etat_relation>;

const relation = objet({
  id,
  de: id,
  vers: id,
  nature: texte,
  detail: texte,
  ton,
  debut: nul_ou(id),
  etats: liste(etat_relation),
  version: texte,
});
export type Relation = Type<typeof relation>;

const chapitre = objet({ id, arc_id: id, titre: texte });
export type Chapitre = Type<typeof chapitre>;

const arc = objet({ id, titre: texte, chapitres: liste(chapitre) });
export type Arc = Type<typeof arc>;

const carte_personnage = objet({ fiche, idees: entier, accroche: nul_ou(texte), etapes: liste(texte) });
export type CartePersonnage = Type<typeof carte_personnage>;

const cartographie = objet({ personnages: liste(carte_personnage), relations: liste(relation), chronologie: liste(arc) });
export type Cartographie = Type<typeof cartographie>;

const idee = objet({ id, texte: texte, origine: texte });
export type Idee = Type<typeof idee>;

const etape = objet({ cle: texte, titre: texte, textes: liste(texte) });
export type EtapePersonnage = Type<typeof etape>;

const portrait = objet({
  fiche,
  idees: liste(idee),
  idees_total: entier,
  etapes: liste(etape),
  liens: liste(objet({ relation, autre: fiche })),
  lieux: liste(texte),
});
export type Portrait = Type<typeof portrait>;

const lecture = objet({ texte: texte });

// What the author writes about a link; the birth chapter is optional.
export interface NouvelleRelation {
  de: Id;
  vers: Id;
  nature: string;
  detail: string;
  ton: Ton;
  debut: Id | null;
}

export interface NouvelEtat {
  chapitre_id: Id;
  nature: string;
  detail: string;
  ton: Ton;
  rompue: boolean;
}

// Ids travel as text on the page; the bodies carry JSON numbers.
const n = (i: Id) => Number(i);

export const lire_cartographie = (m: Id) => client.lire(`/mangas/${m}/personnages`, cartographie);
export const lire_portrait = (m: Id, f: Id) => client.lire(`/mangas/${m}/personnages/${f}`, portrait);

const corps_relation = (r: NouvelleRelation) => ({ ...r, de: n(r.de), vers: n(r.vers), debut: r.debut === null ? null : n(r.debut) });

export const relier = (m: Id, r: NouvelleRelation) => client.envoyer(`/mangas/${m}/relations`, corps_relation(r), cartographie);
// `version`: the link (with its states) as the screen read it; a write over one changed elsewhere
// since is refused ("change_ailleurs").
export const modifier_relation = (m: Id, lien: Id, r: NouvelleRelation, version: string) =>
  client.envoyer(`/mangas/${m}/relations/${lien}`, { ...corps_relation(r), version }, cartographie);
export const retirer_relation = (m: Id, lien: Id) => client.envoyer(`/mangas/${m}/relations/${lien}/retirer`, undefined, cartographie);
export const poser_etat = (m: Id, lien: Id, e: NouvelEtat, version: string) =>
  client.envoyer(`/mangas/${m}/relations/${lien}/etats`, { ...e, chapitre_id: n(e.chapitre_id), version }, cartographie);
export const retirer_etat = (m: Id, lien: Id, etat: Id) =>
  client.envoyer(`/mangas/${m}/relations/${lien}/etats/${etat}/retirer`, undefined, cartographie);

export const creer_arc = (m: Id, titre: string) => client.envoyer(`/mangas/${m}/arcs`, { titre }, cartographie);
export const retitrer_arc = (m: Id, a: Id, titre: string) => client.envoyer(`/mangas/${m}/arcs/${a}`, { titre }, cartographie);
export const retirer_arc = (m: Id, a: Id) => client.envoyer(`/mangas/${m}/arcs/${a}/retirer`, undefined, cartographie);
export const creer_chapitre = (m: Id, a: Id, titre: string) =>
  client.envoyer(`/mangas/${m}/chapitres`, { arc_id: n(a), titre }, cartographie);
export const retitrer_chapitre = (m: Id, c: Chapitre, titre: string) =>
  client.envoyer(`/mangas/${m}/chapitres/${c.id}`, { arc_id: n(c.arc_id), titre }, cartographie);
export const retirer_chapitre = (m: Id, c: Id) => client.envoyer(`/mangas/${m}/chapitres/${c}/retirer`, undefined, cartographie);

// A character is born from a sheet.
export const creer_fiche = (m: Id, nom: string) => client.envoyer(`/mangas/${m}/fiches`, { nom, genre: 'personnage' }, fiche);

// The model's readings: the portrait of a character and the reading of one link.
export const resumer_personnage = (m: Id, f: Id) => client.envoyer(`/mangas/${m}/personnages/${f}/agent`, undefined, lecture);
export const lire_lien_agent = (m: Id, lien: Id) => client.envoyer(`/mangas/${m}/relations/${lien}/agent`, undefined, lecture);
