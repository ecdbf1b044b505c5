// Keyboard and contrast against the real zarn: the .zarn dialog keeps the focus and closes on
// Escape, the project menu closes as a menu should, and focus and choice indicators stay at 3:1 at
// least in every theme and palette, measured on the rendered colours.
import { writeFileSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, describe } from 'vitest';
import { contraste, fond_de } from './mesures';
import { capturer, expect, ouvrir, test, type Serveur } from './harnais';

const dossier = mkdtempSync(join(tmpdir(), 'zarn-e2e-clavier-'));
afterAll(() => rmSync(dossier, { recursive: true, force: true }));

async function creer_projet(page: Page, s: Serveur, titre: string): Promise<number> {
  const r = await page.request.post(s.base + '/api/mangas/nouveau', {
    data: { titre, profil: { genre: 'shonen', tons: [], monde: null, theme: null, heros: null } },
  });
  expect(r.status()).toBe(200);
  return ((await r.json()) as { id: number }).id;
}

describe('the .zarn dialog', () => {
  test('keeps Tab inside, and Escape closes it without opening anything', async ({ page, zarn }) => {
    const m = await creer_projet(page, zarn, 'Kiri');
    const fichier = await page.request.get(`${zarn.base}/api/mangas/${m}/fichier-zarn`);
    const chemin = join(dossier, 'kiri.zarn');
    writeFileSync(chemin, await fichier.body());
    await ouvrir(page, zarn, '#/ouvrir-zarn?f=' + encodeURIComponent(chemin));
    const dialogue = page.getByRole('dialog');
    await dialogue.waitFor();
    const dedans = () => page.evaluate(() => document.querySelector('[role="dialog"]')!.contains(document.activeElement));
    for (let i = 0; i < 5; i++) {
      await page.keyboard.press('Tab');
      expect(await dedans(), `Tab n° ${i + 1}`).toBe(true);
    }
    for (let i = 0; i < 3; i++) {
      await page.keyboard.press('Shift+Tab');
      expect(await dedans(), `Maj Tab n° ${i + 1}`).toBe(true);
    }
    await page.keyboard.press('Escape');
    await expect.poll(() => dialogue.count()).toBe(0);
    expect(page.url()).not.toContain('ouvrir-zarn');
    const liste = (await (await page.request.get(zarn.base + '/api/mangas')).json()) as unknown[];
    expect(liste).toHaveLength(1);
  });
});

describe('the project menu', () => {
  test('closes on Escape (focus back on its button), on a click outside, and after an export', async ({ page, zarn }) => {
    await creer_projet(page, zarn, 'Kiri');
    await ouvrir(page, zarn, '#/');
    const bouton = page.getByRole('button', { name: 'Options du projet Kiri' });
    const options = page.locator('.carte-projet-options');

    await bouton.click();
    await options.waitFor();
    await page.keyboard.press('Escape');
    await expect.poll(() => options.count()).toBe(0);
    expect(await bouton.evaluate((b) => b === document.activeElement)).toBe(true);

    await bouton.click();
    await options.waitFor();
    await page.getByRole('heading', { name: 'Tes mangas' }).click();
    await expect.poll(() => options.count()).toBe(0);

    await bouton.click();
    const [telechargement] = await Promise.all([
      page.waitForEvent('download'),
      page.getByRole('button', { name: 'Exporter en .zarn' }).click(),
    ]);
    expect(telechargement.suggestedFilename()).toBe('Kiri.zarn');
    await expect.poll(() => options.count()).toBe(0);
  });
});

describe('indicators', () => {
  const THEMES = ['clair', 'sombre'];
  const PALETTES = ['ambre', 'corail', 'jade', 'ciel'];

  test('the focus ring reaches 3:1 against the page in every theme and palette', async ({ page, zarn }) => {
    for (const theme of THEMES)
      for (const palette of PALETTES) {
        await ouvrir(page, zarn, '#/', { 'zarn-theme': theme, 'zarn-palette': palette });
        await page.getByRole('button', { name: 'Créer une histoire' }).waitFor();
        // Keyboard focus, so that :focus-visible applies.
        await page.keyboard.press('Tab');
        let nom = '';
        for (let i = 0; i < 10 && nom !== 'Créer une histoire'; i++) {
          await page.keyboard.press('Tab');
          nom = await page.evaluate(() => document.activeElement?.textContent?.trim() ?? '');
        }
        expect(nom).toBe('Créer une histoire');
        const anneau = await page.evaluate(() => {
          const s = getComputedStyle(document.activeElement!);
          return { couleur: s.outlineColor, style: s.outlineStyle, largeur: parseFloat(s.outlineWidth) };
        });
        expect(anneau.style).toBe('solid');
        expect(anneau.largeur).toBeGreaterThanOrEqual(2);
        // The ring sits in the gap outside the button: against the box around it.
        const fond = await fond_de(page, '.premier-pas');
        expect(await contraste(page, anneau.couleur, fond), `${theme}/${palette}`).toBeGreaterThanOrEqual(3);
        if (theme === 'clair' && palette === 'ambre') await capturer(page, 'clavier', 'focus-clair');
      }
  });

  test('a chosen card stands out at 3:1 against its own background and the page', async ({ page, zarn }) => {
    for (const theme of THEMES)
      for (const palette of PALETTES) {
        await ouvrir(page, zarn, '#/nouvelle', { 'zarn-theme': theme, 'zarn-palette': palette, 'zarn-nouvelle-brouillon': null });
        await page.click('[data-cle="seinen"]');
        const bord = await page.evaluate(() => getComputedStyle(document.querySelector('[data-cle="seinen"]')!).borderTopColor);
        const carte = await fond_de(page, '[data-cle="seinen"]');
        const page_fond = await fond_de(page, '.choix-cartes');
        expect(await contraste(page, bord, carte), `${theme}/${palette} carte`).toBeGreaterThanOrEqual(3);
        expect(await contraste(page, bord, page_fond), `${theme}/${palette} page`).toBeGreaterThanOrEqual(3);
      }
  });
});
