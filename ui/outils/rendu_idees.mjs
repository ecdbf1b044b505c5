// Time from navigation to the drawn reserve of a long story (its first page of 40 and the count
// line), then from submitting a search to the matching page drawn, in Debian's Chromium. The
// page is loaded once; the project list is shown between measures so each one opens the screen
// anew. Prints the median and every measure.
// node outils/rendu_idees.mjs <adresse de départ avec sa session> <manga> [mesures] [mot]
import { chromium } from 'playwright-core';
import { CHROMIUM, DRAPEAUX } from './chromium.mjs';

const [adresse, manga] = process.argv.slice(2, 4);
const nombre = Number(process.argv[4] ?? 5);
const mot = process.argv[5] ?? '999';
if (!adresse || !manga) {
  console.error('usage : node outils/rendu_idees.mjs <adresse> <manga> [mesures] [mot]');
  process.exit(2);
}
const mediane = (t) => [...t].sort((a, b) => a - b)[Math.floor(t.length / 2)];

const navigateur = await chromium.launch({ executablePath: CHROMIUM, headless: true, args: DRAPEAUX });
try {
  const page = await navigateur.newPage({ locale: 'fr-FR', viewport: { width: 1280, height: 820 } });
  await page.goto(adresse);
  await page.locator('header.bandeau').waitFor();
  const total = await page.evaluate(
    async (m) => (await (await fetch(`/api/mangas/${m}/idees/page?liste=reserve&debut=0&nombre=1`)).json()).total,
    manga,
  );

  // In the page (hash moves never reload it): resolves at the frame after the list holds `n`
  // rows and its count line says `attendu`, with the time since `t0`.
  await page.evaluate(() => {
    window.liste_dessinee = (attendu, n, t0) =>
      new Promise((ok) => {
        const voir = () => {
          const compte = document.querySelector('.id-compte')?.textContent ?? '';
          if (document.querySelectorAll('.id-idees li').length >= n && compte.includes(attendu))
            requestAnimationFrame(() => ok(performance.now() - t0));
          else requestAnimationFrame(voir);
        };
        voir();
      });
  });

  async function ouvrir_reserve() {
    await page.evaluate(() => (location.hash = '#/'));
    await page.locator('#ecran h1').first().waitFor();
    return page.evaluate((m) => {
      const t0 = performance.now();
      location.hash = `#/m/${m}/idees/reserve`;
      return window.liste_dessinee('les plus récentes', 40, t0);
    }, manga);
  }

  async function chercher() {
    return page.evaluate((mot) => {
      const champ = document.querySelector('.id-cherche input');
      champ.value = mot;
      const t0 = performance.now();
      champ.form.requestSubmit();
      return window.liste_dessinee(`« ${mot} »`, 0, t0);
    }, mot);
  }

  const afficher = (nom, t) =>
    console.log(
      `${nom} (${total} idées en réserve) : médiane ${mediane(t).toFixed(0)} ms ; mesures ${t.map((x) => x.toFixed(0)).join(', ')} ms`,
    );
  const premiere = [];
  const recherche = [];
  for (let i = 0; i < nombre; i++) {
    premiere.push(await ouvrir_reserve());
    recherche.push(await chercher());
  }
  afficher('réserve, première page', premiere);
  afficher(`réserve, recherche « ${mot} »`, recherche);
} finally {
  await navigateur.close();
}
