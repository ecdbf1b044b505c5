// Dictation against the real zarn, with Chromium's fake microphone playing a recording made here:
// cloud dictation into a scene's text through the fake transcription service, the built-in
// engine's live words (the test program with a scripted engine), and the sentences of a missing
// key, a blocked microphone and no engine; the key goes to the vault, never to local storage.
import { spawn, type ChildProcess } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { createInterface } from 'node:readline';
import { chromium, type Browser, type Page } from 'playwright-core';
import { afterAll, beforeAll, describe, it } from 'vitest';
import { CHROMIUM, DRAPEAUX } from '../outils/chromium.mjs';
import { capturer, demarrer_zarn, expect, ouvrir, ouvrir_contexte, RACINE, type Serveur } from './harnais';
import { axe } from './mesures';
import { api, creer_projet } from './projet';

const BUILD = process.env.ZARN_BINAIRE_DIR ?? join(RACINE, 'build');
const CLE = 'cle-mistral-e2e-0123456789';

// Two seconds of something close to speech: syllables of a voiced sound (a fundamental and its
// harmonics) four times a second, with short gaps, so that noise suppression keeps it.
function enregistrement(chemin: string): void {
  const f = 48000;
  const n = 2 * f;
  const w = Buffer.alloc(44 + 2 * n);
  w.write('RIFF', 0);
  w.writeUInt32LE(36 + 2 * n, 4);
  w.write('WAVEfmt ', 8);
  w.writeUInt32LE(16, 16);
  w.writeUInt16LE(1, 20);
  w.writeUInt16LE(1, 22);
  w.writeUInt32LE(f, 24);
  w.writeUInt32LE(2 * f, 28);
  w.writeUInt16LE(2, 32);
  w.writeUInt16LE(16, 34);
  w.write('data', 36);
  w.writeUInt32LE(2 * n, 40);
  for (let i = 0; i < n; i++) {
    const t = i / f;
    const syllabe = (t * 4) % 1;
    const enveloppe = syllabe < 0.7 ? Math.sin((Math.PI * syllabe) / 0.7) : 0;
    const f0 = 140 + 40 * Math.sin(2 * Math.PI * 0.7 * t);
    let s = 0;
    for (let h = 1; h <= 6; h++) s += Math.sin(2 * Math.PI * f0 * h * t) / h;
    w.writeInt16LE(Math.round(Math.max(-1, Math.min(1, 0.45 * enveloppe * s)) * 32767), 44 + 2 * i);
  }
  writeFileSync(chemin, w);
}

interface Transcription {
  langue: string;
  type: string;
  octets: number;
  autorisee: boolean;
  frequence?: number;
  canaux?: number;
  bits?: number;
}

// The fake transcription service of the test kit, as a process of its own.
async function faux_transcription() {
  const programme = join(BUILD, 'kit_test', 'faux_transcription');
  const proc: ChildProcess = spawn(programme, [], { stdio: ['pipe', 'pipe', 'inherit'] });
  const adresse = await new Promise<string>((ok, ko) => {
    const lignes = createInterface({ input: proc.stdout! });
    lignes.once('line', (l) => {
      const m = /^faux_transcription (.*)$/.exec(l);
      if (m) ok((JSON.parse(m[1]) as { adresse: string }).adresse);
      else ko(new Error(`faux_transcription : ${l}`));
    });
    proc.once('error', ko);
    proc.once('exit', (c) => ko(new Error(`faux_transcription est sorti (${c}) : construis la cible faux_transcription`)));
  });
  const controle = async (chemin: string, corps: unknown) => {
    const r = await fetch(adresse + chemin, { method: 'POST', body: JSON.stringify(corps) });
    expect(r.status, chemin).toBe(204);
  };
  return {
    adresse,
    texte: (texte: string) => controle('/_faux/texte', { texte }),
    transcriptions: async () => (await (await fetch(adresse + '/_faux/transcriptions')).json()) as Transcription[],
    arreter: () => {
      proc.stdin?.end();
      proc.kill('SIGTERM');
    },
  };
}

// zarn, or the test program whose built-in engine follows a script. zarn gets an empty model
// folder: on a machine with the offline English model it would otherwise have a built-in engine.
const SANS_MODELES = mkdtempSync(join(tmpdir(), 'zarn-sans-modeles-'));
afterAll(() => rmSync(SANS_MODELES, { recursive: true, force: true }));
async function zarn(env: Record<string, string>, programme?: string): Promise<Serveur> {
  const avant = process.env.ZARN_BINAIRE;
  if (programme) process.env.ZARN_BINAIRE = join(BUILD, 'app', programme);
  try {
    return await demarrer_zarn(programme ? env : { ZARN_DICTEE_MODELES: SANS_MODELES, ...env });
  } finally {
    if (avant === undefined) delete process.env.ZARN_BINAIRE;
    else process.env.ZARN_BINAIRE = avant;
  }
}

