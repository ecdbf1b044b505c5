// What the scene list checks: the plan boxes filled, scenes missing a desire, an opponent or a
// change, the rhythm of charges and the steps no scene serves.
import { QUESTIONS_SCENE, type SommaireScene } from '../api/scenes';

const vide = (t: string) => t.trim() === '';

export type PlanScene = Pick<SommaireScene, (typeof QUESTIONS_SCENE)[number]>;

// "{n}/7": the plan boxes that hold something.
export const cases_remplies = (s: PlanScene): number => QUESTIONS_SCENE.filter((q) => !vide(s[q])).length;

export interface Verifications {
  sans_but: string[];
  sans_opposant: string[];
  sans_changement: string[];
}

export function verifier_scenes(scenes: Array<PlanScene & { titre: string }>): Verifications {
  const titres = (q: 'but' | 'opposant' | 'changement') => scenes.filter((s) => vide(s[q])).map((s) => s.titre);
  return { sans_but: titres('but'), sans_opposant: titres('opposant'), sans_changement: titres('changement') };
}

// A charge above 0 ends better for the hero, below 0 worse; anything else is neutral.
const neutre = (charge: number) => charge === 0;

// The longest run of consecutive neutral scenes.
export function plus_longue_suite_neutre(charges: readonly number[]): number {
  let plus = 0;
  let suite = 0;
  for (const c of charges) {
    suite = neutre(c) ? suite + 1 : 0;
    plus = Math.max(plus, suite);
  }
  return plus;
}

// A run this long may put the reader to sleep.
export const SUITE_NEUTRE_ALERTE = 3;

// The run to report, or null when the rhythm holds.
export function alerte_rythme(charges: readonly number[]): number | null {
  const n = plus_longue_suite_neutre(charges);
  return n >= SUITE_NEUTRE_ALERTE ? n : null;
}

// One point per scene: the hero's fortune so far, up a step for a scene that ends better, down
// for one that ends worse.
export function courbe_charges(charges: readonly number[]): number[] {
  let niveau = 0;
  return charges.map((c) => (niveau += Math.sign(c)));
}

// The steps of the structure, in their order, that no scene serves.
export function etapes_sans_scene(etapes: readonly string[], scenes: ReadonlyArray<{ trame: string }>): string[] {
  const servies = new Set(scenes.map((s) => s.trame));
  return etapes.filter((e) => !servies.has(e));
}
