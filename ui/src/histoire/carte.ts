// What the story screens read out of the map the server sends: the story order, labels and the
// moves the timeline sends. Pure functions over `Monde`, so that each screen draws from the
// server's reply and keeps no outline of its own.
import type { Arc, Chapitre, Deplacement, EtatChapitre, EtatDuChapitre, Monde, Partie, Place } from '../api/histoire';
import type { LangueInterface } from '../langue';
import type { Id } from '../routes';
import { traduire, traduire_nombre } from '../traduction';

// Running number, state and idea count of each chapter, by id.
export function etats_chapitres(m: Monde): Map<Id, EtatDuChapitre> {
  return new Map(m.chapitres.map((c) => [c.chapitre_id, c]));
}

export const cle_etat = (e: EtatChapitre) => `monde.etat.${e}`;

export const libelle_chapitre = (numero: number, titre: string, l?: LangueInterface) =>
  traduire('monde.chapitre_n', { n: numero, titre }, l);

// The label of a place in the story, as the placement widget and the idea cards show it.
export function libelle_place(m: Monde, p: Place, l?: LangueInterface): string {
  if (p.niveau === 'partie') {
    const x = m.parties.find((y) => y.id === p.id);
    if (x) return traduire('place.partie', { titre: x.titre }, l);
  } else if (p.niveau === 'arc') {
    const x = m.arcs.find((y) => y.id === p.id);
    if (x) return traduire('place.arc', { titre: x.titre }, l);
  } else {
    const x = m.chapitres.find((y) => y.chapitre_id === p.id);
    const ch = x && chapitre_par_id(m, p.id);
    if (x && ch) return libelle_chapitre(x.numero, ch.titre, l);
  }
  return traduire('place.retire', undefined, l);
}

export function chapitre_par_id(m: Monde, id: Id): Chapitre | undefined {
  for (const a of m.arcs) for (const c of a.chapitres) if (c.id === id) return c;
  return undefined;
}

// The pawn's sentence for the summary line, empty without a pawn.
function ou(m: Monde, l?: LangueInterface): string {
  if (m.courant === null) return '';
  const e = m.chapitres.find((c) => c.chapitre_id === m.courant);
  const ch = chapitre_par_id(m, m.courant);
  return e && ch ? traduire('monde.ou', { n: e.numero, titre: ch.titre }, l) : '';
}

// The path's summary line; an empty outline has none.
export function chapo(m: Monde, l?: LangueInterface): string {
  const valeurs = {
    parties: traduire_nombre('monde.n.parties', m.parties.length, {}, l),
    arcs: traduire_nombre('monde.n.arcs', m.arcs.length, {}, l),
    chapitres: traduire_nombre('monde.n.chapitres', m.chapitres.length, {}, l),
    ou: ou(m, l),
  };
  const cle = m.parties.length > 0 ? 'monde.chapo.avec_parties' : 'monde.chapo.sans_parties';
  return traduire(cle, valeurs, l).trim();
}

export const est_vide = (m: Monde) => m.parties.length === 0 && m.arcs.length === 0;

// The top level in story order: parts and the arcs outside any part share it by rang, an arc
// before a part at an equal rang, then the smaller id (the server's order).
export type Haut = { niveau: 'partie'; partie: Partie } | { niveau: 'arc'; arc: Arc };

export function haut(m: Monde): Haut[] {
  const x: Array<Haut & { rang: number; id: bigint; ordre: number }> = [
    ...m.arcs
      .filter((a) => a.partie_id === null)
      .map((a) => ({ niveau: 'arc' as const, arc: a, rang: a.rang, id: BigInt(a.id), ordre: 0 })),
    ...m.parties.map((p) => ({ niveau: 'partie' as const, partie: p, rang: p.rang, id: BigInt(p.id), ordre: 1 })),
  ];
  x.sort((a, b) => a.rang - b.rang || a.ordre - b.ordre || (a.id < b.id ? -1 : a.id > b.id ? 1 : 0));
  return x.map((h) => (h.niveau === 'arc' ? { niveau: 'arc', arc: h.arc } : { niveau: 'partie', partie: h.partie }));
}

