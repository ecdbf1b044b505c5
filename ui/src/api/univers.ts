// The world of a project: lore sheets, links, eras, events, the world path's answers, the map
// document and its pictures, and the consistency hints. Nearly every write answers with the whole
// refreshed world; the map save answers with the map as stored.
import type { Id } from '../routes';
import { client, requete } from './client';
import { modele_ia } from './ia';
import { booleen, ECHEC, entier, id, liste, nombre, nul_ou, objet, quelconque, texte, type Type, type Verif } from './verif';

const point: Verif<[number, number]> = (v) => {
  const l = liste(nombre)(v);
  return l !== ECHEC && l.length === 2 ? [l[0], l[1]] : ECHEC;
};
export type Point = [number, number];
const points = liste(point);

const periode = objet({ de: nul_ou(entier), a: nul_ou(entier) });
export type Periode = Type<typeof periode>;

const zone = objet({ nom: texte, fiche_id: nul_ou(id), couleur: entier, biome: texte, points, periode });
const chemin = objet({ genre: texte, nom: texte, fiche_id: nul_ou(id), points, periode });
const repere = objet({ nom: texte, fiche_id: nul_ou(id), x: nombre, y: nombre, symbole: texte, periode });
const etiquette = objet({ texte, x: nombre, y: nombre, taille: entier, angle: nombre, courbe: nombre, periode });
const note = objet({ texte, x: nombre, y: nombre });
const echelle = objet({ a: point, b: point, distance: nombre, unite: texte });
const terrain = objet({ biome: texte, rayon: nombre, points });
const tampon = objet({ genre: texte, x: nombre, y: nombre, taille: nombre });
export type Zone = Type<typeof zone>;
export type Chemin = Type<typeof chemin>;
export type Repere = Type<typeof repere>;
export type Etiquette = Type<typeof etiquette>;
export type NoteCarte = Type<typeof note>;
export type Echelle = Type<typeof echelle>;
export type Terrain = Type<typeof terrain>;
export type Tampon = Type<typeof tampon>;

const prop_repere = objet({ repere, pourquoi: texte });
const prop_etiquette = objet({ etiquette, pourquoi: texte });
const prop_style = objet({ style: texte, consigne: texte, pourquoi: texte });
export type Proposition =
  | ({ sorte: 'repere' } & Type<typeof prop_repere>)
  | ({ sorte: 'etiquette' } & Type<typeof prop_etiquette>)
  | ({ sorte: 'style' } & Type<typeof prop_style>);
const proposition: Verif<Proposition> = (v) => {
  const s = objet({ sorte: texte })(v);
  if (s === ECHEC) return ECHEC;
  const f = s.sorte === 'repere' ? prop_repere : s.sorte === 'etiquette' ? prop_etiquette : s.sorte === 'style' ? prop_style : null;
  const r = f ? f(v) : ECHEC;
  return r === ECHEC ? ECHEC : ({ sorte: s.sorte, ...r } as Proposition);
};

export const carte_monde = objet({
  largeur: nombre,
  hauteur: nombre,
  fond: nul_ou(id),
  image: nul_ou(id),
  style: nul_ou(id),
  traits: liste(points),
  zones: liste(zone),
  chemins: liste(chemin),
  reperes: liste(repere),
  etiquettes: liste(etiquette),
  brouillard: liste(points),
  notes: liste(note),
  echelle: nul_ou(echelle),
  caches: liste(texte),
  propositions: liste(proposition),
  terrains: liste(terrain),
  tampons: liste(tampon),
});
export type CarteMonde = Type<typeof carte_monde>;
// The map as the server gives it, with its version: the editor saves over the version it read, and
// a save over a map changed elsewhere since is refused ("change_ailleurs").
export type CarteLue = CarteMonde & { version: string };
const carte_lue: Verif<CarteLue> = (v) => {
  const c = carte_monde(v);
  const version = c === ECHEC ? ECHEC : texte((v as Record<string, unknown>).version);
  return c === ECHEC || version === ECHEC ? ECHEC : { ...c, version };
};

// An object of texts by key (a sheet's answers, the world path's answers).
const textes_par_cle: Verif<Record<string, string>> = (v) => {
  if (typeof v !== 'object' || v === null || Array.isArray(v)) return ECHEC;
  for (const x of Object.values(v)) if (typeof x !== 'string') return ECHEC;
  return v as Record<string, string>;
};

