// The cards tab without its drawing: search, sort, filters and the slices of cards shown.
import type { CartePersonnage, Relation } from '../api/personnages';
import { normaliserCommande } from '../commandes/suggestion';
import type { Id } from '../routes';

export const TRIS = ['nom', 'idees', 'liens'] as const;
export type Tri = (typeof TRIS)[number];
export const FILTRES_LIENS = ['tous', 'avec', 'sans'] as const;
export type FiltreLiens = (typeof FILTRES_LIENS)[number];

export interface Filtres {
  recherche: string;
  tri: Tri;
  liens: FiltreLiens;
  etape: string | null; // a guided-path step key
}

export const SANS_FILTRE: Filtres = { recherche: '', tri: 'nom', liens: 'tous', etape: null };

// The steps of the guided path, in its order.
export const ETAPES_PARCOURS = [
  'heros.faiblesse',
  'heros.besoin',
  'heros.desir',
  'autres.adversaire',
  'autres.allie',
  'autres.faux_allie',
  'monde.regles',
  'monde.pouvoirs',
  'monde.prix',
  'histoire.plan',
  'histoire.bataille',
  'histoire.revelation',
  'histoire.equilibre',
  'decoupage.arcs',
  'decoupage.rythme',
] as const;

// How many cards one more slice shows.
export const TRANCHE = 24;

export const filtre_actif = (f: Filtres) => f.recherche.trim() !== '' || f.liens !== 'tous' || f.etape !== null;

// Links of each character, whatever the chapter.
export function nombre_liens(relations: readonly Relation[]): Map<Id, number> {
  const n = new Map<Id, number>();
  for (const r of relations) {
    n.set(r.de, (n.get(r.de) ?? 0) + 1);
    n.set(r.vers, (n.get(r.vers) ?? 0) + 1);
  }
  return n;
}

// A name matches when it holds the search, ignoring case and common accents.
export const nom_correspond = (nom: string, recherche: string) => normaliserCommande(nom).includes(normaliserCommande(recherche));

export function filtrer_cartes(
  cartes: readonly CartePersonnage[],
  liens: ReadonlyMap<Id, number>,
  f: Filtres,
  comparer_noms: (a: string, b: string) => number,
): CartePersonnage[] {
  const nb = (c: CartePersonnage) => liens.get(c.fiche.id) ?? 0;
  const gardees = cartes.filter(
    (c) =>
      nom_correspond(c.fiche.nom, f.recherche) &&
      (f.liens === 'tous' || (f.liens === 'avec') === nb(c) > 0) &&
      (f.etape === null || c.etapes.includes(f.etape)),
  );
  const par_nom = (a: CartePersonnage, b: CartePersonnage) => comparer_noms(a.fiche.nom, b.fiche.nom);
  const ordre: Record<Tri, (a: CartePersonnage, b: CartePersonnage) => number> = {
    nom: par_nom,
    idees: (a, b) => b.idees - a.idees || par_nom(a, b),
    liens: (a, b) => nb(b) - nb(a) || par_nom(a, b),
  };
  return gardees.sort(ordre[f.tri]);
}

// The steps any character answers, in the order of the guided path.
export function etapes_presentes(cartes: readonly CartePersonnage[], ordre: readonly string[] = ETAPES_PARCOURS): string[] {
  const vues = new Set(cartes.flatMap((c) => c.etapes));
  return ordre.filter((e) => vues.has(e));
}
