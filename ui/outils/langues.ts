// One module per interface language, "virtual:zarn-langue/<langue>", loaded on demand: the texts
// of every dictionary group of that language (src/langues/<langue>.json, then each feature's
// src/langues/<groupe>/<langue>.json in name order), kept as JSON texts and parsed at run time so
// that one unreadable group does not take the others down.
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

export function pluginLangues(racine: string): Plugin {
  const dossier = join(racine, 'src', 'langues');
  return {
    name: 'zarn-langues',
    resolveId(id) {
      return id.startsWith(PREFIXE) ? '\0' + id : undefined;
    },
    load(id) {
      if (!id.startsWith('\0' + PREFIXE)) return undefined;
      const langue = id.slice(PREFIXE.length + 1);
      if (!LANGUES_DICTIONNAIRES.includes(langue)) this.error(`langue inconnue : ${langue}`);
      const groupes: GroupeTexte[] = fichiers_langue(dossier, langue).map((f) => {
        this.addWatchFile(f.chemin);
        return { nom: f.nom, texte: readFileSync(f.chemin, 'utf8') };
      });
      return `export default ${JSON.stringify(groupes)};`;
    },
  };
}
