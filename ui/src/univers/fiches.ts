// What the overview and a sheet compute from the world: the gauge of a sheet, the sheets of a kind,
// the links that touch a sheet, and whether the map shows it somewhere.
import type { FicheLore, Univers } from '../api/univers';
import { GENRES_LORE } from './vocabulaire';

export type Niveau = 'esquisse' | 'commencee' | 'solide';

// The name counts as given; the summary and each question of the kind count one each.
export function jauge(f: FicheLore): { pourcent: number; niveau: Niveau } {
  const questions = GENRES_LORE[f.genre] ?? [];
  const remplies = questions.filter((x) => (f.champs[x.cle] ?? '').trim() !== '').length + (f.resume.trim() ? 1 : 0);
  const pourcent = Math.round((100 * (1 + remplies)) / (2 + questions.length));
  return { pourcent, niveau: pourcent >= 75 ? 'solide' : pourcent >= 35 ? 'commencee' : 'esquisse' };
}

export const liens_de = (u: Univers, id: string) => u.liens.filter((l) => l.de === id || l.vers === id);

export function sur_la_carte(u: Univers, id: string): boolean {
  const c = u.carte;
  return c.reperes.some((r) => r.fiche_id === id) || c.zones.some((z) => z.fiche_id === id) || c.chemins.some((x) => x.fiche_id === id);
}

// Sheets grouped by kind, in the kinds' order, kinds without a sheet left out.
export function par_genre(fiches: FicheLore[]): Array<[string, FicheLore[]]> {
  const r = new Map<string, FicheLore[]>();
  for (const f of fiches) r.set(f.genre, [...(r.get(f.genre) ?? []), f]);
  return Object.keys(GENRES_LORE)
    .filter((g) => r.has(g))
    .map((g) => [g, r.get(g)!]);
}

// Where the world path stands: each step's state and the first step not done. A step is done
// once both questions are answered, or once the author marked it so.
export type EtatEtape = 'vide' | 'commencee' | 'faite';
const rempli = (monde: Record<string, string>, cle: string) => (monde[cle] ?? '').trim() !== '';
export const cle_fini = (etape: string) => `${etape}.fini`;
export const marquee_finie = (monde: Record<string, string>, etape: string) => rempli(monde, cle_fini(etape));
export const reponses_etape = (monde: Record<string, string>, etape: string) => [1, 2].filter((i) => rempli(monde, `${etape}.${i}`)).length;
export function etat_etape(monde: Record<string, string>, cle: string): EtatEtape {
  const n = reponses_etape(monde, cle);
  return n === 2 || marquee_finie(monde, cle) ? 'faite' : n === 1 ? 'commencee' : 'vide';
}