const fiche_lore = objet({
  id,
  genre: texte,
  nom: texte,
  resume: texte,
  champs: textes_par_cle,
  secret: texte,
  couleur: entier,
  version: texte,
});
export type FicheLore = Type<typeof fiche_lore>;

const lien = objet({ id, de: id, vers: id, nature: texte, debut: nul_ou(entier), fin: nul_ou(entier) });
export type LienLore = Type<typeof lien>;
const ere = objet({ id, nom: texte, debut: entier, fin: nul_ou(entier), couleur: entier, resume: texte });
export type Ere = Type<typeof ere>;
const evenement = objet({
  id,
  annee: entier,
  fin: nul_ou(entier),
  titre: texte,
  fiche_id: nul_ou(id),
  recit: texte,
  verite: texte,
});
export type EvenementLore = Type<typeof evenement>;

export const image_lore = objet({
  id,
  nom: texte,
  genre_image: texte,
  largeur: nombre,
  hauteur: nombre,
  origine: texte,
  style: texte,
  parent_id: nul_ou(id),
});
export type ImageLore = Type<typeof image_lore>;

// A hint keeps every member the server gave; the screen words it by its `sorte`.
export type Incoherence = { sorte: string } & Record<string, unknown>;
const incoherence: Verif<Incoherence> = (v) => {
  const s = objet({ sorte: texte })(v);
  return s === ECHEC ? ECHEC : ({ ...(quelconque(v) as object), sorte: s.sorte } as Incoherence);
};

export const univers = objet({
  fiches: liste(fiche_lore),
  liens: liste(lien),
  eres: liste(ere),
  evenements: liste(evenement),
  carte: carte_lue,
  images: liste(image_lore),
  monde: textes_par_cle,
  incoherences: liste(incoherence),
});
export type Univers = Type<typeof univers>;

const etat_styles_ia = objet({
  connecte: booleen,
  modele: nul_ou(texte),
  modele_image: nul_ou(texte),
  sait_images: booleen,
  modeles_images: liste(modele_ia),
  erreur: nul_ou(texte),
});
export type EtatStylesIa = Type<typeof etat_styles_ia>;
const directions = objet({ directions: liste(objet({ titre: texte, consigne: texte })) });
export type Directions = Type<typeof directions>;

const u = (m: Id, fin = '') => `/mangas/${m}/univers${fin}`;
// Ids travel as decimal text and go into JSON as numbers: a project's ids stay far below 2^53.
const n = (i: Id | null) => (i === null ? null : Number(i));

export const lire_univers = (m: Id) => client.lire(u(m), univers);

export const creer_fiche_lore = (m: Id, genre: string, nom: string) => client.envoyer(u(m, '/fiches'), { genre, nom }, fiche_lore);

// `version`: the sheet as the screen read it.
export interface ChangementFiche {
  nom: string;
  resume: string;
  champs: Record<string, string>;
  secret: string;
  couleur: number;
  version: string;
}
export const changer_fiche_lore = (m: Id, f: Id, c: ChangementFiche) => client.envoyer(u(m, `/fiches/${f}`), c, fiche_lore);
export const retirer_fiche_lore = (m: Id, f: Id) => client.envoyer(u(m, `/fiches/${f}/retirer`), undefined, univers);

export const lier_fiches = (m: Id, de: Id, vers: Id, nature: string, debut: number | null, fin: number | null) =>
  client.envoyer(u(m, '/liens'), { de: n(de), vers: n(vers), nature, debut, fin }, univers);
export const retirer_lien = (m: Id, l: Id) => client.envoyer(u(m, `/liens/${l}/retirer`), undefined, univers);

export interface NouvelleEre {
  nom: string;
  debut: number;
  fin: number | null;
  resume: string;
}
export const creer_ere = (m: Id, e: NouvelleEre) => client.envoyer(u(m, '/eres'), e, univers);
export const retirer_ere = (m: Id, e: Id) => client.envoyer(u(m, `/eres/${e}/retirer`), undefined, univers);

export interface NouvelEvenement {
  annee: number;
  fin: number | null;
  titre: string;
  fiche_id: Id | null;
  recit: string;
  verite: string;
}
const corps_evenement = (e: NouvelEvenement) => ({ ...e, fiche_id: n(e.fiche_id) });
export const creer_evenement = (m: Id, e: NouvelEvenement) => client.envoyer(u(m, '/evenements'), corps_evenement(e), univers);
export const changer_evenement = (m: Id, id_e: Id, e: NouvelEvenement) =>
  client.envoyer(u(m, `/evenements/${id_e}`), corps_evenement(e), univers);
