// The writing workshop and its structure lists. Every write answers the whole refreshed page of
// its workshop (`Atelier` or `Tovik`), which replaces the one shown. The writing workshop's page
// counts its idea box instead of carrying it: the box is read a page at a time.
import type { Id } from '../routes';
import { client, requete } from './client';
import { booleen, ECHEC, entier, id, liste, nul_ou, objet, parmi, texte, type Type, type Verif } from './verif';

export const FORMATS = ['manga', 'roman', 'scenario'] as const;
export type Format = (typeof FORMATS)[number];

export const GENRES = [
  'action',
  'comedie',
  'drame',
  'fantasy',
  'horreur',
  'mythe',
  'polar',
  'romance',
  'seinen',
  'sf',
  'shojo',
  'shonen',
  'thriller',
  'tranche',
] as const;

export const VERS = ['etape', 'personnage', 'symbole', 'scene', 'monde', 'fiche'] as const;
export type Vers = (typeof VERS)[number];

// A pair or a triple sent as a JSON array.
const couple =
  <A, B>(a: Verif<A>, b: Verif<B>): Verif<[A, B]> =>
  (v) => {
    if (!Array.isArray(v) || v.length !== 2) return ECHEC;
    const x = a(v[0]);
    const y = b(v[1]);
    return x === ECHEC || y === ECHEC ? ECHEC : [x, y];
  };

// Where an idea is filed: a step key, a sheet or scene id, or nothing for the symbols and the world.
export type Place =
  { vers: 'etape'; cible: string } | { vers: 'personnage' | 'scene' | 'fiche'; cible: Id } | { vers: 'symbole' | 'monde' };

export const place: Verif<Place> = (v) => {
  if (typeof v !== 'object' || v === null || Array.isArray(v)) return ECHEC;
  const o = v as Record<string, unknown>;
  const vers = parmi(VERS)(o.vers);
  if (vers === ECHEC) return ECHEC;
  if (vers === 'symbole' || vers === 'monde') return { vers };
  if (vers === 'etape') {
    const c = texte(o.cible);
    return c === ECHEC ? ECHEC : { vers, cible: c };
  }
  const c = id(o.cible);
  return c === ECHEC ? ECHEC : { vers, cible: c };
};

// The JSON form of a place: ids go back as numbers (they came as numbers).
export const place_json = (p: Place): unknown =>
  'cible' in p ? { vers: p.vers, cible: p.vers === 'etape' ? p.cible : Number(p.cible) } : { vers: p.vers };

const proposition = objet({ place, indice: texte, par_l_ia: booleen });
export type Proposition = Type<typeof proposition>;

const idee_boite = objet({ id, texte, cree_le: texte, rangee: nul_ou(place), proposition: nul_ou(proposition) });
export type IdeeBoite = Type<typeof idee_boite>;

const coeur = objet({
  fiche_id: id,
  nom: texte,
  role: texte,
  desir: texte,
  besoin_psy: texte,
  besoin_moral: texte,
  faiblesse: texte,
  blessure: texte,
  changement: texte,
  version: texte,
});
export type Coeur = Type<typeof coeur>;

export const atelier = objet({
  reglage: objet({ genre: texte, format: parmi(FORMATS), version: texte }),
  genre_suggere: nul_ou(texte),
  coeurs: liste(coeur),
  // How many ideas wait for a place and how many are filed.
  boite: objet({ attente: entier, rangees: entier }),
  fiches: liste(couple(id, texte)),
  reponses_genre: liste((v) => {
    if (!Array.isArray(v) || v.length !== 3) return ECHEC;
    const g = texte(v[0]);
    const q = entier(v[1]);
    const t = texte(v[2]);
    return g === ECHEC || q === ECHEC || t === ECHEC ? ECHEC : ([g, q, t] as [string, number, string]);
  }),
});
export type Atelier = Type<typeof atelier>;

// One page of the box, newest first: the waiting ideas with their suggestion, or the filed ones.
export type ListeBoite = 'attente' | 'rangees';
const page_boite = objet({ idees: liste(idee_boite), debut: entier, total: entier });
export type PageBoite = Type<typeof page_boite>;

const lieu = objet({
  id,
  nom: texte,
  role: texte,
  reflet: texte,
  changement: texte,
  lore_id: nul_ou(id),
  lore_nom: texte,
  version: texte,
});
export type Lieu = Type<typeof lieu>;

const apparition = objet({ scene_id: id, sens: texte });
export type Apparition = Type<typeof apparition>;
const symbole = objet({ id, nom: texte, debut: texte, fin: texte, apparitions: liste(apparition), version: texte });
export type Symbole = Type<typeof symbole>;

const revelation = objet({
  id,
  texte,
  genre: parmi(['revelation', 'retournement'] as const),
  chapitre_id: nul_ou(id),
  force: entier,
  version: texte,
});
export type Revelation = Type<typeof revelation>;

