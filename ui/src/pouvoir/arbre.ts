// The free tree of one system as the page draws it: rubriques nested under their parent in their
// order, each with its power sheets, and the sheets grouped by the characters who hold them.
import type { FichePouvoir, PersoPouvoir, Rubrique } from '../api/pouvoir';
import type { Id } from '../routes';

export interface NoeudArbre {
  rubrique: Rubrique;
  enfants: NoeudArbre[];
  fiches: FichePouvoir[];
}

// Rubriques whose parent is missing (or makes a loop) are shown at the top rather than lost.
export function construire_arbre(rubriques: Rubrique[], fiches: FichePouvoir[]) {
  const par_id = new Map(rubriques.map((r) => [r.id, r]));
  const haut = (r: Rubrique): boolean => {
    const vus = new Set<Id>([r.id]);
    for (let p = r.parent_id; p !== null;) {
      const parent = par_id.get(p);
      if (!parent || vus.has(p)) return true;
      vus.add(p);
      p = parent.parent_id;
    }
    return false;
  };
  const noeuds = new Map<Id, NoeudArbre>(rubriques.map((r) => [r.id, { rubrique: r, enfants: [], fiches: [] }]));
  const racines: NoeudArbre[] = [];
  const ranger = (a: { rang: number; id: Id }, b: { rang: number; id: Id }) => a.rang - b.rang || Number(a.id) - Number(b.id);
  for (const r of [...rubriques].sort(ranger)) {
    const n = noeuds.get(r.id)!;
    if (r.parent_id === null || !par_id.has(r.parent_id) || haut(r)) racines.push(n);
    else noeuds.get(r.parent_id)!.enfants.push(n);
  }
  const libres: FichePouvoir[] = [];
  for (const f of [...fiches].sort(ranger)) {
    const n = f.rubrique_id === null ? undefined : noeuds.get(f.rubrique_id);
    if (n) n.fiches.push(f);
    else libres.push(f);
  }
  return { racines, libres };
}

// Every rubrique a rubrique can move under: not itself, nor anything below it.
export function parents_possibles(rubriques: Rubrique[], id: Id): Rubrique[] {
  const dessous = new Set<Id>([id]);
  let change = true;
  while (change) {
    change = false;
    for (const r of rubriques)
      if (r.parent_id !== null && dessous.has(r.parent_id) && !dessous.has(r.id)) {
        dessous.add(r.id);
        change = true;
      }
  }
  return rubriques.filter((r) => !dessous.has(r.id));
}

// Each character holding sheets, in the order of the characters, then the sheets held by nobody.
export function par_personnage(fiches: FichePouvoir[], personnages: PersoPouvoir[]) {
  const groupes = personnages
    .map((p) => ({ personnage: p as PersoPouvoir | null, fiches: fiches.filter((f) => f.porteurs.includes(p.id)) }))
    .filter((g) => g.fiches.length > 0);
  const connus = new Set(personnages.map((p) => p.id));
  const sans = fiches.filter((f) => !f.porteurs.some((p) => connus.has(p)));
  if (sans.length) groupes.push({ personnage: null, fiches: sans });
  return groupes;
}