export const retirer_evenement = (m: Id, e: Id) => client.envoyer(u(m, `/evenements/${e}/retirer`), undefined, univers);

// An empty text removes the answer.
export const repondre_monde = (m: Id, cle: string, t: string) => client.envoyer(u(m, '/monde'), { cle, texte: t }, univers);

// The map goes whole; ids back to numbers.
export function corps_carte(c: CarteMonde): unknown {
  const f = <T extends { fiche_id: Id | null }>(x: T) => ({ ...x, fiche_id: n(x.fiche_id) });
  return {
    ...c,
    fond: n(c.fond),
    image: n(c.image),
    style: n(c.style),
    zones: c.zones.map(f),
    chemins: c.chemins.map(f),
    reperes: c.reperes.map(f),
    propositions: c.propositions.map((p) => (p.sorte === 'repere' ? { ...p, repere: f(p.repere) } : p)),
  };
}
// The map is read in one pass by a reader of its own: the version goes in the address.
export const enregistrer_carte = (m: Id, c: CarteMonde, version: string) =>
  client.envoyer(u(m, '/carte') + requete({ version }), corps_carte(c), carte_lue);
export const decider_proposition = (m: Id, rang: number, decision: 'oui' | 'non') =>
  client.envoyer(u(m, `/carte/propositions/${rang}/${decision}`), undefined, univers);

// The picture a screen draws: a raster as it is stored, an SVG as the server drew it to a PNG of
// at most `cote` pixels on its long side (the file itself is only ever downloaded).
export const adresse_rendu = (m: Id, i: Id, cote?: number) => `/api${u(m, `/images/${i}/rendu`)}${requete({ cote })}`;
// The largest side the server draws a picture at.
export const COTE_RENDU_MAX = 4096;
// The size at which the server checked that an SVG draws, at its import: the screens that work on
// the whole picture (its styles) ask for it at that size.
export const COTE_TRAVAIL = 1600;
// An SVG drawn whole at this size on its long side (the map's view of the whole picture, light for
// the page); closer in, the screen asks for tiles.
export const COTE_APERCU = 1024;
// A tile of an SVG's drawing at the picture's size times 2^(niveau / NIVEAUX_PAR_OCTAVE):
// COTE_TUILE pixels square (less at the right and bottom edges), tile (x, y) from the top left.
export const COTE_TUILE = 512;
export const NIVEAUX_PAR_OCTAVE = 4;
export const NIVEAU_MIN = -16 * NIVEAUX_PAR_OCTAVE;
export const NIVEAU_MAX = 16 * NIVEAUX_PAR_OCTAVE;
export const echelle_niveau = (niveau: number) => 2 ** (niveau / NIVEAUX_PAR_OCTAVE);
// The whole drawing's side at a tile's scale, past which the server draws no tile.
export const COTE_ENTIER_MAX = 2 ** 21;
export const adresse_tuile = (m: Id, i: Id, niveau: number, x: number, y: number) =>
  `/api${u(m, `/images/${i}/tuile`)}${requete({ niveau, x, y })}`;
// A map of the older editor, kept as `fond`.
export const adresse_fond = (m: Id, c: Id) => `/api/mangas/${m}/cartes/${c}/image`;

export const importer_image = (m: Id, fichier: Blob, nom: string, largeur: number, hauteur: number) =>
  client.televerser(u(m, '/images' + requete({ nom, largeur, hauteur })), fichier, univers);
export const garder_style = (m: Id, source: Id, style: string, png: Blob, largeur: number, hauteur: number) =>
  client.televerser(u(m, `/images/${source}/styles` + requete({ origine: 'style', style, largeur, hauteur })), png, image_lore);
export const retirer_image = (m: Id, i: Id) => client.envoyer(u(m, `/images/${i}/retirer`), undefined, univers);
export const montrer_style = (m: Id, image: Id | null) => client.envoyer(u(m, '/style'), { image: n(image) }, univers);

export const lire_styles_ia = (m: Id) => client.lire(u(m, '/styles/ia'), etat_styles_ia);
export const demander_directions = (m: Id) => client.envoyer(u(m, '/styles/ia/directions'), undefined, directions);
export const dessiner_style_ia = (m: Id, image_id: Id, consigne: string, png: Blob) =>
  client.televerser(u(m, '/styles/ia/dessiner' + requete({ image_id, consigne })), png, image_lore);
export const choisir_modele_image = (modele: string) => client.envoyer('/ia/modele-image', { modele }, quelconque);
