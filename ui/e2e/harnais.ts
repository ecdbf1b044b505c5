// Browser tests against the real zarn: each test gets its own zarn, started headless on a free
// port with a fresh data folder, and its own fresh browser context in Debian's Chromium. A test
// that cannot start either fails with the reason; nothing is skipped.
import { spawn, type ChildProcess } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { createInterface } from 'node:readline';
import { fileURLToPath } from 'node:url';
import { chromium, type Browser, type BrowserContext, type Page } from 'playwright-core';
import { test as base, expect } from 'vitest';
import { CHROMIUM, DRAPEAUX, jeton_de_l_adresse, requetes_avec_jeton } from '../outils/chromium.mjs';
import { NOMS_DE_CHAMP, SECRETS, TYPES_GARDES } from '../scripts/brouillons';
import { marques_en_double, mots_casses, sous_le_coin } from './mesures';

const ici = dirname(fileURLToPath(import.meta.url));
export const RACINE = resolve(ici, '..', '..');
const BUILD = process.env.ZARN_BINAIRE_DIR ?? join(RACINE, 'build');
// Screenshots and other artefacts of the browser tests.
export const ARTEFACTS = join(BUILD, 'artefacts', 'ui');

// garde l'espace ordinaire : des scripts attendent cette ligne telle quelle.
const BANNIERE = 'Ouvre Zarn dans le navigateur : ';
// A guard against a start that never says it serves, generous for a loaded machine: a start that
// fails ends sooner, with its reason.
const ATTENTE_BANNIERE_MS = Number(process.env.ZARN_E2E_ATTENTE ?? 60000);
// Provider keys never reach a test.
const CLES_FOURNISSEURS = [
  'ZARN_FOURNISSEUR',
  'ZARN_FOURNISSEUR_CLE',
  'MISTRAL_API_KEY',
  'OPENAI_API_KEY',
  'GEMINI_API_KEY',
  'GOOGLE_API_KEY',
  'MOONSHOT_API_KEY',
  'KIMI_API_KEY',
  'ANTHROPIC_API_KEY',
  'OPENROUTER_API_KEY',
];

export interface Serveur {
  adresse: string; // start address, with its session parameter
  base: string; // scheme, host and port
  jeton: string; // the session token, as the start address gives it
  donnees: string; // its data folder, removed when it stops
  arreter: () => Promise<void>;
  // The program's last lines and, once it has ended, how: for the report of a failed test.
  etat: () => string;
}

function binaire(): string {
  return process.env.ZARN_BINAIRE ?? join(BUILD, 'app', 'zarn');
}

