// The power systems of a project. Every write answers the whole refreshed power state, which
// replaces the one shown; the creation of a system answers the new system alone, and the power
// agent answers its reply (its proposals are then in the next read of the state).
import type { Id } from '../routes';
import { client } from './client';
import { enumeration } from './enumerations';
import { booleen, ECHEC, entier, id, liste, nul_ou, objet, parmi, texte, type Type, type Verif } from './verif';

export const NATURES = ['magie', 'discipline', 'don', 'technologie', 'pacte', 'autre'] as const;
export type Nature = (typeof NATURES)[number];
export const DURETES = ['dure', 'douce', 'melange'] as const;
export const ACCES = ['appris', 'objet', 'contrat', 'heredite', 'inne'] as const;
export type Acces = (typeof ACCES)[number];
export const SCHEMAS = enumeration('schema_systeme');
export type Schema = string;
export const RELATIONS = ['meme', 'plusieurs', 'distincts', 'pas_encore'] as const;
export const NATURES_INTERACTION = ['contre', 'amplifie', 'incompatible', 'combine', 'nourrit', 'aucune'] as const;
export type NatureInteraction = (typeof NATURES_INTERACTION)[number];
export const SORTES_REGLE = ['interdit', 'exception', 'loi'] as const;
export const SORTES_PROPOSITION = enumeration('sorte_proposition_pouvoir');
export const SORTES_CHAMP = enumeration('genre_champ');
export type SorteChamp = string;
export const CADRES = enumeration('cadre_embleme');
export type Cadre = string;
export const CONTOURS = enumeration('contour_embleme');
export type Contour = string;

// An id the server may give as null.
const id_ou_nul = nul_ou(id);

// Texts by key, in key order.
const valeurs: Verif<Record<string, string>> = (v) => {
  if (typeof v !== 'object' || v === null || Array.isArray(v)) return ECHEC;
  const r: Record<string, string> = {};
  for (const [k, x] of Object.entries(v)) {
    if (typeof x !== 'string') return ECHEC;
    r[k] = x;
  }
  return r;
};

export const embleme = objet({ symbole: texte, couleur: texte, cadre: texte, contour: texte, image: texte });
export type Embleme = Type<typeof embleme>;

const palier = objet({ nom: texte, condition: texte });
export type Palier = Type<typeof palier>;

const systeme = objet({
  id,
  nom: texte,
  nature: parmi(NATURES),
  durete: parmi(DURETES),
  acces: liste(parmi(ACCES)),
  couleur: entier,
  schema: texte,
  resume: texte,
  source: texte,
  canal: texte,
  effet: texte,
  cout: texte,
  limites: texte,
  contre: texte,
  progression: texte,
  impact: texte,
  guide_fini: booleen,
  paliers: liste(palier),
  lore_id: id_ou_nul,
  embleme,
  version: texte,
});
export type Systeme = Type<typeof systeme>;

const branche = objet({ id, systeme_id: id, nom: texte, description: texte, version: texte });
export type Branche = Type<typeof branche>;
const technique = objet({
  id,
  systeme_id: id,
  branche_id: id_ou_nul,
  nom: texte,
  effet: texte,
  cout: texte,
  limite: texte,
  palier: entier,
  vue_au: id_ou_nul,
  decide_au: id_ou_nul,
  version: texte,
});
export type Technique = Type<typeof technique>;
const montee = objet({ chapitre: id_ou_nul, palier: entier, raison: texte });
export type Montee = Type<typeof montee>;
const utilisateur = objet({
  id,
  systeme_id: id,
  fiche_id: id,
  branche_id: id_ou_nul,
  palier: entier,
  montees: liste(montee),
  techniques: liste(id),
  version: texte,
});
export type Utilisateur = Type<typeof utilisateur>;
const regle = objet({ id, systeme_id: id, texte: texte, sorte: parmi(SORTES_REGLE), version: texte });
export type Regle = Type<typeof regle>;
const interaction = objet({ id, de: id, vers: id, nature: parmi(NATURES_INTERACTION), note: texte, version: texte });
export type Interaction = Type<typeof interaction>;
const proposition = objet({ id, systeme_id: id_ou_nul, sorte: texte, nom: texte, texte: texte, etat: texte });
export type Proposition = Type<typeof proposition>;