const place_haut = (h: Haut): Place => (h.niveau === 'arc' ? { niveau: 'arc', id: h.arc.id } : { niveau: 'partie', id: h.partie.id });

// The arcs of a part, in story order (the map lists arcs in story order).
export const arcs_de = (m: Monde, partie_id: Id) => m.arcs.filter((a) => a.partie_id === partie_id);

// The path's groups: each part with its arcs, and each run of arcs outside the parts.
export type Groupe = { partie: Partie | null; arcs: Arc[] };

export function groupes(m: Monde): Groupe[] {
  const r: Groupe[] = [];
  for (const h of haut(m)) {
    if (h.niveau === 'partie') r.push({ partie: h.partie, arcs: arcs_de(m, h.partie.id) });
    else if (r.length > 0 && r[r.length - 1].partie === null) r[r.length - 1].arcs.push(h.arc);
    else r.push({ partie: null, arcs: [h.arc] });
  }
  return r;
}

// Where each element sits: its container (null for the top level), its siblings in order and its
// position among them, by "niveau-id". Built once per map: the timeline asks for every row.
export interface Portee {
  dans: Place | null;
  freres: Place[];
  i: number;
}
export type Portees = Map<string, Portee>;
const cle_place = (p: Place) => `${p.niveau}-${p.id}`;

export function portees(m: Monde): Portees {
  const r: Portees = new Map();
  const poser = (dans: Place | null, freres: Place[]) => freres.forEach((f, i) => r.set(cle_place(f), { dans, freres, i }));
  poser(null, haut(m).map(place_haut));
  for (const p of m.parties)
    poser(
      { niveau: 'partie', id: p.id },
      arcs_de(m, p.id).map((a) => ({ niveau: 'arc', id: a.id })),
    );
  for (const a of m.arcs)
    poser(
      { niveau: 'arc', id: a.id },
      a.chapitres.map((c) => ({ niveau: 'chapitre', id: c.id })),
    );
  return r;
}

const portee = (m: Monde, p: Place, index?: Portees) => (index ?? portees(m)).get(cle_place(p)) ?? null;

const meme = (a: Place, b: Place) => a.niveau === b.niveau && a.id === b.id;

// Where the element lands among `freres` (the target scope, the element left out) before or
// after `cible`.
function index_pres_de(freres: Place[], quoi: Place, cible: Place, apres: boolean): number {
  const sans = freres.filter((f) => !meme(f, quoi));
  const i = sans.findIndex((f) => meme(f, cible));
  return i < 0 ? sans.length : i + (apres ? 1 : 0);
}

// The move a drop of `quoi` on the row of `cible` sends, before or after it, or null when the
// drop means nothing (a part onto a chapter, an element onto itself).
export function deplacement_depuis_depot(m: Monde, quoi: Place, cible: Place, apres: boolean, index = portees(m)): Deplacement | null {
  if (meme(quoi, cible)) return null;
  if (quoi.niveau === 'chapitre') {
    if (cible.niveau === 'partie') return null;
    if (cible.niveau === 'arc') {
      const a = m.arcs.find((x) => x.id === cible.id);
      if (!a) return null;
      // Onto an arc's row: first of the arc, or last when dropped on its lower half.
      const n = a.chapitres.filter((c) => c.id !== quoi.id).length;
      return { quoi, dans: cible, index: apres ? n : 0 };
    }
    const s = portee(m, cible, index);
    return s && { quoi, dans: s.dans, index: index_pres_de(s.freres, quoi, cible, apres) };
  }
  if (quoi.niveau === 'arc') {
    if (cible.niveau === 'chapitre') {
      const s = portee(m, cible, index);
      return s?.dans ? deplacement_depuis_depot(m, quoi, s.dans, apres, index) : null;
    }
    if (cible.niveau === 'partie') {
      // Onto a part's row: into the part, first or last.
      const n = arcs_de(m, cible.id).filter((a) => a.id !== quoi.id).length;
      return { quoi, dans: cible, index: apres ? n : 0 };
    }
    const s = portee(m, cible, index);
    return s && { quoi, dans: s.dans, index: index_pres_de(s.freres, quoi, cible, apres) };
  }
  // A part moves on the top level only: next to a part or a top-level arc, or next to the part
  // that holds the arc or chapter it was dropped on.
  let c: Place | null = cible;
  while (c && c.niveau !== 'partie' && portee(m, c, index)?.dans) c = portee(m, c, index)!.dans;
  if (!c || meme(c, quoi)) return null;
  return { quoi, dans: null, index: index_pres_de(haut(m).map(place_haut), quoi, c, apres) };
}