// Extra environment for zarn (fake service addresses, for example); `programme` names a test build
// of zarn under the build folder (as "app/zarn_essai_maj") to run instead.
export async function demarrer_zarn(env_en_plus: Record<string, string> = {}, programme?: string): Promise<Serveur> {
  const chemin = programme ? join(BUILD, programme) : binaire();
  if (!existsSync(chemin)) throw new Error(`binaire introuvable : ${chemin} (construis d'abord la cible zarn avec cmake)`);
  const donnees = mkdtempSync(join(tmpdir(), 'zarn-e2e-'));
  const env: NodeJS.ProcessEnv = { ...process.env };
  for (const k of CLES_FOURNISSEURS) delete env[k];
  Object.assign(env, {
    ZARN_SANS_FENETRE: '1',
    ZARN_PORT: '0',
    ZARN_DONNEES: donnees,
    ZARN_COFFRE: 'memoire',
    ZARN_OUVREUR: 'journal',
    ...env_en_plus,
  });
  const proc: ChildProcess = spawn(chemin, [], { env, stdio: ['ignore', 'pipe', 'pipe'] });
  const sortie: string[] = [];
  proc.stderr?.on('data', (d) => sortie.push(String(d)));

  const arreter = async () => {
    if (proc.exitCode === null && proc.signalCode === null) {
      const fini = new Promise((r) => proc.once('exit', r));
      proc.kill('SIGTERM');
      // A zarn that ignores SIGTERM must not hold the suite.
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
    throw new Error(
      `zarn n'a pas affiché « ${BANNIERE.trim()} » en ${ATTENTE_BANNIERE_MS} ms` +
        (code !== null ? ` (sorti avec le code ${code})` : '') +
        (fin ? ` ; dernières lignes :\n${fin}` : ''),
    );
  }
  const etat = () => {
    const fin =
      proc.exitCode !== null || proc.signalCode !== null ? `zarn terminé (${proc.exitCode ?? proc.signalCode})` : 'zarn en marche';
    return [fin, ...sortie.join('\n').trim().split('\n').slice(-20)].join('\n');
  };
  return { adresse, base: new URL(adresse).origin, jeton: jeton_de_l_adresse(adresse), donnees, arreter, etat };
}

export async function lancer_chromium(): Promise<Browser> {
  if (!existsSync(CHROMIUM)) throw new Error(`Chromium introuvable : ${CHROMIUM} (apt-get install chromium)`);
  return chromium.launch({ executablePath: CHROMIUM, headless: true, args: DRAPEAUX });
}

export const GRAND = { width: 1280, height: 820 };
export const TELEPHONE = { width: 390, height: 844 };
// The narrowest phone the interface is measured on.
export const ETROIT = { width: 360, height: 740 };

// A fresh context, French first so that the page's language is known, holding the session;
// `densite`: device pixels for one CSS pixel (2 for a double-density screen).
export async function ouvrir_contexte(
  navigateur: Browser,
  s: Serveur,
  locale = 'fr-FR',
  densite = 1,
): Promise<{ contexte: BrowserContext; page: Page }> {
  const contexte = await navigateur.newContext({ locale, viewport: GRAND, acceptDownloads: true, deviceScaleFactor: densite });
  requetes_avec_jeton(contexte.request, s.jeton);
  const page = await contexte.newPage();
  await page.goto(s.adresse);
  await page.locator('header.bandeau').waitFor();
  return { contexte, page };
}

// The page started afresh at a fragment with the given local settings (null removes one).
export async function ouvrir(page: Page, s: Serveur, fragment: string, reglages: Record<string, string | null> = {}) {
  await page.goto(s.base + '/' + fragment);
  await page.evaluate((r) => {
    for (const [k, v] of Object.entries(r)) {
      if (v === null) localStorage.removeItem(k);
      else localStorage.setItem(k, v);
    }
  }, reglages);
  await page.reload();
  await page.locator('header.bandeau').waitFor();
}

// The fields of the page whose draft would be kept under a key that changes at every visit, or
// under the key of another field shown with it (the script forgets the draft of an empty field
// left, which would then be the other's): the drafts script names a field by its data-brouillon,
// else its id, name or label, else its place among the page's fields; an id the framework numbers
// afresh at each mount ("cl-<n>") or that place names nothing stable. Fields the script never
// keeps (read-only, secret, marked data-sans-brouillon, other input types) are left out.
export function brouillons_sans_cle(page: Page): Promise<string[]> {
  return page.evaluate(
    ([secrets, types, noms]) => {
      const sans: string[] = [];
      const vues = new Set<string>();
      for (const f of document.querySelectorAll<HTMLInputElement | HTMLTextAreaElement>('textarea, input')) {
        if (f.readOnly || f.closest('[data-sans-brouillon]')) continue;
        const auto = (f.getAttribute('autocomplete') ?? '').toLowerCase().split(/\s+/);
        if (auto.some((t) => secrets.includes(t))) continue;
        if (f instanceof HTMLInputElement && !types.includes(f.type)) continue;
        const cle = noms.map((a) => f.getAttribute(a)).find((v) => v);
        if (!cle || /(^|[^a-z0-9])cl-\d+/.test(cle) || vues.has(cle)) sans.push(f.outerHTML.slice(0, 160));
        if (cle) vues.add(cle);
      }
      return sans;
    },
    [SECRETS, TYPES_GARDES, NOMS_DE_CHAMP] as const,
  );
}

// No control of the screen or of the open corner panel stays under the corner's buttons, the
// music pill or the open panel once brought into view (see `sous_le_coin`), at the page's size.
export async function rien_sous_le_coin(page: Page, nom: string): Promise<void> {
  const { width, height } = page.viewportSize() ?? GRAND;
  // The size may have just been set: the band that what floats covers follows it a frame later.
  await expect
    .poll(async () => [...(await sous_le_coin(page, 'main')), ...(await sous_le_coin(page, '#coin-panneau'))], {
      message: `${nom} à ${width}x${height} : contrôles couverts`,
    })
    .toEqual([]);
}

// Keeps a screenshot of the page as it is, at the desktop and the phone sizes, under
// build/artefacts/ui/<file>/<nom>-<size>.png; the page is left at the desktop size. Every field
// that keeps a draft must have a stable name for it; no word breaks inside itself on the
// narrowest phone, no control stays under the corner on either phone, and the project bar never
// shows one mark twice.
export async function capturer(page: Page, fichier: string, nom: string): Promise<void> {
  expect(await brouillons_sans_cle(page), `${nom} : champs sans nom de brouillon stable et propre`).toEqual([]);
  expect(await marques_en_double(page), `${nom} : marques de la barre en double`).toEqual([]);
  const dossier = join(ARTEFACTS, fichier);
  mkdirSync(dossier, { recursive: true });
  for (const taille of [GRAND, TELEPHONE]) {
    await page.setViewportSize(taille);
    // The page must not scroll sideways at any size.
    const debord = await page.evaluate(() => document.documentElement.scrollWidth - document.documentElement.clientWidth);
    expect(debord, `${nom} à ${taille.width} px déborde de ${debord} px`).toBeLessThanOrEqual(0);
    await page.screenshot({ path: join(dossier, `${nom}-${taille.width}x${taille.height}.png`), fullPage: true, animations: 'disabled' });
  }
  await rien_sous_le_coin(page, nom);
  await page.setViewportSize(ETROIT);
  expect(await mots_casses(page, 'body'), `${nom} à ${ETROIT.width} px : mots coupés en deux`).toEqual([]);
  await rien_sous_le_coin(page, nom);
  await page.setViewportSize(GRAND);
}

// A drop of the source onto the target as the browser sends it: the drag events of one gesture,
// with one payload.
export async function deposer(page: Page, source: string, cible: string): Promise<void> {
  await page.evaluate(
    ([de, vers]) => {
      const donnees = new DataTransfer();
      const evenement = (type: string) => new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: donnees });
      const s = document.querySelector(de);
      const c = document.querySelector(vers);
      if (!s || !c) throw new Error(`introuvable : ${s ? vers : de}`);
      s.dispatchEvent(evenement('dragstart'));
      for (const type of ['dragenter', 'dragover', 'drop']) c.dispatchEvent(evenement(type));
      s.dispatchEvent(evenement('dragend'));
    },
    [source, cible] as const,
  );
}

