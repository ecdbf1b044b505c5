// Time from navigation to the drawn screen for each power screen: from the assignment of the
// address to the first animation frame after the screen's main element is in the page, starting
// each time from the project list so that the screen reads the power state afresh. The median of
// ESSAIS runs per screen is printed. Run through pouvoir_rendu.sh, which starts zarn.
import { chromium } from 'playwright-core';
import { CHROMIUM, DRAPEAUX, jeton_de_l_adresse, requetes_avec_jeton } from './chromium.mjs';

const adresse = process.env.ZARN_ADRESSE;
const systemes = Number(process.env.SYSTEMES ?? 12);
const techniques = Number(process.env.TECHNIQUES ?? 200);
const essais = Number(process.env.ESSAIS ?? 5);
if (!adresse) {
  console.error('usage : bash outils/pouvoir_rendu.sh');
  process.exit(2);
}
const mediane = (t) => [...t].sort((a, b) => a - b)[Math.floor(t.length / 2)];

const navigateur = await chromium.launch({ executablePath: CHROMIUM, headless: true, args: DRAPEAUX });
try {
  const contexte = await navigateur.newContext({ locale: 'fr-FR', viewport: { width: 1280, height: 820 } });
  requetes_avec_jeton(contexte.request, jeton_de_l_adresse(adresse));
  const page = await contexte.newPage();
  await page.goto(adresse);
  const base = new URL(adresse).origin;
  const envoyer = async (chemin, corps) => {
    const r = await page.request.post(`${base}/api${chemin}`, { data: corps });
    if (!r.ok()) throw new Error(`${chemin} : ${r.status()} ${await r.text()}`);
    return r;
  };
  const profil = { genre: null, tons: [], monde: null, theme: null, heros: null };
  const m = (await (await envoyer('/mangas/nouveau', { titre: 'Mesure des pouvoirs', profil })).json()).id;
  const debut = Date.now();
  const ids = [];
  for (let s = 1; s <= systemes; s++) {
    const id = (await (await envoyer(`/mangas/${m}/pouvoir/systemes`, { nom: `Système ${s}`, nature: 'magie' })).json()).id;
    ids.push(id);
    for (let t = 1; t <= techniques; t++)
      await envoyer(`/mangas/${m}/pouvoir/elements`, {
        genre: 'technique',
        id: 0,
        systeme_id: id,
        nom: `Technique ${s}.${t}`,
        effet: `Ce que fait la technique ${t} du système ${s}, en une phrase.`,
      });
  }
  console.log(`${systemes} systèmes × ${techniques} techniques écrits par les routes en ${((Date.now() - debut) / 1000).toFixed(0)} s`);

  const ecrans = [
    ['Pouvoir', `#/m/${m}/pouvoir`, '.pv-cartes'],
    ['Vision', `#/m/${m}/pouvoir/vision`, '.pv-pas'],
    ['Systeme', `#/m/${m}/pouvoir/${ids[0]}`, '#pv-techniques li.pv-element'],
    ['SystemeGuide', `#/m/${m}/pouvoir/${ids[0]}/guide`, '.pv-pas'],
  ];
  for (const [nom, fragment, selecteur] of ecrans) {
    const temps = [];
    for (let i = 0; i <= essais; i++) {
      await page.evaluate(() => (location.hash = '#/'));
      await page.locator('.accueil, main').first().waitFor();
      const t = await page.evaluate(
        ({ fragment, selecteur }) =>
          new Promise((ok) => {
            const t0 = performance.now();
            location.hash = fragment;
            const voir = () =>
              document.querySelector(selecteur) ? requestAnimationFrame(() => ok(performance.now() - t0)) : requestAnimationFrame(voir);
            voir();
          }),
        { fragment, selecteur },
      );
      // The first run also loads the screen's module: kept apart.
      if (i > 0) temps.push(t);
    }
    console.log(`${nom} : médiane ${mediane(temps).toFixed(0)} ms sur ${essais} (${temps.map((x) => x.toFixed(0)).join(', ')} ms)`);
  }
} finally {
  await navigateur.close();
}
