// Screens and their addresses: the fragment after "#" names the screen, so that every screen has
// an address and the browser's back and forward move between screens.

// Ids are signed 64-bit decimals; JS numbers lose digits past 2^53, so they travel as canonical
// decimal text (no "+", no leading zeros).
export type Id = string;

export const OUTILS_ATELIER = ['premisse', 'etapes', 'reseau', 'moral', 'monde', 'symboles', 'intrigue', 'scenes', 'dialogue'] as const;
export type OutilAtelier = (typeof OUTILS_ATELIER)[number];

export type Focus = 'partie' | 'arc' | 'chapitre';

export type Route =
  | { nom: 'Accueil' }
  | { nom: 'Nouvelle' }
  | { nom: 'Importer'; m?: Id }
  | { nom: 'Reglages' }
  | { nom: 'SavoirFaire' }
  | { nom: 'Manga' | 'Profil' | 'Idees' | 'IdeesRangees' | 'Seance' | 'Recap' | 'Reserve'; m: Id }
  | { nom: 'Personnages' | 'Bible' | 'Discussions' | 'Histoire' | 'Etoiles' | 'Plan' | 'Scenes'; m: Id }
  | { nom: 'Atelier' | 'Univers' | 'Carte' | 'StylesCarte' | 'Chronologie' | 'Pouvoir' | 'Vision'; m: Id }
  | { nom: 'Fiche' | 'Portrait' | 'Scene' | 'FicheLore' | 'Systeme' | 'SystemeGuide' | 'Niveau'; m: Id; id: Id }
  | { nom: 'HistoireFocus'; m: Id; focus: Focus; id: Id }
  | { nom: 'MondeCampagne'; m: Id; monde: number }
  | { nom: 'Mission'; m: Id; mission: number }
  | { nom: 'AtelierOutil'; m: Id; outil: OutilAtelier }
  | { nom: 'EtapeMonde'; m: Id; etape: number };

export type NomRoute = Route['nom'];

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

