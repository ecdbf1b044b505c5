// Translation lookup: the current language, then French, then the key itself.
// French comes with the application; every other language's dictionary is its own module, loaded
// on demand (the current one before the first screen, another when the author chooses it); its groups are JSON texts
// parsed once each, when a text is first looked for in them (see Dictionnaire).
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

// A language's texts, read a group at a time: a group is parsed the first time a key is not in
// the groups already read (a key lives in one group only, so the order of the groups never decides
// a text). The first screen's texts are in the main group: the page does not wait for the parsing
// of every other screen's texts. A group that does not parse is reported once and skipped.
export class Dictionnaire {
  private lus: Array<Record<string, unknown>> = [];
  private reste: GroupeTexte[];
  constructor(
    groupes: GroupeTexte[],
    private langue: LangueInterface,
    private console_: Pick<Console, 'error'> = console,
  ) {
    this.reste = [...groupes];
  }

  // Reads the next group; false when every group was read.
  private lire_suivant(): boolean {
    const g = this.reste.shift();
    if (!g) return false;
    try {
      const objet = JSON.parse(g.texte) as unknown;
      if (typeof objet !== 'object' || objet === null || Array.isArray(objet)) throw new Error('objet attendu');
      this.lus.push(objet as Record<string, unknown>);
    } catch (e) {
      const dossier = g.nom ? `langues/${g.nom}` : 'langues';
      this.console_.error(`${dossier}/${this.langue}.json illisible : ${e instanceof Error ? e.message : String(e)}`);
    }
    return true;
  }

  private dans(o: Record<string, unknown>, cle: string): string | undefined {
    const v = Object.hasOwn(o, cle) ? o[cle] : undefined;
    return typeof v === 'string' ? v : undefined;
  }

  get(cle: string): string | undefined {
    for (const o of this.lus) {
      const v = this.dans(o, cle);
      if (v !== undefined) return v;
    }
    while (this.lire_suivant()) {
      const o = this.lus.at(-1);
      const v = o && this.dans(o, cle);
      if (v !== undefined) return v;
    }
    return undefined;
  }

  // Every text (reads every group).
  *entrees(): Generator<[string, string]> {
    while (this.lire_suivant());
    for (const o of this.lus) for (const [cle, v] of Object.entries(o)) if (typeof v === 'string') yield [cle, v];
  }
}

export function construire_dictionnaire(
  groupes: GroupeTexte[],
  langue: LangueInterface,
  console_: Pick<Console, 'error'> = console,
): Dictionnaire {
  return new Dictionnaire(groupes, langue, console_);
}

const VIDE = new Dictionnaire([], 'fr');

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
  for (const [cle] of traducteur.dictionnaire('fr').entrees()) if (cle.startsWith(prefixe + '.')) r[cle] = traducteur.traduire(cle, l);
  for (const [cle, v] of traducteur.dictionnaire(l).entrees()) if (cle.startsWith(prefixe + '.')) r[cle] = v;
  return r;
}
