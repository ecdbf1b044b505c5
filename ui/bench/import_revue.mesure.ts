// The import review on the analysis of a 1,000,000-word manuscript, in headless Chromium against
// the real zarn: the time from the progress reply that carries the finished analysis (3 MB) to the
// review drawn on screen; from a press on the longest tab (the timeline, some 13,000 events) to
// its first page drawn, and on its "more" button; then typing in a name field, for each key the
// time from the key event to the end of its handlers and to the next frame.
// bash ../bench/import_revue.sh (after the targets zarn and manuscrit)
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { ouvrir, RACINE, test } from '../e2e/harnais';
import { mesurer_frappe, ms, resume } from './frappe';

const MOTS = Number(process.env.MOTS ?? 1_000_000);
const OUVERTURES = Number(process.env.OUVERTURES ?? 3);
const TOUCHES = Number(process.env.TOUCHES ?? 200);
// Between two keys: a fast typist, about twelve keys a second.
const PAUSE_MS = Number(process.env.PAUSE_MS ?? 80);
const BUILD = process.env.ZARN_BINAIRE_DIR ?? join(RACINE, 'build');

type Fenetre = { dessine: (selecteur: string) => Promise<number> };

// In the page: the time at which `selecteur` is on screen (its first frame after it appears).
async function installer_sondes(page: Page) {
  await page.evaluate(() => {
    (window as unknown as Fenetre).dessine = (selecteur: string) =>
      new Promise<number>((ok) => {
        const peint = () => requestAnimationFrame(() => setTimeout(() => ok(performance.now()), 0));
        if (document.querySelector(selecteur)) return peint();
        const obs = new MutationObserver(() => {
          if (!document.querySelector(selecteur)) return;
          obs.disconnect();
          peint();
        });
        obs.observe(document.body, { childList: true, subtree: true });
      });
  });
}

// One import of the manuscript up to its review; the opening time, and the analysis's size. Only
// the page's own clock is read: no reply body goes through the test's tools.
async function ouvrir_revue(page: Page, chemin: string): Promise<{ ouverture: number; octets: number }> {
  const choix = page.waitForEvent('filechooser');
  await page.locator('.im-choisir').waitFor();
  await page.locator('.im-choisir').click();
  await (await choix).setFiles(chemin);
  await installer_sondes(page);
  const dessin = page.evaluate(() => (window as unknown as Fenetre).dessine('.im-revue .im-element'));
  await page.locator('.im-analyser').click();
  const peint = await dessin;
  // The end of the last progress reply, the one that carried the analysis.
  const fin = await page.evaluate(() => {
    const e = (performance.getEntriesByType('resource') as PerformanceResourceTiming[]).filter((x) => /\/api\/import\/\d+$/.test(x.name));
    return { fin: e.at(-1)!.responseEnd, octets: e.at(-1)!.decodedBodySize };
  });
  return { ouverture: peint - fin.fin, octets: fin.octets };
}

async function cliquer_et_dessiner(page: Page, cliquer: () => Promise<void>, selecteur: string): Promise<number> {
  await installer_sondes(page);
  const debut = await page.evaluate(() => performance.now());
  const dessin = page.evaluate((s) => (window as unknown as Fenetre).dessine(s), selecteur);
  await cliquer();
  return (await dessin) - debut;
}

test('the review of a 1,000,000-word analysis', async ({ page, zarn }) => {
  page.on('console', (m) => m.text().startsWith('MESURE') && console.log(m.text()));
  const dossier = mkdtempSync(join(tmpdir(), 'zarn-mesure-'));
  try {
    const chemin = join(dossier, 'manuscrit.docx');
    execFileSync(join(BUILD, 'bench', 'manuscrit'), ['generer', String(MOTS), 'docx', chemin]);
    const lignes = [`Revue de l'import d'un manuscrit DOCX de ${MOTS.toLocaleString('fr')} mots`];
    const ouvertures: number[] = [];
    let octets = 0;
    for (let i = 0; i < OUVERTURES; i++) {
      await ouvrir(page, zarn, '#/importer');
      const r = await ouvrir_revue(page, chemin);
      ouvertures.push(r.ouverture);
      octets = r.octets;
    }
    lignes.push(`réponse finale : ${(octets / 1e6).toFixed(2)} Mo`, `ouverture de la revue : ${ouvertures.map(ms).join(', ')}`);

    const onglets = await page.locator('.im-onglets .onglet').allTextContents();
    lignes.push(`onglets : ${onglets.join(' | ')}`);
    const chrono = await cliquer_et_dessiner(
      page,
      () => page.getByRole('tab', { name: /^Chronologie/ }).click(),
      '#im-panneau[aria-labelledby="im-onglet-chronologie"] .im-element',
    );
    const avant = await page.locator('.im-element').count();
    const suite = await cliquer_et_dessiner(page, () => page.locator('.im-suite').click(), `.im-elements > li:nth-child(${avant + 1})`);
    lignes.push(`onglet Chronologie : ${ms(chrono)} ; « voir plus » : ${ms(suite)}`);

    await page.getByRole('tab', { name: /^Personnages/ }).click();
    const champ = page.locator('.im-nom-champ input').first();
    await champ.focus();
    await champ.evaluate((e: HTMLInputElement) => e.setSelectionRange(e.value.length, e.value.length));
    const mesures = await mesurer_frappe(page, ' le vieux maître ', TOUCHES, PAUSE_MS);
    const image = mesures.map((x) => x.image);
    lignes.push(
      `${TOUCHES} touches dans un nom, une toutes les ${PAUSE_MS} ms :`,
      `  jusqu'à la fin des gestionnaires : ${resume(mesures.map((x) => x.traitement))}`,
      `  gestionnaires de l'entrée seuls   : ${resume(mesures.map((x) => x.seuls))}`,
      `  jusqu'à l'image suivante         : ${resume(image)} ; au-delà de 16 ms : ${image.filter((x) => x > 16).length}`,
    );
    console.log(lignes.join('\n'));
  } finally {
    rmSync(dossier, { recursive: true, force: true });
  }
});
