// Two modules per interface language, loaded on demand: "virtual:zarn-langue/<langue>" holds the
// groups the first screen reads (GROUPES_PREMIERS: the main group, src/langues/<langue>.json, …),
// "virtual:zarn-langue/<langue>/suite" every other feature's src/langues/<groupe>/<langue>.json, in
// name order. The texts are kept as JSON and parsed at run time so that one unreadable group does
// not take the others down.
import { existsSync, readdirSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import type { Plugin } from 'vite';

export const LANGUES_DICTIONNAIRES = ['fr', 'en', 'es', 'pt', 'de', 'it'];
const PREFIXE = 'virtual:zarn-langue/';

export interface GroupeTexte {
  nom: string; // "" for the main group, else the feature folder
  texte: string;
}

// Feature folders, in name order.
export function groupes_fonctions(dossier: string): string[] {
  return readdirSync(dossier)
    .filter((n) => statSync(join(dossier, n)).isDirectory())
    .sort();
}

export function fichiers_langue(dossier: string, langue: string): Array<{ nom: string; chemin: string }> {
  const r = [{ nom: '', chemin: join(dossier, `${langue}.json`) }];
  for (const g of groupes_fonctions(dossier)) r.push({ nom: g, chemin: join(dossier, g, `${langue}.json`) });
  return r.filter((f) => existsSync(f.chemin));
}

// The groups of the first screen: its shell and home texts, the agent corner drawn beside them and
// the profile words of the projects' cards.
export const GROUPES_PREMIERS = ['', 'agent', 'profil'];

export function pluginLangues(racine: string): Plugin {
  const dossier = join(racine, 'src', 'langues');
  return {
    name: 'zarn-langues',
    resolveId(id) {
      return id.startsWith(PREFIXE) ? '\0' + id : undefined;
    },
    load(id) {
      if (!id.startsWith('\0' + PREFIXE)) return undefined;
      const [langue, partie, ...reste] = id.slice(PREFIXE.length + 1).split('/');
      if (!LANGUES_DICTIONNAIRES.includes(langue)) this.error(`langue inconnue : ${langue}`);
      if (reste.length > 0 || (partie !== undefined && partie !== 'suite')) this.error(`partie inconnue : ${id}`);
      const premiers = partie === undefined;
      const fichiers = fichiers_langue(dossier, langue).filter((f) => GROUPES_PREMIERS.includes(f.nom) === premiers);
      const groupes: GroupeTexte[] = fichiers.map((f) => {
        this.addWatchFile(f.chemin);
        return { nom: f.nom, texte: readFileSync(f.chemin, 'utf8') };
      });
      return `export default ${JSON.stringify(groupes)};`;
    },
  };
}
