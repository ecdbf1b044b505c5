// What the review does to an analysis before it is sent back: merges, the count of what is kept,
// the tabs and what each shows. Plain functions over the record, mutating it in place (the screen
// calls them inside the store's `produce`).
import type { Analyse, Entite, Sorte } from '../api/import';
import { liste_courte } from '../coquille/lieu';

// Same length in UTF-8 bytes and the same letters once ASCII letters are lower-cased: how the
// server compares names (accented letters stay distinct).
const encodeur = new TextEncoder();
const bas = (c: number) => (c >= 65 && c <= 90 ? c + 32 : c);
export function meme_nom_ascii(a: string, b: string): boolean {
  const x = encodeur.encode(a);
  const y = encodeur.encode(b);
  if (x.length !== y.length) return false;
  for (let i = 0; i < x.length; i++) if (bas(x[i]) !== bas(y[i])) return false;
  return true;
}

// `absorbe` goes into `garde`, as the server's model review merges: its names become aliases,
// its counts add up, the earliest chapter and a missing description are taken, its doubt goes,
// and every relation moves to `garde` (loops dropped, one relation per pair, counts added).
export function fusionner(a: Analyse, garde: number, absorbe: number): boolean {
  if (garde === absorbe) return false;
  const i = a.entites.findIndex((e) => e.id === absorbe);
  if (i < 0 || !a.entites.some((e) => e.id === garde)) return false;
  const [x] = a.entites.splice(i, 1);
  const g = a.entites.find((e) => e.id === garde)!;
  const alias = (nom: string) => {
    if (meme_nom_ascii(nom, g.nom) || g.alias.some((al) => meme_nom_ascii(nom, al))) return;
    g.alias.push(nom);
  };
  alias(x.nom);
  for (const al of x.alias) alias(al);
  g.occurrences += x.occurrences;
  g.repliques += x.repliques;
  if (g.premiere === null) g.premiere = x.premiere;
  else if (x.premiere !== null) g.premiere = Math.min(g.premiere, x.premiere);
  if (g.description === '') g.description = x.description;
  g.doute = null;
  const paires = new Map<string, number>();
  const gardees: Analyse['relations'] = [];
  for (const r of a.relations) {
    if (r.de === absorbe) r.de = garde;
    if (r.vers === absorbe) r.vers = garde;
    if (r.de === r.vers) continue;
    const cle = `${Math.min(r.de, r.vers)}-${Math.max(r.de, r.vers)}`;
    const deja = paires.get(cle);
    if (deja !== undefined) {
      gardees[deja].fois += r.fois;
      continue;
    }
    paires.set(cle, gardees.length);
    gardees.push(r);
  }
  a.relations = gardees;
  return true;
}

// Every finding that the creation would write: kept chapters, entities, relations, facts, events
// and images.
export function coches(a: Analyse): number {
  let n = 0;
  for (const l of [a.chapitres, a.entites, a.relations, a.faits, a.evenements, a.images]) for (const x of l) if (x.garder) n++;
  return n;
}

// The review's tabs, in their order: the entities have one tab per kind.
export type Onglet = 'chapitres' | Sorte | 'relations' | 'faits' | 'chronologie' | 'images';
export const ONGLETS: readonly Onglet[] = [
  'chapitres',
  'personnage',
  'lieu',
  'objet',
  'faction',
  'terme',
  'pouvoir',
  'relations',
  'faits',
  'chronologie',
  'images',
];
export const est_sorte = (o: Onglet): o is Sorte =>
  o === 'personnage' || o === 'lieu' || o === 'objet' || o === 'faction' || o === 'terme' || o === 'pouvoir';

// How many findings a tab holds.
export function taille_onglet(a: Analyse, o: Onglet): number {
  if (est_sorte(o)) return a.entites.reduce((n, e) => (e.sorte === o ? n + 1 : n), 0);
  if (o === 'chronologie') return a.evenements.length;
  return a[o].length;
}

