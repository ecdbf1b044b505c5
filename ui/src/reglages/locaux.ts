// Local settings kept in localStorage under "zarn-" keys. Every value is text; a missing or
// unreadable value gives the default, and each key has its own tolerant parse.

export type Theme = 'sombre' | 'clair';
export type Palette = 'ambre' | 'corail' | 'jade' | 'ciel';
export type Taille = 'normale' | 'grande' | 'tres-grande';
export type SourceMusique = 'aucune' | 'zarn' | 'lien' | 'spotify';
export type Rythme = 'doux' | 'fort' | 'coupe';

export interface Reglages {
  palette: Palette;
  theme: Theme;
  son: boolean;
  calme: boolean;
  taille: Taille;
  volume: number;
  sons_choix: number[];
  agent_direct: boolean;
  musique_source: SourceMusique;
  musique_lien: string;
  musique_piste: number;
  musique_volume: number;
  rythme: Rythme;
}

// Storage keys, for the reader and the writer alike.
export const CLES = {
  palette: 'zarn-palette',
  theme: 'zarn-theme',
  son: 'zarn-son',
  calme: 'zarn-calme',
  taille: 'zarn-taille',
  volume: 'zarn-volume',
  sons_choix: 'zarn-sons-choix',
  agent_direct: 'zarn-agent-direct',
  musique_source: 'zarn-musique-source',
  musique_lien: 'zarn-musique-lien',
  musique_piste: 'zarn-musique-piste',
  musique_volume: 'zarn-musique-volume',
  rythme: 'zarn-rythme',
} as const satisfies Record<keyof Reglages, string>;

// Number of choices of each sound gesture, in the order of the gesture table.
export const CHOIX_PAR_GESTE = [3, 3, 3, 3, 3, 3, 3, 2, 3];

export type Stockage = Pick<Storage, 'getItem'>;

// The page's local storage, or null where it is blocked.
export function stockage_local(): Storage | null {
  try {
    return globalThis.localStorage ?? null;
  } catch {
    return null;
  }
}

export function lire_cle(stockage: Stockage | null | undefined, cle: string): string | null {
  try {
    return stockage ? stockage.getItem(cle) : null;
  } catch {
    return null;
  }
}

export function ecrire_cle(stockage: Pick<Storage, 'setItem' | 'removeItem'> | null | undefined, cle: string, valeur: string | null): void {
  try {
    if (!stockage) return;
    if (valeur === null) stockage.removeItem(cle);
    else stockage.setItem(cle, valeur);
  } catch {
    // Storage full or blocked: the setting lives for this page only.
  }
}

function parmi<T extends string>(v: string | null, valeurs: readonly T[], defaut: T): T {
  return v !== null && (valeurs as readonly string[]).includes(v) ? (v as T) : defaut;
}

// An unsigned decimal; a leading "+" is accepted. Anything else gives null.
export function entier_non_signe(v: string | null): number | null {
  if (v === null || !/^\+?[0-9]+$/.test(v)) return null;
  const n = Number(v.replace(/^\+/, ''));
  return Number.isSafeInteger(n) ? n : Number.MAX_SAFE_INTEGER;
}

export function lire_volume(v: string | null, defaut: number): number {
  const n = entier_non_signe(v);
  return n === null ? defaut : Math.min(n, 100);
}

export function lire_sons_choix(v: string | null): number[] {
  const champs = v === null ? [] : v.split(',');
  return CHOIX_PAR_GESTE.map((nombre, i) => {
    const n = entier_non_signe(champs[i] ?? null);
    return n !== null && n < nombre ? n : 0;
  });
}

export function lire_source_musique(source: string | null, ancienne: string | null): SourceMusique {
  if (source === 'aucune' || source === 'zarn' || source === 'lien' || source === 'spotify') return source;
  return ancienne === 'oui' ? 'zarn' : 'aucune';
}

