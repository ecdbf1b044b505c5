// The program's version as the C++ code states it (VERSION_ZARN), for the "About" section: one
// source, read at build time.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';

export function version_zarn(racine_depot: string): string {
  const chemin = join(racine_depot, 'noyau', 'fichier_zarn', 'format.hpp');
  const m = /VERSION_ZARN\s*=\s*"(\d+\.\d+\.\d+)"/.exec(readFileSync(chemin, 'utf8'));
  if (!m) throw new Error(`VERSION_ZARN introuvable dans ${chemin}`);
  return m[1];
}