export function lire_route(fragment: string): Route {
  const p = fragment.replace(/^#+/, '').split('/').filter((x) => x !== '');
  if (p.length === 0) return { nom: 'Accueil' };
  switch (p[0]) {
    case 'nouvelle':
      return { nom: 'Nouvelle' };
    case 'importer':
      return { nom: 'Importer' };
    case 'reglages':
      return p[1] === 'agent' ? { nom: 'SavoirFaire' } : { nom: 'Reglages' };
    case 'savoir-faire':
      return { nom: 'SavoirFaire' };
    case 'm':
      break;
    default:
      return { nom: 'Accueil' };
  }
  const m = lire_i64(p[1]);
  if (m === null) return { nom: 'Accueil' };
  if (p.length === 2) return { nom: 'Manga', m };
  const [, , trois, quatre, cinq] = p;
  const id4 = lire_i64(quatre);
  switch (trois) {
    case 'profil':
      return { nom: 'Profil', m };
    case 'bible':
      return { nom: 'Bible', m };
    case 'discussions':
      return { nom: 'Discussions', m };
    case 'importer':
      return { nom: 'Importer', m };
    case 'fiche':
      return id4 === null ? { nom: 'Manga', m } : { nom: 'Fiche', m, id: id4 };
    case 'idees':
      switch (quatre) {
        case 'reserve':
          return { nom: 'Reserve', m };
        case 'rangees':
          return { nom: 'IdeesRangees', m };
        case 'rafale':
        case 'seance':
          return { nom: 'Seance', m };
        case 'recap':
          return { nom: 'Recap', m };
        default:
          return { nom: 'Idees', m };
      }
    case 'seance':
      return { nom: 'Seance', m };
    case 'recap':
      return { nom: 'Recap', m };
    case 'reserve':
      return { nom: 'Reserve', m };
    case 'cartes':
      return { nom: 'Carte', m };
    case 'personnages':
      return id4 === null ? { nom: 'Personnages', m } : { nom: 'Portrait', m, id: id4 };
    case 'histoire':
      return route_histoire(m, quatre, cinq);
    case 'atelier':
      return (OUTILS_ATELIER as readonly string[]).includes(quatre ?? '')
        ? { nom: 'AtelierOutil', m, outil: quatre as OutilAtelier }
        : { nom: 'Atelier', m };
    case 'univers':
      switch (quatre) {
        case 'carte':
          return cinq === 'styles' ? { nom: 'StylesCarte', m } : { nom: 'Carte', m };
        case 'chronologie':
          return { nom: 'Chronologie', m };
        case 'etape':
          return { nom: 'EtapeMonde', m, etape: lire_u32(cinq) ?? 1 };
        default:
          return id4 === null ? { nom: 'Univers', m } : { nom: 'FicheLore', m, id: id4 };
      }
    case 'pouvoir':
      if (quatre === 'vision') return { nom: 'Vision', m };
      if (id4 === null) return { nom: 'Pouvoir', m };
      return cinq === 'guide' ? { nom: 'SystemeGuide', m, id: id4 } : { nom: 'Systeme', m, id: id4 };
    default:
      return { nom: 'Accueil' };
  }
}

function route_histoire(m: Id, quatre: string | undefined, cinq: string | undefined): Route {
  switch (quatre) {
    case 'etoiles':
      return { nom: 'Etoiles', m };
    case 'plan':
      return { nom: 'Plan', m };
    case 'scenes':
      return { nom: 'Scenes', m };
    case 'scene': {
      const id = lire_i64(cinq);
      return id === null ? { nom: 'Scenes', m } : { nom: 'Scene', m, id };
    }
    case 'monde': {
      const n = lire_u32(cinq);
      return n !== null && n >= 1 && n <= 6 ? { nom: 'MondeCampagne', m, monde: n } : { nom: 'Histoire', m };
    }
    case 'mission': {
      const n = lire_u32(cinq);
      return n === null ? { nom: 'Histoire', m } : { nom: 'Mission', m, mission: n };
    }
    case 'partie':
    case 'arc':
    case 'chapitre': {
      const id = lire_i64(cinq);
      return id === null ? { nom: 'Histoire', m } : { nom: 'HistoireFocus', m, focus: quatre, id };
    }
    default: {
      const id = lire_i64(quatre);
      return id === null ? { nom: 'Histoire', m } : { nom: 'Niveau', m, id };
    }
  }
}

// Third piece of the fragment of each project screen.
const SUITES: Partial<Record<NomRoute, string>> = {
  Manga: '', Profil: '/profil', Idees: '/idees', IdeesRangees: '/idees/rangees', Seance: '/idees/rafale',
  Recap: '/idees/recap', Reserve: '/idees/reserve', Personnages: '/personnages', Bible: '/bible',
  Discussions: '/discussions', Histoire: '/histoire', Etoiles: '/histoire/etoiles', Plan: '/histoire/plan',
  Scenes: '/histoire/scenes', Atelier: '/atelier', Univers: '/univers', Carte: '/univers/carte',
  StylesCarte: '/univers/carte/styles', Chronologie: '/univers/chronologie', Pouvoir: '/pouvoir',
  Vision: '/pouvoir/vision',
};

export function ecrire_route(r: Route): string {
  switch (r.nom) {
    case 'Accueil':
      return '#/';
    case 'Nouvelle':
      return '#/nouvelle';
    case 'Importer':
      return r.m === undefined ? '#/importer' : `#/m/${r.m}/importer`;
    case 'Reglages':
      return '#/reglages';
    case 'SavoirFaire':
      return '#/reglages/agent';
    case 'Fiche':
      return `#/m/${r.m}/fiche/${r.id}`;
    case 'Portrait':
      return `#/m/${r.m}/personnages/${r.id}`;
    case 'Scene':
      return `#/m/${r.m}/histoire/scene/${r.id}`;
    case 'FicheLore':
      return `#/m/${r.m}/univers/${r.id}`;
    case 'Systeme':
      return `#/m/${r.m}/pouvoir/${r.id}`;
    case 'SystemeGuide':
      return `#/m/${r.m}/pouvoir/${r.id}/guide`;
    case 'Niveau':
      return `#/m/${r.m}/histoire/${r.id}`;
    case 'HistoireFocus':
      return `#/m/${r.m}/histoire/${r.focus}/${r.id}`;
    case 'MondeCampagne':
      return `#/m/${r.m}/histoire/monde/${r.monde}`;
    case 'Mission':
      return `#/m/${r.m}/histoire/mission/${r.mission}`;
    case 'AtelierOutil':
      return `#/m/${r.m}/atelier/${r.outil}`;
    case 'EtapeMonde':
      return `#/m/${r.m}/univers/etape/${r.etape}`;
    default:
      return `#/m/${r.m}${SUITES[r.nom]}`;
  }
}

export function meme_route(a: Route, b: Route): boolean {
  return ecrire_route(a) === ecrire_route(b);
}

// The project a screen belongs to, if any.
export function projet_de(r: Route): Id | undefined {
  return 'm' in r ? r.m : undefined;
}

export const SECTIONS_REGLAGES = ['compte', 'apparence', 'langue', 'sons', 'dictee', 'ia', 'clavier', 'maj', 'confidentialite', 'apropos'] as const;
export type SectionReglages = (typeof SECTIONS_REGLAGES)[number];

// Read by the settings screen alone; "#/sons" is an older address of the sounds section.
export function lire_section(fragment: string): SectionReglages | null {
  const p = fragment.replace(/^#+/, '').split('/').filter((x) => x !== '');
  if (p.length === 1 && p[0] === 'sons') return 'sons';
  if (p[0] !== 'reglages') return null;
  return (SECTIONS_REGLAGES as readonly string[]).includes(p[1] ?? '') ? (p[1] as SectionReglages) : null;
}
