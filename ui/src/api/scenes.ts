// The scenes of a project: one ordered list, each scene with its plan, its text and its word goal.
// The screens that list scenes read them without their texts (a long story's texts weigh
// megabytes); only the writing screen reads a scene's text.
import { langue_courante } from '../langue';
import type { Id } from '../routes';
import { client, LIMITE_CORPS, taille_json, trop_grand, type Reponse } from './client';
import { entier, id, liste, nul_ou, objet, texte, type Type } from './verif';

const champs = {
  id,
  chapitre_id: nul_ou(id),
  rang: entier,
  titre: texte,
  but: texte,
  conflit: texte,
  changement: texte,
  parcours: texte,
  opposant: texte,
  plan: texte,
  retournement: texte,
  trame: texte,
  charge: entier,
  objectif_mots: entier,
  mots: entier,
  // The plan as read (everything but the text): a change over a plan changed elsewhere since is
  // refused ("change_ailleurs").
  version_plan: texte,
};
// `version` names the stored text; a save over another version is refused ("texte_change").
export const scene = objet({ ...champs, texte, version: texte });
export type Scene = Type<typeof scene>;
// A scene as the lists show it: everything but its text (its word count still follows it).
export const sommaire_scene = objet(champs);
export type SommaireScene = Type<typeof sommaire_scene>;
const titre_scene = objet({ id, titre: texte });
export type TitreScene = Type<typeof titre_scene>;

// The seven plan questions, in their order.
export const QUESTIONS_SCENE = ['parcours', 'but', 'opposant', 'plan', 'conflit', 'retournement', 'changement'] as const;
export type QuestionScene = (typeof QUESTIONS_SCENE)[number];

const base = (m: Id) => `/mangas/${m}/scenes`;
// The change route reads a text but never writes it: a summary goes with an empty one.
const corps = (s: SommaireScene) => ({
  ...s,
  texte: '',
  id: Number(s.id),
  chapitre_id: s.chapitre_id === null ? null : Number(s.chapitre_id),
});
export const lire_scenes = (m: Id) => client.lire(`${base(m)}/sommaire`, liste(sommaire_scene));
export const lire_titres_scenes = (m: Id) => client.lire(`${base(m)}/titres`, liste(titre_scene));
export const lire_scene = (m: Id, s: Id) => client.lire(`${base(m)}/${s}`, scene);
// The scene these two answer is read as a summary: a list has no use for its text.
export const creer_scene = (m: Id, titre: string, chapitre: Id | null) =>
  client.envoyer(base(m), { titre, chapitre_id: chapitre === null ? null : Number(chapitre) }, sommaire_scene);
export const changer_scene = (m: Id, s: SommaireScene) => client.envoyer(`${base(m)}/${s.id}`, corps(s), sommaire_scene);
// The server keeps at most this many characters (Unicode scalar values) of a scene's text and
// cuts the rest without a word; its body limit (LIMITE_CORPS, in bytes) comes after.
export const LONGUEUR_TEXTE_SCENE = 200_000;

// More than `n` Unicode scalar values: a pair of surrogates is one.
export function plus_long_que(texte: string, n: number): boolean {
  if (texte.length <= n) return false;
  let caracteres = 0;
  for (let i = 0; i < texte.length; i++) {
    const u = texte.charCodeAt(i);
    if (u >= 0xd800 && u <= 0xdbff && i + 1 < texte.length) {
      const suivant = texte.charCodeAt(i + 1);
      if (suivant >= 0xdc00 && suivant <= 0xdfff) i++;
    }
    if (++caracteres > n) return true;
  }
  return false;
}

// A text the server would cut or turn away is refused here instead, as too large: no part of a
// scene is lost in silence, and megabytes never travel only to be refused.
export const ecrire_texte_scene = (m: Id, s: Id, t: string, jour: string, version: string): Promise<Reponse<Scene>> => {
  const corps = { texte: t, jour, version };
  if (plus_long_que(t, LONGUEUR_TEXTE_SCENE) || taille_json(corps) > LIMITE_CORPS)
    return Promise.resolve({ ok: false, erreur: trop_grand(langue_courante()) });
  return client.envoyer(`${base(m)}/${s}/texte`, corps, scene);
};
export const deplacer_scene = (m: Id, s: Id, sens: -1 | 1) =>
  client.envoyer(`${base(m)}/sommaire/${s}/deplacer/${sens}`, {}, liste(sommaire_scene));
export const retirer_scene = (m: Id, s: Id) => client.envoyer(`${base(m)}/sommaire/${s}/retirer`, {}, liste(sommaire_scene));

// The chapters scenes and revelations are placed in, in story order (arcs, then chapters).
const chapitre = objet({ id, titre: texte });
export type Chapitre = Type<typeof chapitre>;
const chronologie = objet({ chronologie: liste(objet({ chapitres: liste(chapitre) })) });
export const lire_chapitres = async (m: Id) => {
  const r = await client.lire(`/mangas/${m}/personnages`, chronologie);
  return r.ok ? { ok: true as const, valeur: r.valeur.chronologie.flatMap((a) => a.chapitres) } : r;
};
