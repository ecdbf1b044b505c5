// Screens and their addresses: the fragment after "#" names the screen, so that every screen has
// an address and the browser's back and forward move between screens.

// Ids are signed 64-bit decimals; JS numbers lose digits past 2^53, so they travel as canonical
// decimal text (no "+", no leading zeros).
export type Id = string;

export const OUTILS_ATELIER = ['premisse', 'etapes', 'reseau', 'moral', 'monde', 'symboles', 'intrigue', 'scenes', 'dialogue'] as const;
export type OutilAtelier = (typeof OUTILS_ATELIER)[number];

export type Focus = 'partie' | 'arc' | 'chapitre';

export const SECTIONS_REGLAGES = [
  'compte',
  'apparence',
  'langue',
  'sons',
  'dictee',
  'ia',
  'clavier',
  'maj',
  'confidentialite',
  'apropos',
] as const;
export type SectionReglages = (typeof SECTIONS_REGLAGES)[number];

export type Route =
  | { nom: 'Accueil' }
  | { nom: 'Nouvelle' }
  | { nom: 'Importer'; m?: Id; session?: number }
  | { nom: 'Reglages'; section?: SectionReglages }
  | { nom: 'SavoirFaire' }
  | { nom: 'Manga' | 'Profil' | 'Idees' | 'IdeesRangees' | 'Seance' | 'Recap' | 'Reserve'; m: Id }
  | { nom: 'Personnages' | 'Bible' | 'Discussions' | 'Histoire' | 'Etoiles' | 'Plan' | 'Scenes'; m: Id }
  | { nom: 'Atelier' | 'Univers' | 'Carte' | 'StylesCarte' | 'Chronologie' | 'Pouvoir' | 'Vision'; m: Id }
  | { nom: 'Fiche' | 'Portrait' | 'Scene' | 'FicheLore' | 'Systeme' | 'SystemeGuide' | 'Niveau'; m: Id; id: Id }
  | { nom: 'HistoireFocus'; m: Id; focus: Focus; id: Id }
  | { nom: 'MondeCampagne'; m: Id; monde: number }
  | { nom: 'Mission'; m: Id; mission: number }
  | { nom: 'AtelierOutil'; m: Id; outil: OutilAtelier }
  | { nom: 'EtapeMonde'; m: Id; etape: number }
  | { nom: 'Parcours'; m: Id; etape?: number };

export type NomRoute = Route['nom'];

// The route of one screen (several screens share one variant of the union).
type Distribue<R, N> = R extends { nom: infer K } ? (N extends K ? Omit<R, 'nom'> & { nom: N } : never) : never;
export type RouteDe<N extends NomRoute> = Distribue<Route, N>;

const I64_MAX = (1n << 63n) - 1n;
const I64_MIN = -(1n << 63n);
const U32_MAX = 0xffffffffn;

// Signed 64-bit decimal: optional sign ("+" or "-"), then digits only.
export function lire_i64(piece: string | undefined): Id | null {
  if (piece === undefined || !/^[+-]?[0-9]+$/.test(piece)) return null;
  const n = BigInt(piece);
  return n > I64_MAX || n < I64_MIN ? null : n.toString();
}

// Unsigned 32-bit decimal: optional "+", then digits only.
export function lire_u32(piece: string | undefined): number | null {
  if (piece === undefined || !/^\+?[0-9]+$/.test(piece)) return null;
  const n = BigInt(piece);
  return n > U32_MAX ? null : Number(n);
}

// Every screen's address, in one table that both reads and writes it: ":name" pieces are the
// route's parameters, the others are matched exactly. Writing fills the pattern; reading matches it
// back, so the two stay inverse by construction. A fragment may carry more pieces than its pattern
// (later pieces are ignored); the longest pattern that matches wins.
type Parametre = 'm' | 'id' | 'monde' | 'mission' | 'etape' | 'outil' | 'focus' | 'section' | 'session';

const LECTEURS: Record<Parametre, (piece: string) => string | number | null> = {
  m: (p) => lire_i64(p),
  id: (p) => lire_i64(p),
  monde: (p) => {
    const n = lire_u32(p);
    return n !== null && n >= 1 && n <= 6 ? n : null;
  },
  mission: (p) => lire_u32(p),
  etape: (p) => lire_u32(p),
  outil: (p) => ((OUTILS_ATELIER as readonly string[]).includes(p) ? p : null),
  focus: (p) => (p === 'partie' || p === 'arc' || p === 'chapitre' ? p : null),
  section: (p) => ((SECTIONS_REGLAGES as readonly string[]).includes(p) ? p : null),
  session: (p) => lire_u32(p),
};

interface Motif {
  nom: NomRoute;
  pieces: string[];
  // Only the whole fragment matches (no later pieces).
  exact?: boolean;
  // Values given when reading, for older or shorter addresses.
  defauts?: Record<string, string | number>;
}

const motif = (nom: NomRoute, chemin: string, options: Omit<Motif, 'nom' | 'pieces'> = {}): Motif => ({
  nom,
  pieces: chemin.split('/').filter((x) => x !== ''),
  ...options,
});