// One step up (-1) or down (+1) in story order. A chapter at the edge of its arc goes to the end
// of the previous arc or the start of the next one; parts and arcs stay in their scope.
export function deplacement_voisin(m: Monde, quoi: Place, sens: -1 | 1, index = portees(m)): Deplacement | null {
  const s = portee(m, quoi, index);
  if (!s) return null;
  const j = s.i + sens;
  if (j >= 0 && j < s.freres.length) return { quoi, dans: s.dans, index: j };
  if (quoi.niveau !== 'chapitre') return null;
  const k = m.arcs.findIndex((a) => a.id === s.dans?.id) + sens;
  const voisin = m.arcs[k];
  if (!voisin) return null;
  return { quoi, dans: { niveau: 'arc', id: voisin.id }, index: sens < 0 ? voisin.chapitres.length : 0 };
}

// The running number a new chapter gets at the end of the arc (or of the story).
export function numero_nouveau_chapitre(m: Monde, arc_id: Id | null): number {
  if (arc_id === null) return m.chapitres.length + 1;
  let avant = 0;
  for (const a of m.arcs) {
    avant += a.chapitres.length;
    if (a.id === arc_id) return avant + 1;
  }
  return m.chapitres.length + 1;
}

// The title sent for a new chapter: the one typed, or "Chapitre {n}".
export function titre_chapitre(m: Monde, arc_id: Id | null, tape: string, l?: LangueInterface): string {
  const t = tape.trim();
  return t !== '' ? t : traduire('monde.chapitre_defaut', { n: numero_nouveau_chapitre(m, arc_id) }, l);
}

// The state of a structure step on the steps screen.
export function cle_etat_etoile(trouvee: boolean, posee: boolean): string {
  if (trouvee) return posee ? 'etoiles.ecrite_posee' : 'etoiles.ecrite';
  return posee ? 'etoiles.posee' : 'etoiles.a_faire';
}

export const cle_titre_etape = (cle: string) => `cp.m.${cle}.titre`;

// The elements of one level the placement widget offers, in story order; the idea's current
// place is marked "(ici)".
export function choix_places(
  m: Monde,
  niveau: Place['niveau'],
  actuelle: Place | null,
  l?: LangueInterface,
): Array<{ id: Id; texte: string }> {
  const ici = (id: Id, texte: string) => (actuelle?.niveau === niveau && actuelle.id === id ? traduire('place.ici', { texte }, l) : texte);
  if (niveau === 'partie')
    return haut(m).flatMap((h) =>
      h.niveau === 'partie' ? [{ id: h.partie.id, texte: ici(h.partie.id, libelle_place(m, { niveau, id: h.partie.id }, l)) }] : [],
    );
  if (niveau === 'arc') return m.arcs.map((a) => ({ id: a.id, texte: ici(a.id, traduire('place.arc', { titre: a.titre }, l)) }));
  const etats = etats_chapitres(m);
  return m.arcs.flatMap((a) =>
    a.chapitres.map((c) => ({ id: c.id, texte: ici(c.id, libelle_chapitre(etats.get(c.id)?.numero ?? 0, c.titre, l)) })),
  );
}
