// Time from navigation to the drawn story screens of a long story, in Debian's Chromium: the page
// is loaded once on the project list, then each measure sets the address to the path (every
// chapter's level drawn) or to the timeline (its tree drawn: a long outline opens with the arcs
// folded but the pawn's), and stops at the next frame after that is in the page. The list is
// shown again between measures, so each one reads the map and draws the whole screen anew. Then
// "Tout déplier" on the timeline, to every chapter's row. Prints the median and every measure.
// node outils/rendu_histoire.mjs <adresse de départ avec sa session> <manga> [mesures]
import { chromium } from 'playwright-core';
import { CHROMIUM, DRAPEAUX } from './chromium.mjs';

const [adresse, manga] = process.argv.slice(2, 4);
const nombre = Number(process.argv[4] ?? 5);
if (!adresse || !manga) {
  console.error('usage : node outils/rendu_histoire.mjs <adresse> <manga> [mesures]');
  process.exit(2);
}
const mediane = (t) => [...t].sort((a, b) => a - b)[Math.floor(t.length / 2)];

const navigateur = await chromium.launch({ executablePath: CHROMIUM, headless: true, args: DRAPEAUX });
try {
  const page = await navigateur.newPage({ locale: 'fr-FR', viewport: { width: 1280, height: 820 } });
  await page.goto(adresse);
  await page.locator('header.bandeau').waitFor();
  const chapitres = await page.evaluate(
    async (m) =>
      (await (await fetch(`/api/mangas/${m}/monde`, { headers: { 'x-zarn-jeton': localStorage.getItem('zarn-jeton') ?? '' } })).json())
        .chapitres.length,
    manga,
  );

  async function mesurer(fragment, selecteur, n) {
    await page.evaluate(() => (location.hash = '#/'));
    await page.locator('#ecran h1').first().waitFor();
    return page.evaluate(
      ([f, s, n]) =>
        new Promise((ok) => {
          const t0 = performance.now();
          location.hash = f;
          const voir = () => {
            if (document.querySelectorAll(s).length >= n) requestAnimationFrame(() => ok(performance.now() - t0));
            else requestAnimationFrame(voir);
          };
          voir();
        }),
      [fragment, selecteur, n],
    );
  }

  const afficher = (nom, t) =>
    console.log(
      `${nom} (${chapitres} chapitres) : médiane ${mediane(t).toFixed(0)} ms ; mesures ${t.map((x) => x.toFixed(0)).join(', ')} ms`,
    );
  for (const [nom, fragment, selecteur, n] of [
    ['chemin', `#/m/${manga}/histoire`, '.hi-niveau', chapitres],
    ['frise', `#/m/${manga}/histoire/plan`, '.hi-arbre-liste', 1],
  ]) {
    const t = [];
    for (let i = 0; i < nombre; i++) t.push(await mesurer(fragment, selecteur, n));
    afficher(nom, t);
  }
  const t = [];
  for (let i = 0; i < nombre; i++) {
    await mesurer(`#/m/${manga}/histoire/plan`, '.hi-arbre-liste', 1);
    t.push(
      await page.evaluate(
        ([s, n]) =>
          new Promise((ok) => {
            const t0 = performance.now();
            document.querySelector('.hi-plan-actions button.discret').click();
            const voir = () => {
              if (document.querySelectorAll(s).length >= n) requestAnimationFrame(() => ok(performance.now() - t0));
              else requestAnimationFrame(voir);
            };
            voir();
          }),
        ['.hi-branche-chapitre', chapitres],
      ),
    );
  }
  afficher('frise, tout déplié', t);
} finally {
  await navigateur.close();
}