const voix = objet({ fiche_id: id, nom: texte, maniere: texte, mots: texte, tics: texte, jamais: texte, version: texte });
export type Voix = Type<typeof voix>;

const echange = objet({
  id,
  titre: texte,
  scene_id: nul_ou(id),
  dit: texte,
  veut: texte,
  cache: texte,
  entend: texte,
  version: texte,
});
export type Echange = Type<typeof echange>;

export const tovik = objet({
  lieux: liste(lieu),
  symboles: liste(symbole),
  revelations: liste(revelation),
  voix: liste(voix),
  echanges: liste(echange),
  fiches_lore: liste(couple(id, texte)),
});
export type Tovik = Type<typeof tovik>;

// The four lists that are ordered and removable, by their path word.
export type GenreTovik = 'lieu' | 'symbole' | 'revelation' | 'echange';

const base = (m: Id) => `/mangas/${m}/atelier`;
// The writes answering the page form.
const page = (m: Id) => `/mangas/${m}/atelier/page`;
// Ids travel as text on screen and as numbers in bodies.
const n = (x: Id | null) => (x === null ? null : Number(x));

export const lire_atelier = (m: Id) => client.lire(page(m), atelier);
// The settings and a heart name the version the page gave them: a save over ones changed elsewhere
// since is refused ("change_ailleurs").
export const regler_atelier = (m: Id, format: Format, genre: string, version: string) =>
  client.envoyer(`${page(m)}/reglage`, { format, genre, version }, atelier);
export const repondre_genre = (m: Id, genre: string, question: number, t: string) =>
  client.envoyer(`${page(m)}/genre`, { genre, question, texte: t }, atelier);
export const enregistrer_coeur = (m: Id, k: Coeur, jour: string) =>
  client.envoyer(`${page(m)}/coeurs/${k.fiche_id}${requete({ jour })}`, { ...k, fiche_id: Number(k.fiche_id) }, atelier);

export const lire_page_boite = (m: Id, liste: ListeBoite, debut: number, nombre: number) =>
  client.lire(`${base(m)}/boite/page${requete({ liste, debut, nombre })}`, page_boite);
export const jeter_idee = (m: Id, t: string) => client.envoyer(`${page(m)}/boite`, { texte: t }, atelier);
// No place sends the idea back into the box.
export const ranger_idee = (m: Id, idee: Id, p: Place | null) =>
  client.envoyer(`${page(m)}/boite/${idee}/ranger`, { place: p === null ? null : place_json(p) }, atelier);
export const reserver_idee = (m: Id, idee: Id) => client.envoyer(`${page(m)}/boite/${idee}/reserve`, {}, atelier);
export const retirer_idee = (m: Id, idee: Id) => client.envoyer(`${page(m)}/boite/${idee}/retirer`, {}, atelier);
export const coacher_idee = (m: Id, idee: Id) => client.envoyer(`${base(m)}/boite/${idee}/coach`, {}, nul_ou(proposition));

export const lire_tovik = (m: Id) => client.lire(`${base(m)}/tovik`, tovik);
// A record saved: a new one (id "0") has no version yet; a change names the one it was read at, and
// a change over a record changed elsewhere since is refused ("change_ailleurs").
type Sauve<T> = Omit<T, 'version'> & { version?: string };
export const enregistrer_lieu = (m: Id, l: Sauve<Lieu>) =>
  client.envoyer(`${base(m)}/tovik/lieu`, { ...l, id: Number(l.id), lore_id: n(l.lore_id) }, tovik);
export const enregistrer_symbole = (m: Id, s: Sauve<Symbole>) =>
  client.envoyer(
    `${base(m)}/tovik/symbole`,
    { ...s, id: Number(s.id), apparitions: s.apparitions.map((a) => ({ scene_id: Number(a.scene_id), sens: a.sens })) },
    tovik,
  );
export const enregistrer_revelation = (m: Id, r: Sauve<Revelation>) =>
  client.envoyer(`${base(m)}/tovik/revelation`, { ...r, id: Number(r.id), chapitre_id: n(r.chapitre_id) }, tovik);
export const enregistrer_voix = (m: Id, v: Voix) => client.envoyer(`${base(m)}/tovik/voix`, { ...v, fiche_id: Number(v.fiche_id) }, tovik);
export const enregistrer_echange = (m: Id, e: Sauve<Echange>) =>
  client.envoyer(`${base(m)}/tovik/echange`, { ...e, id: Number(e.id), scene_id: n(e.scene_id) }, tovik);
export const deplacer_tovik = (m: Id, g: GenreTovik, x: Id, sens: -1 | 1) =>
  client.envoyer(`${base(m)}/tovik/${g}/${x}/deplacer/${sens}`, {}, tovik);
export const retirer_tovik = (m: Id, g: GenreTovik, x: Id) => client.envoyer(`${base(m)}/tovik/${g}/${x}/retirer`, {}, tovik);