interface Fixtures {
  navigateur: Browser;
  zarn: Serveur;
  contexte: BrowserContext;
  page: Page;
}

// One browser per file; one zarn and one context per test.
export const test = base.extend<Fixtures>({
  navigateur: [
    // eslint-disable-next-line no-empty-pattern
    async ({}, utiliser) => {
      const n = await lancer_chromium();
      await utiliser(n);
      await n.close();
    },
    { scope: 'file' },
  ],
  zarn: async ({ onTestFailed }, utiliser) => {
    const s = await demarrer_zarn();
    onTestFailed(() => console.error(s.etat()));
    try {
      await utiliser(s);
    } finally {
      await s.arreter();
    }
  },
  contexte: async ({ navigateur, zarn }, utiliser) => {
    const { contexte } = await ouvrir_contexte(navigateur, zarn);
    try {
      await utiliser(contexte);
    } finally {
      await contexte.close();
    }
  },
  page: async ({ contexte }, utiliser) => {
    await utiliser(contexte.pages()[0]);
  },
});

// The root element's attributes that the settings drive, as the page has them now.
export const attributs_racine = (page: Page) =>
  page.evaluate(() => {
    const r = document.documentElement;
    return {
      lang: r.lang,
      theme: r.getAttribute('data-theme'),
      palette: r.getAttribute('data-palette'),
      calme: r.getAttribute('data-calme'),
      taille: r.getAttribute('data-taille'),
      teinte: getComputedStyle(r).getPropertyValue('--h').trim(),
    };
  });

export { expect };

// A program of the test kit that prints one line once it serves, then runs until stopped: its
// matching line, and how to stop it. Its standard input is a pipe, so it also ends with the test.
async function programme_kit(
  chemin: string,
  args: string[],
  prefixe: string,
  attente_ms: number,
): Promise<{ ligne: string; arreter: () => Promise<void> }> {
  if (!existsSync(chemin)) throw new Error(`programme introuvable : ${chemin} (construis d'abord les tests avec cmake)`);
  const proc = spawn(chemin, args, { stdio: ['pipe', 'pipe', 'pipe'] });
  const erreurs: string[] = [];
  proc.stderr?.on('data', (d) => erreurs.push(String(d)));
  const arreter = async () => {
    if (proc.exitCode !== null || proc.signalCode !== null) return;
    const fini = new Promise((r) => proc.once('exit', r));
    proc.kill('SIGTERM');
    const t = setTimeout(() => proc.kill('SIGKILL'), 10000);
    await fini;
    clearTimeout(t);
  };
  const ligne = await new Promise<string | null>((ok) => {
    const t = setTimeout(() => ok(null), attente_ms);
    createInterface({ input: proc.stdout! }).on('line', (l) => {
      if (!l.startsWith(prefixe)) return;
      clearTimeout(t);
      ok(l.slice(prefixe.length));
    });
    proc.once('exit', () => {
      clearTimeout(t);
      ok(null);
    });
  });
  if (ligne === null) {
    await arreter();
    throw new Error(`${chemin} n'a pas affiché « ${prefixe} » en ${attente_ms} ms ; ${erreurs.join('').trim().slice(-500)}`);
  }
  return { ligne, arreter };
}

