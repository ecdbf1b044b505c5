// The profile choice tables and the campaign catalogue come from the vocabulary the server's build
// exports (vocabulaire/vocabulaire.json), so that the C++ tables stay their one source. Only the
// parts the interface reads are put into the bundle, each as its own module: "virtual:zarn-profil",
// "virtual:zarn-campagne", "virtual:zarn-lecons", "virtual:zarn-enumerations" (the keys of the
// server's enumerations, so that no list is typed again here) and "virtual:zarn-codes-erreur" (the
// error codes whose sentence never changes, which the dictionaries say in every language). The command catalogue exported beside it
// (vocabulaire/commandes.json) is "virtual:zarn-commandes", loaded with the command palette.
import { existsSync, readFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import type { Plugin } from 'vite';

// Module name and the vocabulary key it exports.
const MODULES: Record<string, string> = {
  'virtual:zarn-profil': 'profil',
  'virtual:zarn-campagne': 'campagne',
  'virtual:zarn-lecons': 'lecons',
  'virtual:zarn-enumerations': 'enumerations',
  'virtual:zarn-codes-erreur': 'codes_erreur',
};

export function chemin_vocabulaire(racine: string): string {
  if (process.env.ZARN_VOCABULAIRE) return process.env.ZARN_VOCABULAIRE;
  const binaire = process.env.ZARN_BINAIRE_DIR ?? resolve(racine, '..', 'build');
  return join(binaire, 'vocabulaire', 'vocabulaire.json');
}

const COMMANDES = 'virtual:zarn-commandes';

export function pluginVocabulaire(racine: string): Plugin {
  return {
    name: 'zarn-vocabulaire',
    resolveId(id) {
      return id in MODULES || id === COMMANDES ? '\0' + id : undefined;
    },
    load(id) {
      if (id === '\0' + COMMANDES) {
        const chemin = join(dirname(chemin_vocabulaire(racine)), 'commandes.json');
        if (!existsSync(chemin)) this.error(`catalogue introuvable : ${chemin} (construis d'abord zarn_commandes_json avec cmake)`);
        this.addWatchFile(chemin);
        return `export default ${readFileSync(chemin, 'utf8')};`;
      }
      if (!id.startsWith('\0') || !(id.slice(1) in MODULES)) return undefined;
      const cle = MODULES[id.slice(1)];
      const chemin = chemin_vocabulaire(racine);
      if (!existsSync(chemin)) {
        this.error(`vocabulaire introuvable : ${chemin} (construis d'abord zarn_vocabulaire_json avec cmake, ou donne ZARN_VOCABULAIRE)`);
      }
      this.addWatchFile(chemin);
      const partie = (JSON.parse(readFileSync(chemin, 'utf8')) as Record<string, unknown>)[cle];
      if (typeof partie !== 'object' || partie === null) this.error(`vocabulaire sans « ${cle} » : ${chemin}`);
      return `export default ${JSON.stringify(partie)};`;
    },
  };
}