let navigateur: Browser;
let dossier: string;

beforeAll(async () => {
  dossier = mkdtempSync(join(tmpdir(), 'zarn-dictee-'));
  const son = join(dossier, 'voix.wav');
  enregistrement(son);
  navigateur = await chromium.launch({
    executablePath: CHROMIUM,
    headless: true,
    args: [
      ...DRAPEAUX,
      '--use-fake-device-for-media-stream',
      `--use-file-for-fake-audio-capture=${son}`,
      '--autoplay-policy=no-user-gesture-required',
    ],
  });
});

afterAll(async () => {
  await navigateur?.close();
  rmSync(dossier, { recursive: true, force: true });
});

// A fresh context on zarn; the microphone allowed or not.
async function page_sur(s: Serveur, micro: boolean): Promise<Page> {
  const { contexte, page } = await ouvrir_contexte(navigateur, s);
  if (micro) await contexte.grantPermissions(['microphone'], { origin: s.base });
  return page;
}

// A project with one scene, its text open.
async function scene(page: Page, s: Serveur, texte: string) {
  const m = await creer_projet(page, s, 'Le Sabre de Kiri');
  await api(page, s).post(`/mangas/${m}/scenes`, { titre: 'Le dojo interdit' });
  const [sc] = await api(page, s).get<Array<{ id: number }>>(`/mangas/${m}/scenes`);
  await ouvrir(page, s, `#/m/${m}/histoire/scene/${sc.id}`);
  const champ = page.getByRole('textbox', { name: 'Le texte de la scène' });
  await champ.click();
  await page.keyboard.type(texte);
  return { m, id: sc.id, champ };
}

const bandeau = (page: Page) => page.locator('.dictee-bandeau');
const mode = (page: Page) => page.evaluate(() => window.zarnDictee?.etape() ?? '');
// Every value of local storage, to look for a secret in it.
const stockage = (page: Page) => page.evaluate(() => Object.entries(localStorage).map(([k, v]) => `${k}=${v}`));

