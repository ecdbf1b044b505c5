// The rhythm effect against the real zarn: a private sound server playing clicks, and none.
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { describe } from 'vitest';
import { capturer, demarrer_son_prive, demarrer_zarn, expect, ouvrir, ouvrir_contexte, test } from './harnais';

const FICHIER = 'rythme';

// Clicks at 120 BPM (40 ms of a decaying 80 Hz tone every 500 ms) after 300 ms of silence, as a
// 16-bit stereo WAV at 48 kHz.
function ecrire_clics(chemin: string, secondes: number): void {
  const taux = 48000;
  const avance = (taux * 3) / 10;
  const trames = Math.floor((secondes + 0.3) * taux);
  const b = Buffer.alloc(44 + trames * 4);
  b.write('RIFF', 0);
  b.writeUInt32LE(36 + trames * 4, 4);
  b.write('WAVEfmt ', 8);
  b.writeUInt32LE(16, 16);
  b.writeUInt16LE(1, 20);
  b.writeUInt16LE(2, 22);
  b.writeUInt32LE(taux, 24);
  b.writeUInt32LE(taux * 4, 28);
  b.writeUInt16LE(4, 32);
  b.writeUInt16LE(16, 34);
  b.write('data', 36);
  b.writeUInt32LE(trames * 4, 40);
  for (let i = avance; i < trames; i++) {
    const dans = ((i - avance) / taux) % 0.5;
    if (dans >= 0.04) continue;
    const v = Math.round(0.8 * Math.exp(-dans * 60) * Math.sin(2 * Math.PI * 80 * dans) * 32767);
    b.writeInt16LE(v, 44 + i * 4);
    b.writeInt16LE(v, 46 + i * 4);
  }
  writeFileSync(chemin, b);
}

const cadre = (page: Page) =>
  page.evaluate(() => {
    const c = document.querySelector<HTMLElement>('.rythme-cadre');
    return { rythme: c?.dataset.rythme ?? null, pulsations: Number(c?.dataset.pulsations ?? 0) };
  });

describe('rhythm effect', () => {
  test('pulses on the beats of the music the machine plays', async ({ navigateur }) => {
    const son = await demarrer_son_prive();
    const zarn = await demarrer_zarn(son.env);
    const { contexte, page } = await ouvrir_contexte(navigateur, zarn);
    try {
      await ouvrir(page, zarn, '#/reglages/sons', { 'zarn-rythme': 'fort' });
      await page.getByText("Rien ne joue pour l'instant : le cadre attend la musique.").waitFor();
      const wav = join(son.dossier, 'clics.wav');
      ecrire_clics(wav, 6);
      const fin = son.jouer(wav);
      await page.waitForFunction(
        () => {
          const c = document.querySelector<HTMLElement>('.rythme-cadre');
          return c?.dataset.rythme === 'musique' && Number(c.dataset.pulsations ?? 0) >= 4;
        },
        undefined,
        { timeout: 20000 },
      );
      await page.getByText('Zarn écoute la musique de ton ordinateur.').waitFor();
      await capturer(page, FICHIER, 'ecoute');
      expect(await fin).toBe(0);
      // The music over, the frame waits for more.
      await page.getByText("Rien ne joue pour l'instant : le cadre attend la musique.").waitFor({ timeout: 20000 });
    } finally {
      await contexte.close();
      await zarn.arreter();
      await son.arreter();
    }
  });

  test('beats at the fixed pace without a sound server, and not at all in calm mode', async ({ navigateur }) => {
    const zarn = await demarrer_zarn({ PULSE_SERVER: 'unix:/nonexistent-zarn-son/native' });
    const { contexte, page } = await ouvrir_contexte(navigateur, zarn);
    try {
      await ouvrir(page, zarn, '#/reglages/sons');
      await page
        .getByText("Zarn n'entend pas le son de cet ordinateur : le cadre bat à un rythme calme et régulier.")
        .waitFor({ timeout: 20000 });
      await page.waitForFunction(() => {
        const c = document.querySelector<HTMLElement>('.rythme-cadre');
        return c?.dataset.rythme === 'fixe' && Number(c.dataset.pulsations ?? 0) >= 3;
      });
      await capturer(page, FICHIER, 'indisponible');

      // Off: no stream, no pulse.
      await page.getByRole('radio', { name: 'Coupé' }).check();
      expect((await cadre(page)).rythme).toBeNull();

      await page.evaluate(() => {
        localStorage.setItem('zarn-rythme', 'fort');
        localStorage.setItem('zarn-calme', 'oui');
      });
      const flux: string[] = [];
      page.on('request', (r) => {
        if (r.url().includes('/api/rythme/flux')) flux.push(r.url());
      });
      await page.reload();
      await page.getByText('Le mode calme coupe les effets au rythme.').waitFor();
      await page.getByRole('button', { name: 'Musique', exact: true }).waitFor();
      expect(flux).toEqual([]);
      expect(await cadre(page)).toEqual({ rythme: null, pulsations: 0 });
    } finally {
      await contexte.close();
      await zarn.arreter();
    }
  });
});
