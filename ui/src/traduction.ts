// Translation lookup: the current language, then French, then the key itself.
// Each language's dictionary comes in two modules: the groups the first screen reads (the main
// group, the agent corner's and the profile words; French's come with the application) and the rest, loaded after the
// first screen or before any other screen is drawn (`charger_langue`). Every other language is
// loaded on demand (the current one before the first screen, another when the author chooses it);
// its groups are JSON texts parsed once each, when a text is first looked for in them.
import { createSignal } from 'solid-js';
import { langue_courante, type LangueInterface } from './langue';
import { textes_francais } from './profil/choix';
import francais from 'virtual:zarn-langue/fr';

export interface GroupeTexte {
  nom: string; // "" for the main group, else the feature folder
  texte: string;
}

// The first screen's groups, or the others.
export type Partie = 'premiers' | 'suite';

type Chargeur = (l: LangueInterface, partie: Partie) => Promise<GroupeTexte[]>;
type Module = () => Promise<{ default: GroupeTexte[] }>;

// French is always needed (every language falls back to it): its first groups come with the application.
const MODULES: Record<LangueInterface, Record<Partie, Module>> = {
  fr: { premiers: () => Promise.resolve({ default: francais }), suite: () => import('virtual:zarn-langue/fr/suite') },
  en: { premiers: () => import('virtual:zarn-langue/en'), suite: () => import('virtual:zarn-langue/en/suite') },
  es: { premiers: () => import('virtual:zarn-langue/es'), suite: () => import('virtual:zarn-langue/es/suite') },
  pt: { premiers: () => import('virtual:zarn-langue/pt'), suite: () => import('virtual:zarn-langue/pt/suite') },
  de: { premiers: () => import('virtual:zarn-langue/de'), suite: () => import('virtual:zarn-langue/de/suite') },
  it: { premiers: () => import('virtual:zarn-langue/it'), suite: () => import('virtual:zarn-langue/it/suite') },
};

// The groups of one part of a language. The French profile choices (home's cards show their words)
// are the vocabulary tables' own words; other languages have files.
export async function groupes_partie(l: LangueInterface, partie: Partie): Promise<GroupeTexte[]> {
  const groupes = (await MODULES[l][partie]()).default;
  return l === 'fr' && partie === 'premiers' ? [...groupes, { nom: 'profil', texte: JSON.stringify(textes_francais()) }] : groupes;
}

// Every group of a language.
export async function groupes_langue(l: LangueInterface): Promise<GroupeTexte[]> {
  const [premiers, suite] = await Promise.all([groupes_partie(l, 'premiers'), groupes_partie(l, 'suite')]);
  return [...premiers, ...suite];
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
      this.console_.error(`${dossier}/${this.langue}.json illisible : ${e instanceof Error ? e.message : String(e)}`);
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

  // Groups that came later, read after the others when a text is not found in those.
  ajouter(groupes: GroupeTexte[]): void {
    this.reste.push(...groupes);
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
  private entieres = new Set<LangueInterface>();
  private en_cours = new Map<string, Promise<void>>();
  constructor(
    private chargeur: Chargeur,
    private console_: Pick<Console, 'error'> = console,
    // Told each time a language's remaining groups were added.
    private completee: () => void = () => {},
  ) {}

  // Loads a language's first groups once, or with `partie` "suite" all of them; a failed load may
  // be tried again.
  charger(l: LangueInterface, partie: Partie = 'premiers'): Promise<void> {
    if (partie === 'premiers' ? this.prets.has(l) : this.entieres.has(l)) return Promise.resolve();
    const cle = `${l}/${partie}`;
    let p = this.en_cours.get(cle);
    if (!p) {
      p = (
        partie === 'premiers'
          ? this.chargeur(l, 'premiers').then((g) => void this.prets.set(l, construire_dictionnaire(g, l, this.console_)))
          : Promise.all([this.charger(l), this.chargeur(l, 'suite')]).then(([, g]) => {
              this.prets.get(l)?.ajouter(g);
              this.entieres.add(l);
              this.completee();
            })
      ).finally(() => this.en_cours.delete(cle));
      this.en_cours.set(cle, p);
    }
    return p;
  }

  entiere(l: LangueInterface): boolean {
    return this.entieres.has(l);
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

// Counts the languages completed: a text not found before is looked for again once they grow.
const [completes, poser_completes] = createSignal(0);
const traducteur = new Traducteur(groupes_partie, console, () => poser_completes((n) => n + 1));

// What the first screen needs before its first text: the first groups of the language and of
// French, its fallback.
export function charger_premiers_textes(l: LangueInterface): Promise<void> {
  return Promise.all([traducteur.charger(l), traducteur.charger('fr')]).then(() => undefined);
}

// Every text of a language and of French: before any screen but the first one, and before a
// change of language.
export function charger_langue(l: LangueInterface): Promise<void> {
  return Promise.all([traducteur.charger(l, 'suite'), traducteur.charger('fr', 'suite')]).then(() => undefined);
}

// True once every text of the language (and of French) is there; a reactive reading.
export function langue_entiere(l: LangueInterface): boolean {
  completes();
  return traducteur.entiere(l) && traducteur.entiere('fr');
}

export function traduire(cle: string, valeurs?: Record<string, string | number>, l: LangueInterface = langue_courante()): string {
  return remplir(traduire_si(cle, l) ?? cle, valeurs);
}

// A text not found is looked for again, where it was read in a reactive scope, once more groups came.
export function traduire_si(cle: string, l: LangueInterface = langue_courante()): string | undefined {
  const v = traducteur.traduire_si(cle, l);
  if (v === undefined) completes();
  return v;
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
