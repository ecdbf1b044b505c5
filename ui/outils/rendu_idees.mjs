// Time from navigation to the drawn reserve of a long story (its first page of 40 and the count
// line), then from submitting a search to the matching page drawn, in Debian's Chromium; the same
// for the list of filed ideas. The page is loaded once; the project list is shown between
// measures so each one opens the screen anew. Prints the median and every measure.
// node outils/rendu_idees.mjs <adresse de départ avec sa session> <manga> [mesures] [mot]
import { chromium } from 'playwright-core';
import { page_zarn } from './chromium.mjs';

const [adresse, manga] = process.argv.slice(2, 4);
const nombre = Number(process.argv[4] ?? 5);
const mot = process.argv[5] ?? '999';
if (!adresse || !manga) {
  console.error('usage : node outils/rendu_idees.mjs <adresse> <manga> [mesures] [mot]');
  process.exit(2);
}
const mediane = (t) => [...t].sort((a, b) => a - b)[Math.floor(t.length / 2)];

const { navigateur, page } = await page_zarn(chromium, adresse);
try {
  await page.locator('header.bandeau').waitFor();
  const total = (liste) =>
    page.evaluate(
      async ([m, l]) =>
        (
          await (
            await fetch(`/api/mangas/${m}/idees/page?liste=${l}&debut=0&nombre=1`, {
              headers: { 'x-zarn-jeton': localStorage.getItem('zarn-jeton') ?? '' },
            })
          ).json()
        ).total,
      [manga, liste],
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

  async function ouvrir(chemin) {
    await page.evaluate(() => (location.hash = '#/'));
    await page.locator('#ecran h1').first().waitFor();
    return page.evaluate(
      ([m, chemin]) => {
        const t0 = performance.now();
        location.hash = `#/m/${m}/idees/${chemin}`;
        return window.liste_dessinee('les plus récentes', 40, t0);
      },
      [manga, chemin],
    );
  }

  async function chercher() {
    return page.evaluate((mot) => {
      const champ = document.querySelector('.id-cherche input');
      champ.value = mot;
      const t0 = performance.now();
      champ.form.requestSubmit();
      return window.liste_dessinee(`« ${mot} »`, 0, t0);
    }, mot);
  }

  const afficher = (nom, n, t) =>
    console.log(`${nom} (${n} idées) : médiane ${mediane(t).toFixed(0)} ms ; mesures ${t.map((x) => x.toFixed(0)).join(', ')} ms`);
  // The reserve, then the filed ideas: the longest list of the story, read by the same screen part.
  for (const [liste, nom] of [
    ['reserve', 'réserve'],
    ['rangees', 'idées rangées'],
  ]) {
    const n = await total(liste);
    const premiere = [];
    const recherche = [];
    for (let i = 0; i < nombre; i++) {
      premiere.push(await ouvrir(liste));
      recherche.push(await chercher());
    }
    afficher(`${nom}, première page`, n, premiere);
    afficher(`${nom}, recherche « ${mot} »`, n, recherche);
  }
} finally {
  await navigateur.close();
}