// A warning: its kind and the kind's own members, kept as they come (ids already as text).
export interface Alerte {
  sorte: string;
  systeme_id: Id | null;
  champs: Record<string, string | number>;
}
const alerte: Verif<Alerte> = (v) => {
  if (typeof v !== 'object' || v === null || Array.isArray(v)) return ECHEC;
  const o = v as Record<string, unknown>;
  if (typeof o.sorte !== 'string') return ECHEC;
  const champs: Record<string, string | number> = {};
  for (const [k, x] of Object.entries(o)) {
    if (k === 'sorte') continue;
    if (typeof x === 'string') champs[k] = x;
    else if (typeof x === 'number' && Number.isInteger(x)) champs[k] = k.endsWith('_id') ? BigInt(x).toString() : x;
    else return ECHEC;
  }
  const s = champs.systeme_id;
  return { sorte: o.sorte, systeme_id: typeof s === 'string' ? s : null, champs };
};

const perso = objet({ id, nom: texte, role: texte });
export type PersoPouvoir = Type<typeof perso>;
const chapitre = objet({ id, numero: entier, titre: texte });
export type ChapitrePouvoir = Type<typeof chapitre>;
const lore = objet({ id, nom: texte });
const niveau = objet({ id, systeme_id: id, rang: entier, nom: texte });
export type Niveau = Type<typeof niveau>;
const rubrique = objet({
  id,
  systeme_id: id,
  parent_id: id_ou_nul,
  nom: texte,
  regle: texte,
  rang: entier,
  valeurs,
  embleme,
  a_image: booleen,
});
export type Rubrique = Type<typeof rubrique>;
const champ = objet({ id, systeme_id: id, cle: texte, nom: texte, sorte: texte, rang: entier, options: liste(texte) });
export type Champ = Type<typeof champ>;
const fiche = objet({
  id,
  systeme_id: id,
  rubrique_id: id_ou_nul,
  nom: texte,
  fiche_id: id_ou_nul,
  porteurs: liste(id),
  valeurs,
  a_image: booleen,
  rang: entier,
  embleme,
});
export type FichePouvoir = Type<typeof fiche>;

export const etat_pouvoir = objet({
  vision: objet({ relation: parmi(RELATIONS), role: texte, theme: texte, ton: texte, fini: booleen, version: texte }),
  systemes: liste(systeme),
  branches: liste(branche),
  techniques: liste(technique),
  utilisateurs: liste(utilisateur),
  regles: liste(regle),
  interactions: liste(interaction),
  propositions: liste(proposition),
  alertes: liste(alerte),
  personnages: liste(perso),
  chapitres: liste(chapitre),
  lore: liste(lore),
  niveaux: liste(niveau),
  rubriques: liste(rubrique),
  champs: liste(champ),
  fiches: liste(fiche),
});
export type EtatPouvoir = Type<typeof etat_pouvoir>;
export type Vision = EtatPouvoir['vision'];

const reponse_agent = objet({ texte: texte, question: nul_ou(texte), propositions: liste(proposition) });
export type ReponseAgentPouvoir = Type<typeof reponse_agent>;

// Ids travel as text on the page; the bodies carry JSON numbers.
const n = (i: Id) => Number(i);
const n_ou_nul = (i: Id | null) => (i === null ? null : n(i));

export type NouvelElement =
  | ({ genre: 'branche' } & Omit<Branche, 'systeme_id'>)
  | ({ genre: 'technique' } & Omit<Technique, 'systeme_id'>)
  | ({ genre: 'utilisateur' } & Omit<Utilisateur, 'systeme_id'>)
  | ({ genre: 'regle' } & Omit<Regle, 'systeme_id'>);
export type GenreElement = NouvelElement['genre'];

