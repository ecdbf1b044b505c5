// The scenes of a project: one ordered list, each scene with its plan, its text and its word goal.
import type { Id } from '../routes';
import { client } from './client';
import { entier, id, liste, nul_ou, objet, texte, type Type } from './verif';

export const scene = objet({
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
  texte,
  objectif_mots: entier,
  mots: entier,
});
export type Scene = Type<typeof scene>;

// The seven plan questions, in their order.
export const QUESTIONS_SCENE = ['parcours', 'but', 'opposant', 'plan', 'conflit', 'retournement', 'changement'] as const;
export type QuestionScene = (typeof QUESTIONS_SCENE)[number];

const base = (m: Id) => `/mangas/${m}/scenes`;
const corps = (s: Scene) => ({ ...s, id: Number(s.id), chapitre_id: s.chapitre_id === null ? null : Number(s.chapitre_id) });

export const lire_scenes = (m: Id) => client.lire(base(m), liste(scene));
export const lire_scene = (m: Id, s: Id) => client.lire(`${base(m)}/${s}`, scene);
export const creer_scene = (m: Id, titre: string, chapitre: Id | null) =>
  client.envoyer(base(m), { titre, chapitre_id: chapitre === null ? null : Number(chapitre) }, scene);
export const changer_scene = (m: Id, s: Scene) => client.envoyer(`${base(m)}/${s.id}`, corps(s), scene);
export const ecrire_texte_scene = (m: Id, s: Id, t: string, jour: string) =>
  client.envoyer(`${base(m)}/${s}/texte`, { texte: t, jour }, scene);
export const deplacer_scene = (m: Id, s: Id, sens: -1 | 1) => client.envoyer(`${base(m)}/${s}/deplacer/${sens}`, {}, liste(scene));
export const retirer_scene = (m: Id, s: Id) => client.envoyer(`${base(m)}/${s}/retirer`, {}, liste(scene));

// The chapters scenes and revelations are placed in, in story order (arcs, then chapters).
const chapitre = objet({ id, titre: texte });
export type Chapitre = Type<typeof chapitre>;
const chronologie = objet({ chronologie: liste(objet({ chapitres: liste(chapitre) })) });
export const lire_chapitres = async (m: Id) => {
  const r = await client.lire(`/mangas/${m}/personnages`, chronologie);
  return r.ok ? { ok: true as const, valeur: r.valeur.chronologie.flatMap((a) => a.chapitres) } : r;
};