describe('dictation', () => {
  it('says what is missing, keeps the key in the vault, and dictates a scene through the cloud', async () => {
    const faux = await faux_transcription();
    const s = await zarn({ ZARN_DICTEE_ADRESSE: faux.adresse });
    try {
      const page = await page_sur(s, true);
      const { m, id, champ } = await scene(page, s, 'Il pleut.');

      // No engine at all: the built-in engine is preferred and absent, and there is no key.
      await page.keyboard.press('Control+m');
      await expect.poll(() => mode(page)).toBe('erreur');
      await bandeau(page).getByText('Pas de dictée intégrée sur cet appareil.').waitFor();
      await bandeau(page)
        .getByText(/Ajoute ta clé Mistral gratuite dans Réglages › Dictée\. En attendant : le clavier\./)
        .waitFor();
      await capturer(page, 'dictee', 'sans-moteur');
      expect(await axe(page)).toEqual([]);
      await bandeau(page).getByRole('button', { name: 'OK' }).click();
      await expect.poll(() => mode(page)).toBe('');

      // With the cloud engine chosen and no key.
      await page.evaluate(() => localStorage.setItem('zarn-dictee-moteur', 'voxtral'));
      await champ.click();
      await page.keyboard.press('Control+m');
      await bandeau(page).getByText("La dictée de Zarn n'a pas de clé.").waitFor();
      await bandeau(page).getByRole('button', { name: 'Ouvrir les réglages' }).click();
      await page.getByRole('heading', { name: 'Dictée et voix', level: 2 }).waitFor();
      expect(page.url()).toMatch(/#\/reglages\/dictee$/);
      await page.getByText('Pas branché : il manque une clé Mistral.').waitFor();
      await page.getByText('Pas de reconnaissance vocale sur cet appareil.').waitFor();
      expect(await page.getByRole('radio', { name: 'Mistral Voxtral' }).isChecked()).toBe(true);

      // The key: a password field, refused when it is not one, kept by the vault when it is.
      const cle = page.getByLabel('Ta clé Mistral');
      expect(await cle.getAttribute('type')).toBe('password');
      await cle.fill('court');
      await page.getByRole('button', { name: 'Enregistrer' }).click();
      await page.getByText('Ça ne ressemble pas à une clé Mistral. Recopie-la en entier.').waitFor();
      await cle.fill(CLE);
      await page.getByRole('button', { name: 'Enregistrer' }).click();
      await page.getByText('Clé enregistrée. Essaie la dictée juste en dessous.').waitFor();
      await page.getByText('Prête, avec ta clé Mistral.').waitFor();
      await capturer(page, 'dictee', 'reglages-cle');
      expect(await axe(page)).toEqual([]);
      await page.reload();
      await page.getByText('Prête, avec ta clé Mistral.').waitFor();
      expect((await stockage(page)).filter((v) => v.includes(CLE) || v.includes('cle-mistral'))).toEqual([]);

      // Dictation into the scene: recording, WAV at 16 kHz, the text at the caret, saved.
      await faux.texte('Kiri entre dans le dojo.');
      await ouvrir(page, s, `#/m/${m}/histoire/scene/${id}`);
      await champ.click();
      await page.keyboard.press('End');
      await page.keyboard.press('Control+m');
      await expect.poll(() => mode(page)).toBe('ecoute');
      await bandeau(page).getByText('Voxtral').waitFor();
      await page.locator('.dictee-bandeau.dictee-voix').waitFor();
      await capturer(page, 'dictee', 'cloud-ecoute');
      await bandeau(page).getByRole('button', { name: 'Terminer et envoyer' }).click();
      await expect.poll(() => champ.inputValue()).toBe('Il pleut. Kiri entre dans le dojo.');
      await bandeau(page).getByText('Texte ajouté').waitFor();
      expect(await page.evaluate(() => window.zarnDicteeDerniere)).toBe('ajoute');
      await capturer(page, 'dictee', 'cloud-ajoute');
      const [t] = await faux.transcriptions();
      expect(t).toMatchObject({ langue: 'fr', type: 'audio/wav', frequence: 16000, canaux: 1, bits: 16, autorisee: true });
      await page.getByText('Gardé automatiquement.').waitFor();
      await expect
        .poll(async () => (await api(page, s).get<{ texte: string }>(`/mangas/${m}/scenes/${id}`)).texte)
        .toBe('Il pleut. Kiri entre dans le dojo.');

      // Removed: the cloud engine is unplugged again.
      await ouvrir(page, s, '#/reglages/dictee');
      await page.getByRole('button', { name: 'Retirer ma clé' }).click();
      await page.getByText('Clé retirée.').waitFor();
      await page.getByText('Pas branché : il manque une clé Mistral.').waitFor();
    } finally {
      await s.arreter();
      faux.arreter();
    }
  });

  it('shows the built-in engine’s hypothesis in pencil, then its punctuated text', async () => {
    const script = {
      commencer: [{ type: 'pret' }, { type: 'partiel', texte: 'il fait froid virgule' }],
      arreter: [{ type: 'final', texte: 'il fait froid virgule je rentre point', ms: 20 }, { type: 'fin' }],
    };
    const s = await zarn({ ZARN_DICTEE_SCRIPT: JSON.stringify(script) }, 'zarn_essai_dictee');
    try {
      const page = await page_sur(s, true);
      const { m, id, champ } = await scene(page, s, 'Il pleut.');
      await page.keyboard.press('Control+m');
      await expect.poll(() => mode(page)).toBe('ecoute');
      await expect.poll(() => champ.inputValue()).toBe('Il pleut. il fait froid,');
      await expect(page.locator('.dictee-miroir .dictee-hypothese').textContent()).resolves.toBe('il fait froid,');
      expect(await champ.getAttribute('class')).toContain('dictee-crayon');
      await bandeau(page).getByText('Intégrée').waitFor();
      await capturer(page, 'dictee', 'integre-hypothese');

      await bandeau(page).getByRole('button', { name: 'Terminer et envoyer' }).click();
      await expect.poll(() => champ.inputValue()).toBe('Il pleut. Il fait froid, je rentre.');
      await bandeau(page).getByText('Texte ajouté').waitFor();
      expect(await champ.getAttribute('class')).not.toContain('dictee-crayon');
      await capturer(page, 'dictee', 'integre-ajoute');
      await expect
        .poll(async () => (await api(page, s).get<{ texte: string }>(`/mangas/${m}/scenes/${id}`)).texte)
        .toBe('Il pleut. Il fait froid, je rentre.');

      // Escape removes every word this dictation wrote.
      await champ.focus();
      await page.keyboard.press('Control+End');
      await page.keyboard.press('Control+m');
      await expect.poll(() => champ.inputValue()).toBe('Il pleut. Il fait froid, je rentre. il fait froid,');
      await page.keyboard.press('Escape');
      await expect.poll(() => champ.inputValue()).toBe('Il pleut. Il fait froid, je rentre.');
      await expect.poll(() => mode(page)).toBe('');

      // The settings say the engine is ready.
      await ouvrir(page, s, '#/reglages/dictee');
      await page.getByText('Prête sur cet appareil.').waitFor();
      await capturer(page, 'dictee', 'reglages-integre');

      // The agent panel's voice: "Sa voix" is a switch kept in local storage; holding "Maintenir
      // pour parler" dictates into the agent's field and sends it on release.
      await ouvrir(page, s, `#/m/${m}`);
      await page.getByRole('button', { name: 'Agent', exact: true }).click();
      const voix = page.getByRole('button', { name: 'Sa voix' });
      await voix.click();
      await expect.poll(() => voix.getAttribute('aria-pressed')).toBe('true');
      expect(await page.evaluate(() => localStorage.getItem('zarn-voix'))).toBe('1');
      await capturer(page, 'dictee', 'agent-voix');
      const maintenir = page.getByRole('button', { name: 'Maintenir pour parler' });
      await maintenir.hover();
      await page.mouse.down();
      await expect.poll(() => mode(page)).toBe('ecoute');
      await expect.poll(() => page.locator('#aide-champ').inputValue()).toBe('il fait froid,');
      await page.mouse.up();
      await expect.poll(() => page.evaluate(() => window.zarnDicteeDerniere)).toBe('ajoute');

      // Hands-free, the voice off: turning it on listens in the chat's field at once; once the
      // agent has answered, listening starts again there while the chat is open, and not once
      // it is closed.
      await expect.poll(() => mode(page)).toBe('');
      await voix.click();
      await expect.poll(() => voix.getAttribute('aria-pressed')).toBe('false');
      await page.locator('#aide-champ').fill('');
      const libre = page.getByRole('button', { name: 'Mains libres' });
      await libre.click();
      await expect.poll(() => libre.getAttribute('aria-pressed')).toBe('true');
      await expect.poll(() => mode(page)).toBe('ecoute');
      await expect.poll(() => page.locator('#aide-champ').inputValue()).toBe('il fait froid,');
      await page.keyboard.press('Escape');
      await expect.poll(() => mode(page)).toBe('');
      expect(await page.locator('#aide-champ').inputValue()).toBe('');
      await page.evaluate(() => window.dispatchEvent(new CustomEvent('zarn-agent-reponse', { detail: 'Bien reçu.' })));
      await expect.poll(() => mode(page)).toBe('ecoute');
      await expect.poll(() => page.locator('#aide-champ').inputValue()).toBe('il fait froid,');
      await capturer(page, 'dictee', 'agent-mains-libres');
      await page.keyboard.press('Escape');
      await expect.poll(() => mode(page)).toBe('');
      await page.getByRole('button', { name: 'Agent', exact: true }).click();
      await expect(page.locator('#aide-bulle').count()).resolves.toBe(0);
      // The reply is handled as it is dispatched: nothing is even put off for later.
      const differes = await page.evaluate(() => {
        const avant = window.setTimeout;
        let n = 0;
        window.setTimeout = ((f: TimerHandler, ms?: number, ...reste: unknown[]) => {
          n++;
          return avant(f, ms, ...reste);
        }) as typeof window.setTimeout;
        try {
          window.dispatchEvent(new CustomEvent('zarn-agent-reponse', { detail: 'Encore.' }));
        } finally {
          window.setTimeout = avant;
        }
        return n;
      });
      expect(differes).toBe(0);
      expect(await mode(page)).toBe('');
    } finally {
      await s.arreter();
    }
  });

  it('says when the microphone is blocked', async () => {
    const faux = await faux_transcription();
    const s = await zarn({ ZARN_DICTEE_ADRESSE: faux.adresse, MISTRAL_API_KEY: CLE });
    try {
      const page = await page_sur(s, false);
      await scene(page, s, 'Il pleut.');
      await page.keyboard.press('Control+m');
      await bandeau(page).getByText('Le micro est bloqué.').waitFor();
      await bandeau(page).getByText('Autorise le micro pour Zarn dans les réglages de ton appareil.').waitFor();
      expect(await page.evaluate(() => window.zarnDicteeDerniere)).toBe('micro_refuse');
      await capturer(page, 'dictee', 'micro-refuse');
      expect(await faux.transcriptions()).toEqual([]);
    } finally {
      await s.arreter();
      faux.arreter();
    }
  });
});
