// The profile choice tables come from the vocabulary the server's build exports
// (vocabulaire/vocabulaire.json), so that the C++ tables stay their one source. Only the profile
// part is put into the bundle, as the module "virtual:zarn-profil".
import { existsSync, readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import type { Plugin } from 'vite';

const MODULE = 'virtual:zarn-profil';

export function chemin_vocabulaire(racine: string): string {
  if (process.env.ZARN_VOCABULAIRE) return process.env.ZARN_VOCABULAIRE;
  const binaire = process.env.ZARN_BINAIRE_DIR ?? resolve(racine, '..', 'build');
  return join(binaire, 'vocabulaire', 'vocabulaire.json');
}

export function pluginVocabulaire(racine: string): Plugin {
  return {
    name: 'zarn-vocabulaire',
    resolveId(id) {
      return id === MODULE ? '\0' + MODULE : undefined;
    },
    load(id) {
      if (id !== '\0' + MODULE) return undefined;
      const chemin = chemin_vocabulaire(racine);
      if (!existsSync(chemin)) {
        this.error(`vocabulaire introuvable : ${chemin} (construis d'abord zarn_vocabulaire_json avec cmake, ou donne ZARN_VOCABULAIRE)`);
      }
      this.addWatchFile(chemin);
      const profil = (JSON.parse(readFileSync(chemin, 'utf8')) as { profil?: unknown }).profil;
      if (typeof profil !== 'object' || profil === null) this.error(`vocabulaire sans « profil » : ${chemin}`);
      return `export default ${JSON.stringify(profil)};`;
    },
  };
}
