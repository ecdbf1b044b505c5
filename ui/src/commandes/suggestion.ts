// Command suggestion for the palette, run in the page on every keystroke. It scores the
// catalogue exported by the server's build (vocabulaire/commandes.json) exactly as the server
// does; the shared cases in types/tests/vecteurs_suggestion.json keep the two in step.

export interface ChampObjet {
  cle: string;
  nom_fr: string;
  nom_en: string;
  mots: string;
  texte_long: boolean;
  nombre: boolean;
}

export interface ObjetAgent {
  index: number;
  cle: string;
  nom_fr: string;
  nom_en: string;
  article_fr: string;
  champs: ChampObjet[];
  mots: string;
  exemple: string;
  parent: string | null;
  index_parent: number;
  ecran: number;
  renommable: boolean;
  dupliquable: boolean;
  deplacable: boolean;
}

export type SorteParam =
  { genre: 'texte' | 'texte_long' | 'nombre' } | { genre: 'objet'; objet: number } | { genre: 'choix'; choix: string[] };

export interface ParamCommande {
  cle: string;
  nom_fr: string;
  nom_en: string;
  sorte: SorteParam;
  requis: boolean;
}

export type VerbeCommande = 'creer' | 'renommer' | 'modifier' | 'supprimer' | 'lister' | 'chercher' | 'dupliquer' | 'deplacer';

export type ActionCommande =
  | { genre: Exclude<VerbeCommande, 'modifier'>; objet: number }
  | { genre: 'modifier'; champ: string; objet: number }
  | { genre: 'aller'; route: string }
  | { genre: 'repondre'; mission: string; question: number }
  | { genre: 'reglage'; reglage: string; valeur: string }
  | { genre: 'operation'; operation: string }
  | { genre: 'outil'; outil: string; renommes: [string, string][]; fixes: [string, string][] };

export interface CommandeAgent {
  nom: string;
  libelle_fr: string;
  libelle_en: string;
  params: ParamCommande[];
  exemple: string;
  recherche: string;
  action: ActionCommande;
  destructif: boolean;
  lecture_seule: boolean;
  ecran: number;
}

export interface VocabulaireCommandes {
  ecrans: { valeur: number; nom: string; mots: string }[];
  verbes: { valeur: number; nom: VerbeCommande; mots: string }[];
  objets: ObjetAgent[];
  mots_vides: string[];
  commandes: CommandeAgent[];
}

export interface Candidat {
  position: number;
  score: number;
  commande: CommandeAgent;
}

const ALPHABETIQUE = /^\p{Alphabetic}$/u;
const NUMERIQUE = /^\p{N}$/u;
const BLANCS = /\p{White_Space}+/u;

// Byte length in UTF-8: the length rules count bytes, as the server does.
function octets(texte: string): number {
  let n = 0;
  for (const c of texte) {
    const p = c.codePointAt(0)!;
    n += p < 0x80 ? 1 : p < 0x800 ? 2 : p < 0x10000 ? 3 : 4;
  }
  return n;
}

function replier(c: string): string {
  const p = c.codePointAt(0)!;
  if (p >= 0xe0 && p <= 0xe4) return 'a';
  if (p === 0xe7) return 'c';
  if (p >= 0xe8 && p <= 0xeb) return 'e';
  if (p >= 0xec && p <= 0xef) return 'i';
  if (p === 0xf1) return 'n';
  if ((p >= 0xf2 && p <= 0xf6) || p === 0x153) return 'o';
  if (p >= 0xf9 && p <= 0xfc) return 'u';
  if (c === '-') return c;
  if (ALPHABETIQUE.test(c) || NUMERIQUE.test(c)) return c;
  return ' ';
}

/** Lower case, common accents dropped, only letters, digits and hyphens, single spaces. */
export function normaliserCommande(texte: string): string {
  let sortie = '';
  for (const c of texte) {
    // Each character lowered alone, as the server does (no final-sigma context).
    for (const m of c.toLowerCase()) sortie += replier(m);
  }
  return sortie
    .split(' ')
    .filter((p) => p.length > 0)
    .join(' ');
}

/** The pieces of a text split at runs of Unicode white space. */
export function pieces(texte: string): string[] {
  return texte.split(BLANCS).filter((p) => p.length > 0);
}

export function motConvient(mot: string, piece: string): boolean {
  if (piece === mot) return true;
  if (octets(mot) < 4 || octets(piece) < 4) return false;
  return piece.startsWith(mot) || mot.startsWith(piece);
}

/** True when the word fits one of the white-space separated pieces of the text. */
export function contientMot(mot: string, texte: string): boolean {
  return pieces(texte).some((p) => motConvient(mot, p));
}

const ECRANS_ROUTE = new Map<string, number>([
  ['profil', 0],
  ['seance', 1],
  ['reserve', 1],
  ['idees', 1],
  ['recap', 1],
  ['histoire', 2],
  ['atelier', 3],
  ['personnages', 4],
  ['fiche', 5],
  ['univers', 5],
  ['pouvoir', 6],
  ['bible', 7],
]);