export function lire_reglages(stockage: Stockage | null | undefined): Reglages {
  const l = (cle: string) => lire_cle(stockage, cle);
  const piste = entier_non_signe(l(CLES.musique_piste));
  return {
    palette: parmi(l(CLES.palette), ['ambre', 'corail', 'jade', 'ciel'] as const, 'ambre'),
    theme: l(CLES.theme) === 'clair' ? 'clair' : 'sombre',
    son: l(CLES.son) !== 'non',
    calme: l(CLES.calme) === 'oui',
    taille: parmi(l(CLES.taille), ['normale', 'grande', 'tres-grande'] as const, 'normale'),
    volume: lire_volume(l(CLES.volume), 80),
    sons_choix: lire_sons_choix(l(CLES.sons_choix)),
    agent_direct: l(CLES.agent_direct) === 'oui',
    musique_source: lire_source_musique(l(CLES.musique_source), l('zarn-musique')),
    musique_lien: l(CLES.musique_lien) ?? '',
    musique_piste: piste === null ? 0 : Math.min(piste, 4),
    musique_volume: lire_volume(l(CLES.musique_volume), 50),
    rythme: parmi(l(CLES.rythme), ['doux', 'fort', 'coupe'] as const, 'doux'),
  };
}

// Text form of each setting as written back to storage.
export function texte_reglage<K extends keyof Reglages>(cle: K, valeur: Reglages[K]): string {
  if (typeof valeur === 'boolean') return valeur ? 'oui' : 'non';
  if (Array.isArray(valeur)) return valeur.join(',');
  return String(valeur);
}

// Settings read where they are used (their screens and the plain scripts read them too).
export const AUTRES_CLES = {
  langue: 'zarn-langue',
  barre_ouverte: 'zarn-barre-ouverte',
  dernier_manga: 'zarn-dernier-manga',
  nouvelle_brouillon: 'zarn-nouvelle-brouillon',
  import_revue: 'zarn-import-revue',
  atlas_premiers_pas: 'zarn-atlas-premiers-pas',
  atlas_voir: 'zarn-atlas-voir',
  atlas_poser: 'zarn-atlas-poser',
  atlas_outil: 'zarn-atlas-outil',
  atlas_etape: 'zarn-atlas-etape',
  maj_auto: 'zarn-maj-auto',
  maj_canal_visible: 'zarn-maj-canal-visible',
  maj_ignoree: 'zarn-maj-ignoree',
  dictee_moteur: 'zarn-dictee-moteur',
  dictee_arret: 'zarn-dictee-arret',
  dictee_silence: 'zarn-dictee-silence',
  dictee_max: 'zarn-dictee-max',
  dictee_libre: 'zarn-dictee-libre',
  voix: 'zarn-voix',
} as const;

export interface AutresReglages {
  barre_ouverte: boolean;
  dernier_manga: number | null;
  maj_auto: boolean;
  maj_canal_visible: boolean;
  maj_ignoree: string | null;
  dictee_moteur: 'integre' | 'voxtral';
  dictee_arret: boolean;
  dictee_silence: number;
  dictee_max: number;
  dictee_libre: boolean;
  voix: boolean;
}

export function lire_autres_reglages(stockage: Stockage | null | undefined): AutresReglages {
  const l = (cle: string) => lire_cle(stockage, cle);
  const A = AUTRES_CLES;
  return {
    barre_ouverte: l(A.barre_ouverte) === '1',
    dernier_manga: entier_non_signe(l(A.dernier_manga)),
    maj_auto: l(A.maj_auto) !== 'non',
    maj_canal_visible: l(A.maj_canal_visible) === 'oui',
    maj_ignoree: l(A.maj_ignoree),
    dictee_moteur: l(A.dictee_moteur) === 'voxtral' ? 'voxtral' : 'integre',
    dictee_arret: l(A.dictee_arret) !== '0',
    dictee_silence: entier_non_signe(l(A.dictee_silence)) ?? 4,
    dictee_max: entier_non_signe(l(A.dictee_max)) ?? 5,
    dictee_libre: l(A.dictee_libre) === '1',
    voix: l(A.voix) === '1',
  };
}