// The fake music accounts service and Web API (build/kit_test/faux_musique), and the environment
// that points zarn at them.
export async function demarrer_faux_musique(): Promise<{
  comptes: string;
  api: string;
  env: Record<string, string>;
  arreter: () => Promise<void>;
}> {
  const p = await programme_kit(join(BUILD, 'kit_test', 'faux_musique'), [], 'faux_musique ', 10000);
  const { comptes, api } = JSON.parse(p.ligne) as { comptes: string; api: string };
  return {
    comptes,
    api,
    env: { ZARN_SPOTIFY_CLIENT_ID: 'zarnEssai0123456789', ZARN_SPOTIFY_COMPTES_ADRESSE: comptes, ZARN_SPOTIFY_API_ADRESSE: api },
    arreter: p.arreter,
  };
}

// A private PulseAudio daemon (kit_test/son_prive.sh) with a null sink whose monitor zarn hears:
// the environment that gives it to zarn, and `jouer` to play a WAV file into it with paplay.
export async function demarrer_son_prive(): Promise<{
  env: Record<string, string>;
  jouer: (wav: string) => Promise<number | null>;
  dossier: string;
  arreter: () => Promise<void>;
}> {
  const dossier = mkdtempSync(join(tmpdir(), 'zarn-son-'));
  const p = await programme_kit(join(RACINE, 'kit_test', 'son_prive.sh'), [dossier], 'PULSE_SERVER=', 30000);
  const serveur = p.ligne;
  const jouer = (wav: string) =>
    new Promise<number | null>((ok) => {
      const lecteur = spawn('/usr/bin/paplay', [`--server=${serveur}`, wav], { stdio: 'ignore' });
      lecteur.once('exit', (code) => ok(code));
    });
  return {
    env: { PULSE_SERVER: serveur, PULSE_RUNTIME_PATH: join(dossier, 'runtime') },
    jouer,
    dossier,
    arreter: async () => {
      await p.arreter();
      rmSync(dossier, { recursive: true, force: true });
    },
  };
}

// The fake cloud service (build/kit_test/zarn_faux_nuage): its address, its controls under
// /_faux/ and its state.
export async function demarrer_faux_nuage(): Promise<{
  adresse: string;
  controle: (chemin: string, corps?: unknown) => Promise<{ acces: string; renouvellement: string; paquets: number }>;
  arreter: () => Promise<void>;
}> {
  const p = await programme_kit(join(BUILD, 'kit_test', 'zarn_faux_nuage'), [], 'faux nuage : ', 10000);
  const adresse = p.ligne.trim();
  const controle = async (chemin: string, corps: unknown = {}) => {
    const r = await fetch(adresse + chemin, { method: 'POST', body: JSON.stringify(corps) });
    if (!r.ok) throw new Error(`faux nuage ${chemin} : ${r.status} ${await r.text()}`);
    return (await r.json()) as { acces: string; renouvellement: string; paquets: number };
  };
  return { adresse, controle, arreter: p.arreter };
}

// The fake Google (build/kit_test/zarn_faux_google): one address for the accounts, token and
// Drive hosts, its controls under /_faux/, and the environment that points zarn at it.
export async function demarrer_faux_google(): Promise<{
  adresse: string;
  env: Record<string, string>;
  controle: (chemin: string, corps?: unknown) => Promise<unknown>;
  arreter: () => Promise<void>;
}> {
  const p = await programme_kit(join(BUILD, 'kit_test', 'zarn_faux_google'), [], 'faux google : ', 10000);
  const adresse = p.ligne.trim();
  const controle = async (chemin: string, corps: unknown = {}) => {
    const r = await fetch(adresse + chemin, {
      method: chemin === '/_faux/etat' ? 'GET' : 'POST',
      body: chemin === '/_faux/etat' ? undefined : JSON.stringify(corps),
    });
    if (!r.ok) throw new Error(`faux google ${chemin} : ${r.status} ${await r.text()}`);
    return r.json() as Promise<unknown>;
  };
  return {
    adresse,
    env: {
      ZARN_GOOGLE_CLIENT_ID: 'client-essai',
      ZARN_GOOGLE_COMPTES_ADRESSE: adresse,
      ZARN_GOOGLE_JETON_ADRESSE: adresse,
      ZARN_GOOGLE_API_ADRESSE: adresse,
    },
    controle,
    arreter: p.arreter,
  };
}