/** The screen (0 to 7) named by the fourth "/" piece of a route, or null. */
export function ecranDepuisRoute(route: string): number | null {
  const morceaux = route.replace(/^#+/, '').split('/');
  if (morceaux.length < 4) return null;
  return ECRANS_ROUTE.get(morceaux[3]) ?? null;
}

function motsSansVides(vides: Set<string>, phrase: string): string[] {
  return normaliserCommande(phrase)
    .split(' ')
    .filter((p) => octets(p) >= 2 && !vides.has(p));
}

/** The words that count in a sentence, in order, repeats kept. */
export function motsPhrase(vocabulaire: VocabulaireCommandes, phrase: string): string[] {
  return motsSansVides(indexer(vocabulaire).vides, phrase);
}

interface Index {
  vides: Set<string>;
  objets: string[][];
  verbes: Map<string, string[]>;
  ecrans: string[][];
  piecesRecherche: string[];
  presence: number[][]; // per distinct piece, the positions of the commands holding it
}

const index = new WeakMap<VocabulaireCommandes, Index>();

function indexer(vocabulaire: VocabulaireCommandes): Index {
  let idx = index.get(vocabulaire);
  if (idx) return idx;
  const rang = new Map<string, number>();
  const piecesRecherche: string[] = [];
  const presence: number[][] = [];
  vocabulaire.commandes.forEach((c, pos) => {
    for (const p of new Set(pieces(c.recherche))) {
      let r = rang.get(p);
      if (r === undefined) {
        r = piecesRecherche.length;
        rang.set(p, r);
        piecesRecherche.push(p);
        presence.push([]);
      }
      presence[r].push(pos);
    }
  });
  idx = {
    vides: new Set(vocabulaire.mots_vides),
    objets: vocabulaire.objets.map((o) => pieces(o.mots)),
    verbes: new Map(vocabulaire.verbes.map((v) => [v.nom, pieces(v.mots)])),
    ecrans: vocabulaire.ecrans.map((e) => pieces(e.mots)),
    piecesRecherche,
    presence,
  };
  index.set(vocabulaire, idx);
  return idx;
}

/** The object kind named by the words: an exact synonym first, else the first kind that fits. */
export function objetDePhrase(vocabulaire: VocabulaireCommandes, mots: string[]): number | null {
  const idx = indexer(vocabulaire);
  for (const mot of mots) {
    const exact = idx.objets.findIndex((liste) => liste.includes(mot));
    if (exact >= 0) return exact;
    const proche = idx.objets.findIndex((liste) => liste.some((p) => motConvient(mot, p)));
    if (proche >= 0) return proche;
  }
  return null;
}

function verbeEtObjet(action: ActionCommande): { verbe: VerbeCommande; objet: number } | null {
  switch (action.genre) {
    case 'creer':
    case 'renommer':
    case 'modifier':
    case 'supprimer':
    case 'lister':
    case 'chercher':
    case 'dupliquer':
    case 'deplacer':
      return { verbe: action.genre, objet: action.objet };
    default:
      return null;
  }
}

/** Every candidate, best first; equal scores keep catalogue order. */
export function classerCommandes(vocabulaire: VocabulaireCommandes, phrase: string, route: string): Candidat[] {
  const idx = indexer(vocabulaire);
  const mots = motsSansVides(idx.vides, phrase);
  const objet = objetDePhrase(vocabulaire, mots);
  const ecranRoute = ecranDepuisRoute(route);
  const unMotConvient = (liste: string[]) => mots.some((m) => liste.some((p) => motConvient(m, p)));
  const objetConvient = idx.objets.map(unMotConvient);
  const verbeConvient = new Map([...idx.verbes].map(([nom, liste]) => [nom, unMotConvient(liste)]));
  const ecranConvient = idx.ecrans.map(unMotConvient);

  // How many words fit each command's search text.
  const compte = new Array<number>(vocabulaire.commandes.length).fill(0);
  const vu = new Array<number>(vocabulaire.commandes.length).fill(-1);
  mots.forEach((mot, m) => {
    idx.piecesRecherche.forEach((p, r) => {
      if (!motConvient(mot, p)) return;
      for (const pos of idx.presence[r]) {
        if (vu[pos] !== m) {
          vu[pos] = m;
          compte[pos] += 1;
        }
      }
    });
  });

  const candidats: Candidat[] = [];
  vocabulaire.commandes.forEach((commande, position) => {
    const vo = verbeEtObjet(commande.action);
    let score = 0;
    if (mots.length > 0) {
      score += 6 * compte[position];
      if (vo) {
        const o = objetConvient[vo.objet] ?? false;
        const v = verbeConvient.get(vo.verbe) ?? false;
        score += o && v ? 27 : o ? 15 : v ? 12 : 0;
      }
    }
    if (ecranRoute !== null && ecranRoute === commande.ecran) score += 4;
    if (score === 0) return;
    if (objet !== null && vo && vo.objet === objet) score += 25;
    if (ecranConvient[commande.ecran]) score += 6;
    if (score > 5) candidats.push({ position, score, commande });
  });
  return candidats.sort((a, b) => b.score - a.score || a.position - b.position);
}

/** The best commands for a sentence typed on the screen of `route`, at most `limite`. */
export function suggererCommandes(vocabulaire: VocabulaireCommandes, phrase: string, route: string, limite: number): CommandeAgent[] {
  return classerCommandes(vocabulaire, phrase, route)
    .slice(0, Math.max(0, limite))
    .map((c) => c.commande);
}