// The canonical address of every route, the one that is written.
const MOTIFS: Motif[] = [
  motif('Accueil', '', { exact: true }),
  motif('Nouvelle', 'nouvelle'),
  motif('Importer', 'importer'),
  motif('Importer', 'm/:m/importer'),
  motif('Importer', 'importer/:session'),
  motif('Importer', 'm/:m/importer/:session'),
  motif('Reglages', 'reglages'),
  motif('Reglages', 'reglages/:section'),
  motif('SavoirFaire', 'reglages/agent'),
  motif('Manga', 'm/:m', { exact: true }),
  motif('Profil', 'm/:m/profil'),
  motif('Idees', 'm/:m/idees'),
  motif('IdeesRangees', 'm/:m/idees/rangees'),
  motif('Seance', 'm/:m/idees/rafale'),
  motif('Recap', 'm/:m/idees/recap'),
  motif('Reserve', 'm/:m/idees/reserve'),
  motif('Fiche', 'm/:m/fiche/:id'),
  motif('Personnages', 'm/:m/personnages'),
  motif('Portrait', 'm/:m/personnages/:id'),
  motif('Bible', 'm/:m/bible'),
  motif('Discussions', 'm/:m/discussions'),
  motif('Histoire', 'm/:m/histoire'),
  motif('HistoireFocus', 'm/:m/histoire/:focus/:id'),
  motif('Etoiles', 'm/:m/histoire/etoiles'),
  motif('Plan', 'm/:m/histoire/plan'),
  motif('Niveau', 'm/:m/histoire/:id'),
  motif('Parcours', 'm/:m/histoire/parcours'),
  motif('Parcours', 'm/:m/histoire/parcours/:etape'),
  motif('MondeCampagne', 'm/:m/histoire/monde/:monde'),
  motif('Mission', 'm/:m/histoire/mission/:mission'),
  motif('Scenes', 'm/:m/histoire/scenes'),
  motif('Scene', 'm/:m/histoire/scene/:id'),
  motif('Atelier', 'm/:m/atelier'),
  motif('AtelierOutil', 'm/:m/atelier/:outil'),
  motif('Univers', 'm/:m/univers'),
  motif('FicheLore', 'm/:m/univers/:id'),
  motif('Carte', 'm/:m/univers/carte'),
  motif('StylesCarte', 'm/:m/univers/carte/styles'),
  motif('EtapeMonde', 'm/:m/univers/etape/:etape'),
  motif('Chronologie', 'm/:m/univers/chronologie'),
  motif('Pouvoir', 'm/:m/pouvoir'),
  motif('Vision', 'm/:m/pouvoir/vision'),
  motif('Systeme', 'm/:m/pouvoir/:id'),
  motif('SystemeGuide', 'm/:m/pouvoir/:id/guide'),
];

// Other addresses that read as a route but are never written.
const ALIAS: Motif[] = [
  motif('SavoirFaire', 'savoir-faire'),
  motif('Reglages', 'sons', { defauts: { section: 'sons' } }),
  motif('Seance', 'm/:m/idees/seance'),
  motif('Seance', 'm/:m/seance'),
  motif('Recap', 'm/:m/recap'),
  motif('Reserve', 'm/:m/reserve'),
  motif('Carte', 'm/:m/cartes'),
  motif('Manga', 'm/:m/fiche'),
  motif('Scenes', 'm/:m/histoire/scene'),
  motif('EtapeMonde', 'm/:m/univers/etape', { defauts: { etape: 1 } }),
];

function correspondance(mo: Motif, p: string[]): Record<string, string | number> | null {
  if (p.length < mo.pieces.length || (mo.exact && p.length !== mo.pieces.length)) return null;
  const valeurs: Record<string, string | number> = { ...mo.defauts };
  for (let i = 0; i < mo.pieces.length; i++) {
    const attendu = mo.pieces[i];
    if (attendu.startsWith(':')) {
      const v = LECTEURS[attendu.slice(1) as Parametre](p[i]);
      if (v === null) return null;
      valeurs[attendu.slice(1)] = v;
    } else if (attendu !== p[i]) return null;
  }
  return valeurs;
}

export function lire_route(fragment: string): Route {
  const p = fragment
    .replace(/^#+/, '')
    .split('/')
    .filter((x) => x !== '');
  let meilleur: Route = { nom: 'Accueil' };
  let longueur = -1;
  // Canonical patterns first: on equal length they win over an alias.
  for (const mo of [...MOTIFS, ...ALIAS]) {
    if (mo.pieces.length <= longueur) continue;
    const v = correspondance(mo, p);
    if (v === null) continue;
    meilleur = { nom: mo.nom, ...v } as Route;
    longueur = mo.pieces.length;
  }
  return meilleur;
}

const parametres = (mo: Motif) => mo.pieces.filter((x) => x.startsWith(':')).map((x) => x.slice(1));

export function ecrire_route(r: Route): string {
  const cles = Object.entries(r)
    .filter(([k, v]) => k !== 'nom' && v !== undefined)
    .map(([k]) => k);
  const mo = MOTIFS.find((x) => x.nom === r.nom && parametres(x).length === cles.length && cles.every((k) => parametres(x).includes(k)));
  if (!mo) throw new Error(`route sans adresse : ${JSON.stringify(r)}`);
  const valeurs = r as unknown as Record<string, string | number>;
  return '#/' + mo.pieces.map((x) => (x.startsWith(':') ? String(valeurs[x.slice(1)]) : x)).join('/');
}

export function meme_route(a: Route, b: Route): boolean {
  return ecrire_route(a) === ecrire_route(b);
}

// The project a screen belongs to, if any.
export function projet_de(r: Route): Id | undefined {
  return 'm' in r ? r.m : undefined;
}
