// The timeline of the links: the chapters in story order, and what each link looks like at one of
// them. A position is the index of a chapter in story order; null is the end of the story.
import type { Arc, Relation, Ton } from '../api/personnages';
import type { Id } from '../routes';

export interface ChapitreFrise {
  id: Id;
  titre: string;
  arc_id: Id;
  arc_titre: string;
  numero: number; // 1 to the chapter count, across the whole story
}

export type Position = number | null;

export function chapitres_en_ordre(arcs: readonly Arc[]): ChapitreFrise[] {
  const r: ChapitreFrise[] = [];
  for (const a of arcs)
    for (const c of a.chapitres) r.push({ id: c.id, titre: c.titre, arc_id: a.id, arc_titre: a.titre, numero: r.length + 1 });
  return r;
}

export function index_chapitres(chapitres: readonly ChapitreFrise[]): Map<Id, number> {
  return new Map(chapitres.map((c, i) => [c.id, i]));
}

// A link as it stands at a position: its latest change at or before it, or its own words.
export interface LienAuChapitre {
  relation: Relation;
  nature: string;
  detail: string;
  ton: Ton;
}

// A link born after the position is not there yet; a change applies from its chapter on, and a
// change that breaks the link removes it until a later change says what it becomes. A chapter the
// timeline does not know (it cannot be placed) never hides anything.
export function lien_au_chapitre(r: Relation, ordre: ReadonlyMap<Id, number>, position: Position): LienAuChapitre | null {
  if (position !== null && r.debut !== null) {
    const naissance = ordre.get(r.debut);
    if (naissance !== undefined && naissance > position) return null;
  }
  let dernier: { place: number; etat: Relation['etats'][number] } | null = null;
  for (const e of r.etats) {
    const place = ordre.get(e.chapitre_id);
    if (place === undefined || (position !== null && place > position)) continue;
    if (dernier === null || place >= dernier.place) dernier = { place, etat: e };
  }
  if (dernier === null) return { relation: r, nature: r.nature, detail: r.detail, ton: r.ton };
  if (dernier.etat.rompue) return null;
  return { relation: r, nature: dernier.etat.nature, detail: dernier.etat.detail || r.detail, ton: dernier.etat.ton };
}

export function liens_au_chapitre(relations: readonly Relation[], ordre: ReadonlyMap<Id, number>, position: Position): LienAuChapitre[] {
  const r: LienAuChapitre[] = [];
  for (const x of relations) {
    const l = lien_au_chapitre(x, ordre, position);
    if (l) r.push(l);
  }
  return r;
}

// "Aller au chapitre n°": a whole number from 1 to the count, nothing else.
export function lire_numero_chapitre(saisie: string, total: number): number | null {
  const t = saisie.trim();
  if (!/^[0-9]+$/.test(t)) return null;
  const n = Number(t);
  return n >= 1 && n <= total ? n : null;
}

// The next position when playing: chapter after chapter, then the end; null when already there.
export function position_suivante(position: Position, total: number): Position | undefined {
  if (position === null) return undefined;
  return position + 1 < total ? position + 1 : null;
}

// A link as the story leaves it, read from its states alone (they come in story order): for the
// screens that do not hold the timeline.
export function lien_a_la_fin(r: Relation): LienAuChapitre | null {
  return lien_au_chapitre(r, new Map(r.etats.map((e, i) => [e.chapitre_id, i])), null);
}
