// Translation lookup: the current language, then French, then the key itself.
// French comes with the application; every other language's dictionary is its own module, loaded
// on demand (the current one before the first screen, another when the author chooses it); its groups are JSON texts
// parsed once, one object per group, a later group overwriting an earlier one.
import { langue_courante, type LangueInterface } from './langue';
import { textes_francais } from './profil/choix';
import francais from 'virtual:zarn-langue/fr';

export interface GroupeTexte {
  nom: string; // "" for the main group, else the feature folder
  texte: string;
}

type Chargeur = (l: LangueInterface) => Promise<GroupeTexte[]>;

// French is always needed (every language falls back to it): it comes with the application.
const MODULES: Record<LangueInterface, () => Promise<{ default: GroupeTexte[] }>> = {
  fr: () => Promise.resolve({ default: francais }),
  en: () => import('virtual:zarn-langue/en'),
  es: () => import('virtual:zarn-langue/es'),
  pt: () => import('virtual:zarn-langue/pt'),
  de: () => import('virtual:zarn-langue/de'),
  it: () => import('virtual:zarn-langue/it'),
};

// The French profile choices are the vocabulary tables' own words; other languages have files.
export async function groupes_langue(l: LangueInterface): Promise<GroupeTexte[]> {
  const groupes = (await MODULES[l]()).default;
  return l === 'fr' ? [...groupes, { nom: 'profil', texte: JSON.stringify(textes_francais()) }] : groupes;
}

export type Dictionnaire = Map<string, string>;

export function construire_dictionnaire(
  groupes: GroupeTexte[],
  langue: LangueInterface,
  console_: Pick<Console, 'error'> = console,
): Dictionnaire {
  const d: Dictionnaire = new Map();
  for (const g of groupes) {
    const dossier = g.nom ? `langues/${g.nom}` : 'langues';
    try {
      const objet = JSON.parse(g.texte) as unknown;
      if (typeof objet !== 'object' || objet === null || Array.isArray(objet)) throw new Error('objet attendu');
      for (const [cle, valeur] of Object.entries(objet)) if (typeof valeur === 'string') d.set(cle, valeur);
    } catch (e) {
      console_.error(`${dossier}/${langue}.json illisible : ${e instanceof Error ? e.message : String(e)}`);
    }
  }
  return d;
}

const VIDE: Dictionnaire = new Map();

export class Traducteur {
  private prets = new Map<LangueInterface, Dictionnaire>();
  private en_cours = new Map<LangueInterface, Promise<void>>();
  constructor(
    private chargeur: Chargeur,
    private console_: Pick<Console, 'error'> = console,
  ) {}

  // Loads a language once; a failed load may be tried again.
  charger(l: LangueInterface): Promise<void> {
    if (this.prets.has(l)) return Promise.resolve();
    let p = this.en_cours.get(l);
    if (!p) {
      p = this.chargeur(l)
        .then((g) => void this.prets.set(l, construire_dictionnaire(g, l, this.console_)))
        .finally(() => this.en_cours.delete(l));
      this.en_cours.set(l, p);
    }
    return p;
  }

  // A language not loaded yet reads as empty: its texts fall back to French, then to the key.
  dictionnaire(l: LangueInterface): Dictionnaire {
    return this.prets.get(l) ?? VIDE;
  }

  traduire_si(cle: string, l: LangueInterface): string | undefined {
    return this.dictionnaire(l).get(cle) ?? this.dictionnaire('fr').get(cle);
  }

  traduire(cle: string, l: LangueInterface): string {
    return this.traduire_si(cle, l) ?? cle;
  }
}

const traducteur = new Traducteur(groupes_langue);

// What a page needs before its first text: the language and French, its fallback.
export function charger_langue(l: LangueInterface): Promise<void> {
  return Promise.all([traducteur.charger(l), traducteur.charger('fr')]).then(() => undefined);
}

export function traduire(cle: string, valeurs?: Record<string, string | number>, l: LangueInterface = langue_courante()): string {
  return remplir(traducteur.traduire(cle, l), valeurs);
}

export function traduire_si(cle: string, l: LangueInterface = langue_courante()): string | undefined {
  return traducteur.traduire_si(cle, l);
}

// Plural keys end in "zero", "un" or "plusieurs".
export function traduire_nombre(prefixe: string, n: number, valeurs: Record<string, string | number> = {}, l?: LangueInterface): string {
  const forme = n === 0 ? 'zero' : n === 1 ? 'un' : 'plusieurs';
  return traduire(`${prefixe}.${forme}`, { n, ...valeurs }, l);
}

// Plain text substitution of "{nom}" placeholders after the lookup.
export function remplir(texte: string, valeurs?: Record<string, string | number>): string {
  if (!valeurs) return texte;
  return texte.replace(/\{([a-z_]+)\}/g, (tout, nom: string) => (nom in valeurs ? String(valeurs[nom]) : tout));
}

// Every key of a prefix in the given language, for the plain scripts' bridges.
export function textes_prefixe(prefixe: string, l: LangueInterface = langue_courante()): Record<string, string> {
  const r: Record<string, string> = {};
  for (const cle of traducteur.dictionnaire('fr').keys()) if (cle.startsWith(prefixe + '.')) r[cle] = traducteur.traduire(cle, l);
  for (const [cle, v] of traducteur.dictionnaire(l)) if (cle.startsWith(prefixe + '.')) r[cle] = v;
  return r;
}
