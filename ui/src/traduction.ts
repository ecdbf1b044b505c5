// Translation lookup: the current language, then French, then the key itself.
// Dictionaries are JSON texts built into the bundle, parsed on first use, one object per group
// and language; later groups overwrite earlier ones.
import { langue_courante, type LangueInterface } from './langue';

export interface Groupe {
  nom: string; // "" for the main group
  textes: Partial<Record<LangueInterface, string>>;
}

const principal = import.meta.glob('./langues/*.json', { query: '?raw', import: 'default', eager: true }) as Record<string, string>;

export function groupe_depuis(nom: string, fichiers: Record<string, string>): Groupe {
  const textes: Partial<Record<LangueInterface, string>> = {};
  for (const [chemin, texte] of Object.entries(fichiers)) {
    const l = /([a-z]{2})\.json$/.exec(chemin)?.[1] as LangueInterface | undefined;
    if (l) textes[l] = texte;
  }
  return { nom, textes };
}

// Merge order of the groups. Feature groups live in langues/<groupe>/<langue>.json and are
// registered here as they arrive.
export const GROUPES: Groupe[] = [groupe_depuis('', principal)];

export type Dictionnaire = Map<string, string>;

export function construire_dictionnaire(groupes: Groupe[], langue: LangueInterface, console_: Pick<Console, 'error'> = console): Dictionnaire {
  const d: Dictionnaire = new Map();
  for (const g of groupes) {
    const texte = g.textes[langue];
    if (texte === undefined) continue;
    const dossier = g.nom ? `langues/${g.nom}` : 'langues';
    try {
      const objet = JSON.parse(texte) as unknown;
      if (typeof objet !== 'object' || objet === null || Array.isArray(objet)) throw new Error('objet attendu');
      for (const [cle, valeur] of Object.entries(objet)) if (typeof valeur === 'string') d.set(cle, valeur);
    } catch (e) {
      console_.error(`${dossier}/${langue}.json illisible : ${e instanceof Error ? e.message : String(e)}`);
    }
  }
  return d;
}

export class Traducteur {
  private cache = new Map<LangueInterface, Dictionnaire>();
  constructor(private groupes: Groupe[], private console_: Pick<Console, 'error'> = console) {}

  dictionnaire(l: LangueInterface): Dictionnaire {
    let d = this.cache.get(l);
    if (!d) {
      d = construire_dictionnaire(this.groupes, l, this.console_);
      this.cache.set(l, d);
    }
    return d;
  }

  traduire_si(cle: string, l: LangueInterface): string | undefined {
    return this.dictionnaire(l).get(cle) ?? this.dictionnaire('fr').get(cle);
  }

  traduire(cle: string, l: LangueInterface): string {
    return this.traduire_si(cle, l) ?? cle;
  }
}

const traducteur = new Traducteur(GROUPES);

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
  for (const cle of traducteur.dictionnaire('fr').keys())
    if (cle.startsWith(prefixe + '.')) r[cle] = traducteur.traduire(cle, l);
  for (const [cle, v] of traducteur.dictionnaire(l)) if (cle.startsWith(prefixe + '.')) r[cle] = v;
  return r;
}
