// The layouts of the system diagrams, computed from the power state alone: where the branches sit
// on the wheel and which ones share users, how the balance leans, the users' tiers over the story
// and the cells of the interaction matrix. Drawing is left to the components.
import type { Branche, Interaction, NatureInteraction, PersoPouvoir, Regle, Systeme, Technique, Utilisateur } from '../api/pouvoir';
import type { Id } from '../routes';

export interface NoeudRoue {
  branche: Branche;
  techniques: number;
  x: number;
  y: number;
}

export interface AffiniteRoue {
  a: Id;
  b: Id;
  poids: number; // how many users hold techniques of both
}

// Branches evenly around a circle of radius r centred on (0, 0), the first at the top, clockwise.
export function disposer_roue(branches: Branche[], techniques: Technique[], utilisateurs: Utilisateur[], r: number) {
  const par_branche = new Map<Id, number>();
  for (const t of techniques) if (t.branche_id !== null) par_branche.set(t.branche_id, (par_branche.get(t.branche_id) ?? 0) + 1);
  const noeuds: NoeudRoue[] = branches.map((b, i) => {
    const angle = -Math.PI / 2 + (2 * Math.PI * i) / Math.max(1, branches.length);
    return { branche: b, techniques: par_branche.get(b.id) ?? 0, x: arrondi(r * Math.cos(angle)), y: arrondi(r * Math.sin(angle)) };
  });
  // Two branches are close when one user reaches both (their own branch or a technique's).
  const branche_de = new Map(techniques.map((t) => [t.id, t.branche_id]));
  const connues = new Set(branches.map((b) => b.id));
  const poids = new Map<string, AffiniteRoue>();
  for (const u of utilisateurs) {
    const tenues = new Set<Id>();
    if (u.branche_id !== null) tenues.add(u.branche_id);
    for (const t of u.techniques) {
      const b = branche_de.get(t);
      if (b) tenues.add(b);
    }
    const liste = [...tenues].filter((b) => connues.has(b)).sort();
    for (let i = 0; i < liste.length; i++)
      for (let j = i + 1; j < liste.length; j++) {
        const cle = `${liste[i]}|${liste[j]}`;
        const a = poids.get(cle) ?? { a: liste[i], b: liste[j], poids: 0 };
        a.poids++;
        poids.set(cle, a);
      }
  }
  return { noeuds, affinites: [...poids.values()] };
}

const arrondi = (x: number) => Math.round(x * 10) / 10;

// Lines of a text that hold anything.
export const lignes = (t: string) => t.split('\n').filter((l) => l.trim() !== '').length;

export type Verdict = 'equilibre' | 'penche' | 'gratuit';

export interface Pesee {
  pouvoir: number; // what the power allows: its effect lines and its techniques
  prix: number; // its price lines and the techniques that cost something
  limites: number; // its limit lines, the techniques with a limit and the prohibitions
  verdict: Verdict;
}

// A power that allows something and costs nothing is free; one that allows more than all its
// prices and limits together leans.
export function peser(s: Systeme, techniques: Technique[], regles: Regle[]): Pesee {
  const siennes = techniques.filter((t) => t.systeme_id === s.id);
  const pouvoir = lignes(s.effet) + siennes.length;
  const prix = lignes(s.cout) + siennes.filter((t) => t.cout.trim() !== '').length;
  const limites =
    lignes(s.limites) +
    siennes.filter((t) => t.limite.trim() !== '').length +
    regles.filter((r) => r.systeme_id === s.id && r.sorte === 'interdit').length;
  const verdict: Verdict = pouvoir > 0 && prix === 0 ? 'gratuit' : pouvoir > prix + limites ? 'penche' : 'equilibre';
  return { pouvoir, prix, limites, verdict };
}

export interface LignePuissance {
  utilisateur: Utilisateur;
  nom: string;
  debut: number;
  haut: number;
  sans_raison: boolean; // a rise with no written reason
}

// Each user's tier at the start and at the highest, in the order of the users.
export function puissance(utilisateurs: Utilisateur[], personnages: PersoPouvoir[]): LignePuissance[] {
  const noms = new Map(personnages.map((p) => [p.id, p.nom]));
  return utilisateurs.map((u) => {
    let precedent = u.palier;
    let haut = u.palier;
    let sans_raison = false;
    for (const m of u.montees) {
      if (m.palier > precedent && m.raison.trim() === '') sans_raison = true;
      precedent = m.palier;
      haut = Math.max(haut, m.palier);
    }
    return { utilisateur: u, nom: noms.get(u.fiche_id) ?? '?', debut: u.palier, haut, sans_raison };
  });
}

export interface CaseMatrice {
  de: Id;
  vers: Id;
  nature: NatureInteraction | null; // null on the diagonal
  note: string;
  version: string | null; // the pair's row as read; null when it has none
}

// One row per system, one cell per other system; a pair without a row is "aucune".
export function matrice(systemes: Systeme[], interactions: Interaction[]): CaseMatrice[][] {
  const par_paire = new Map(interactions.map((i) => [`${i.de}|${i.vers}`, i]));
  return systemes.map((de) =>
    systemes.map((vers) => {
      if (de.id === vers.id) return { de: de.id, vers: vers.id, nature: null, note: '', version: null };
      const i = par_paire.get(`${de.id}|${vers.id}`);
      return { de: de.id, vers: vers.id, nature: i?.nature ?? 'aucune', note: i?.note ?? '', version: i?.version ?? null };
    }),
  );
}

export const SIGNES_INTERACTION: Record<NatureInteraction, string> = {
  contre: '⚔',
  amplifie: '▲',
  incompatible: '✕',
  combine: '＋',
  nourrit: '➜',
  aucune: '·',
};
