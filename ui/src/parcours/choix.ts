// What the path screen decides from the path view alone: the steps in path order, which step to
// show, the sheet offered for an answer and the filed ideas that can still be attached.
import type { Idee } from '../api/idees';
import type { EtapeParcours, VoletParcours, VueParcours } from '../api/parcours';
import type { Id } from '../routes';

export interface EtapeSituee {
  rang: number; // from 1, across the groups
  volet: VoletParcours;
  etape: EtapeParcours;
}

export function etapes_situees(v: VueParcours): EtapeSituee[] {
  let rang = 0;
  return v.chapitres.flatMap((volet) => volet.etapes.map((etape) => ({ rang: ++rang, volet, etape })));
}

// The step asked for when the address names one; otherwise the step the author has to do next,
// by the dashboard's order: the first open step still empty, then the first open step with one
// answer only, else the first step.
export function rang_choisi(v: VueParcours, demande?: number): number {
  const etapes = etapes_situees(v);
  if (demande !== undefined && demande >= 1 && demande <= etapes.length) return demande;
  const ouverte = (jauge: string) => etapes.find((e) => e.etape.ouverte && e.etape.jauge === jauge);
  return (ouverte('vide') ?? ouverte('commencee'))?.rang ?? 1;
}

// The sheet an answer goes to unless the author picks another: the first sheet of the kind the
// group is about (the world for the world's group, characters otherwise), else the first sheet;
// none when the project has no sheet yet.
export function fiche_proposee(v: VueParcours, numero_volet: number): Id | null {
  const genre = numero_volet === 3 ? 'univers' : 'personnage';
  return (v.fiches.find((f) => f.genre === genre) ?? v.fiches[0])?.id ?? null;
}

// The kind of a new sheet made from this group.
export const genre_propose = (numero_volet: number) => (numero_volet === 3 ? 'univers' : 'personnage');

// The filed ideas offered for attachment that do not answer this step yet, newest first.
export function a_rattacher(v: VueParcours, etape: EtapeParcours): Idee[] {
  const deja = new Set(etape.reponses.map((r) => r.idee.id));
  return v.rangees.filter((i) => !deja.has(i.id)).reverse();
}