// A new element (id "0") has no version yet; a change names the one it was read at.
function corps_element(s: Id, e: NouvelElement): unknown {
  const commun = { id: n(e.id), systeme_id: n(s), version: e.id === '0' ? null : e.version };
  switch (e.genre) {
    case 'branche':
      return { genre: e.genre, ...commun, nom: e.nom, description: e.description };
    case 'technique':
      return {
        genre: e.genre,
        ...commun,
        branche_id: n_ou_nul(e.branche_id),
        nom: e.nom,
        effet: e.effet,
        cout: e.cout,
        limite: e.limite,
        palier: e.palier,
        vue_au: n_ou_nul(e.vue_au),
        decide_au: n_ou_nul(e.decide_au),
      };
    case 'utilisateur':
      return {
        genre: e.genre,
        ...commun,
        fiche_id: n(e.fiche_id),
        branche_id: n_ou_nul(e.branche_id),
        palier: e.palier,
        montees: e.montees.map((m) => ({ ...m, chapitre: n_ou_nul(m.chapitre) })),
        techniques: e.techniques.map(n),
      };
    case 'regle':
      return { genre: e.genre, ...commun, texte: e.texte, sorte: e.sorte };
  }
}

export const corps_systeme = (s: Systeme) => ({ ...s, id: n(s.id), lore_id: n_ou_nul(s.lore_id) });

// One edit of the free tree, tagged by `op`; ids as numbers.
export type OpLibre = { op: string } & Record<string, unknown>;

const racine = (m: Id) => `/mangas/${m}/pouvoir`;

export const lire_pouvoir = (m: Id) => client.lire(racine(m), etat_pouvoir);
export const enregistrer_vision = (m: Id, v: Vision) => client.envoyer(`${racine(m)}/vision`, v, etat_pouvoir);
export const creer_systeme = (m: Id, nom: string, nature: Nature) => client.envoyer(`${racine(m)}/systemes`, { nom, nature }, systeme);
export const enregistrer_systeme = (m: Id, s: Systeme) => client.envoyer(`${racine(m)}/systemes/${s.id}`, corps_systeme(s), etat_pouvoir);
export const retirer_systeme = (m: Id, s: Id) => client.envoyer(`${racine(m)}/systemes/${s}/retirer`, undefined, etat_pouvoir);
export const ecrire_element = (m: Id, s: Id, e: NouvelElement) =>
  client.envoyer(`${racine(m)}/elements`, corps_element(s, e), etat_pouvoir);
export const retirer_element = (m: Id, genre: GenreElement, e: Id) =>
  client.envoyer(`${racine(m)}/elements/retirer`, { genre, id: n(e) }, etat_pouvoir);
// `version`: the pair's row as it was read, when it had one.
export const poser_interaction = (m: Id, de: Id, vers: Id, nature: NatureInteraction, note: string, version: string | null) =>
  client.envoyer(`${racine(m)}/interactions`, { de: n(de), vers: n(vers), nature, note, version }, etat_pouvoir);
export const decider_proposition = (m: Id, p: Id, accepter: boolean) =>
  client.envoyer(`${racine(m)}/propositions/${p}`, { accepter }, etat_pouvoir);
export const demander_agent = (m: Id, message: string, systeme_id: Id | null, etape: string) =>
  client.envoyer(`${racine(m)}/agent`, { message, systeme_id: n_ou_nul(systeme_id), etape }, reponse_agent);
export const operer_libre = (m: Id, op: OpLibre) => client.envoyer(`${racine(m)}/libre`, op, etat_pouvoir);
export const poser_image_fiche = (m: Id, f: Id, image: Blob) => client.televerser(`${racine(m)}/fiches/${f}/image`, image, etat_pouvoir);
export const retirer_image_fiche = (m: Id, f: Id) => client.envoyer(`${racine(m)}/fiches/${f}/image/retirer`, undefined, etat_pouvoir);
// The picture's address; `v` changes with the picture so that the page asks again.
export const adresse_image_fiche = (m: Id, f: Id, v: string | number) =>
  `/api${racine(m)}/fiches/${f}/image?v=${encodeURIComponent(String(v))}`;
