// Starts the real zarn headless on a free port with a fresh data folder, reads its address from
// the banner, and drives Debian's Chromium against it.
import { spawn, type ChildProcess } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';
import { chromium, type BrowserContext, type Page } from 'playwright-core';

const ici = dirname(fileURLToPath(import.meta.url));
export const RACINE = resolve(ici, '..', '..');
// Screenshots and other artefacts of the browser tests.
export const ARTEFACTS = join(process.env.ZARN_BINAIRE_DIR ?? join(RACINE, 'build'), 'ui-e2e');

const BANNIERE = 'Ouvre Zarn dans le navigateur : ';
const ATTENTE_BANNIERE_MS = Number(process.env.ZARN_E2E_ATTENTE ?? 8000);
const CHROMIUM = process.env.ZARN_CHROMIUM ?? '/usr/bin/chromium';
const DRAPEAUX = [
  '--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--no-first-run',
];
// Provider keys never reach a test.
const CLES_FOURNISSEURS = [
  'ZARN_FOURNISSEUR', 'ZARN_FOURNISSEUR_CLE', 'MISTRAL_API_KEY', 'OPENAI_API_KEY', 'GEMINI_API_KEY',
  'GOOGLE_API_KEY', 'MOONSHOT_API_KEY', 'KIMI_API_KEY', 'ANTHROPIC_API_KEY', 'OPENROUTER_API_KEY',
];

export interface Serveur {
  adresse: string; // start address, with its session parameter
  base: string; // scheme, host and port
  arreter: () => Promise<void>;
}

export type Demarrage = { serveur: Serveur } | { raison: string };

function binaire(): string {
  return process.env.ZARN_BINAIRE ?? join(process.env.ZARN_BINAIRE_DIR ?? join(RACINE, 'build'), 'app', 'zarn');
}

export async function demarrer_zarn(): Promise<Demarrage> {
  const chemin = binaire();
  if (!existsSync(chemin)) return { raison: `binaire introuvable : ${chemin} (construis d'abord avec cmake)` };
  const donnees = mkdtempSync(join(tmpdir(), 'zarn-e2e-'));
  const env: NodeJS.ProcessEnv = { ...process.env };
  for (const k of CLES_FOURNISSEURS) delete env[k];
  Object.assign(env, {
    ZARN_SANS_FENETRE: '1',
    ZARN_PORT: '0',
    ZARN_DONNEES: donnees,
    ZARN_COFFRE: 'memoire',
    ZARN_OUVREUR: 'journal',
  });
  const proc: ChildProcess = spawn(chemin, [], { env, stdio: ['ignore', 'pipe', 'pipe'] });
  const sortie: string[] = [];
  proc.stderr?.on('data', (d) => sortie.push(String(d)));

  const arreter = async () => {
    if (proc.exitCode === null && proc.signalCode === null) {
      const fini = new Promise((r) => proc.once('exit', r));
      proc.kill('SIGTERM');
      const t = setTimeout(() => proc.kill('SIGKILL'), 5000);
      await fini;
      clearTimeout(t);
    }
    rmSync(donnees, { recursive: true, force: true });
  };

  const adresse = await new Promise<string | null>((ok) => {
    const lignes = createInterface({ input: proc.stdout! });
    const t = setTimeout(() => ok(null), ATTENTE_BANNIERE_MS);
    lignes.on('line', (l) => {
      sortie.push(l);
      const i = l.indexOf(BANNIERE);
      if (i >= 0) {
        clearTimeout(t);
        ok(l.slice(i + BANNIERE.length).trim());
      }
    });
    proc.once('exit', () => {
      clearTimeout(t);
      ok(null);
    });
  });
  if (!adresse) {
    const code = proc.exitCode;
    await arreter();
    const fin = sortie.join('\n').trim().split('\n').slice(-5).join('\n');
    return {
      raison:
        `zarn n'a pas affiché « ${BANNIERE.trim()} » en ${ATTENTE_BANNIERE_MS} ms` +
        (code !== null ? ` (sorti avec le code ${code})` : '') + (fin ? ` ; dernières lignes :\n${fin}` : ''),
    };
  }
  return { serveur: { adresse, base: new URL(adresse).origin, arreter } };
}

export interface Navigateur {
  contexte: BrowserContext;
  page: Page;
  fermer: () => Promise<void>;
}

// A fresh profile each time, French first so that the page's language is known.
export async function ouvrir_navigateur(locale = 'fr-FR'): Promise<Navigateur> {
  const profil = mkdtempSync(join(tmpdir(), 'zarn-chromium-'));
  const contexte = await chromium.launchPersistentContext(profil, {
    executablePath: CHROMIUM,
    headless: true,
    args: DRAPEAUX,
    locale,
    viewport: { width: 1100, height: 720 },
  });
  const page = contexte.pages()[0] ?? (await contexte.newPage());
  return {
    contexte,
    page,
    fermer: async () => {
      await contexte.close();
      rmSync(profil, { recursive: true, force: true });
    },
  };
}