// The entities another one may be merged with: any other, same kind first, then by name.
export function candidats_fusion(entites: readonly Entite[], e: Entite): Entite[] {
  return entites
    .filter((x) => x.id !== e.id)
    .sort((p, q) => Number(q.sorte === e.sorte) - Number(p.sorte === e.sorte) || p.nom.localeCompare(q.nom));
}

// The text key of a file's problem ("import.probleme.<code>"); an unknown code reads as a damaged file.
const PROBLEMES = ['format', 'vide', 'abime', 'trop_gros', 'protege', 'pdf_image'];
export function cle_probleme(probleme: string): string {
  const code = probleme.startsWith('import.probleme.') ? probleme.slice('import.probleme.'.length) : probleme;
  return `import.probleme.${PROBLEMES.includes(code) ? code : 'abime'}`;
}

// The step's text key; the server's step keys are the interface's own.
const ETAPES = ['lecture', 'decoupage', 'analyse', 'relations', 'fini', 'annule'];
export function cle_etape(etape: string): string {
  const code = etape.startsWith('import.etape.') ? etape.slice('import.etape.'.length) : etape;
  return `import.etape.${ETAPES.includes(code) ? code : 'lecture'}`;
}

// Bytes sent out of the bytes to send, over every file.
export function octets_envoyes(tailles: readonly number[], envoyes: readonly number[]): { envoyes: number; total: number } {
  let e = 0;
  let t = 0;
  for (let i = 0; i < tailles.length; i++) {
    t += tailles[i];
    e += Math.min(tailles[i], envoyes[i] ?? 0);
  }
  return { envoyes: e, total: t };
}

// A size as the author reads it, in the language's number form and its units ("import.unite.*").
export function taille_lisible(octets: number, langue: string, t: (cle: string) => string): string {
  const [n, u] = octets < 1000 ? [octets, 'o'] : octets < 1_000_000 ? [octets / 1000, 'ko'] : [octets / 1_000_000, 'mo'];
  return `${n.toLocaleString(langue, { maximumFractionDigits: 1 })}\u00a0${t(`import.unite.${u}`)}`;
}

// The screen's sentence for the agent and the help.
export function lieu_import(phase: string, fichiers: string[], a: Analyse | null): string {
  const debut = "Import d'une histoire existante";
  if (phase === 'revue' && a) {
    const n = (o: Onglet) => taille_onglet(a, o);
    return `${debut}, relecture de ce qui a été trouvé : ${n('chapitres')} chapitre(s), ${n('personnage')} personnage(s) (${liste_courte(
      a.entites.filter((e) => e.sorte === 'personnage').map((e) => e.nom),
    )}), ${n('lieu')} lieu(x), ${coches(a)} élément(s) coché(s)`;
  }
  const etapes: Record<string, string> = {
    choix: 'choix des fichiers',
    envoi: 'envoi des fichiers',
    analyse: 'analyse en cours',
    annule: 'import annulé',
    echec: "l'analyse a échoué",
    bilan: 'le projet est créé',
  };
  return `${debut}, ${etapes[phase] ?? phase} : ${fichiers.length} fichier(s) (${liste_courte(fichiers)})`;
}

// The quotation marks that open a line of dialogue, each with the one that closes it.
const OUVRANTES: Record<string, string> = { '«': '»', '„': '“', '“': '”', '‘': '’', '‚': '‘', '‹': '›', '"': '"' };
const FERMANTES = '»”’›';

// A passage of the manuscript as the review quotes it. The passages are cut at the ends of
// sentences, a line of dialogue's own "!" or "?" included: one that opens with its own quotation
// mark keeps it (and gets its closing one when the cut took it), a closing mark left at the start
// belongs to the sentence before, and any other passage goes between the interface's marks.
export function citation(texte: string, entre_guillemets: (texte: string) => string): string {
  let t = texte.trim();
  while (t !== '' && FERMANTES.includes(t[0])) t = t.slice(1).trimStart();
  const fermante = OUVRANTES[t[0]];
  if (fermante === undefined) return entre_guillemets(t);
  if (t.indexOf(fermante, 1) >= 0) return t;
  // The closing mark gets the space the opening one has, ordinary or no-break.
  return t + (/\s/.test(t[1] ?? '') ? t[1] : '') + fermante;
}
