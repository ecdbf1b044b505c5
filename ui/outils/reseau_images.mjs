// Frame times of the characters network from the tab's opening until the layout settles, in
// Debian's Chromium: the time of every animation frame is taken in the page. The frames of the
// first 250 ms after the click also carry the one-time building and first paint of the tab; they
// are reported apart from the frames of the settling itself, whose worst one says whether the
// drawing ever fell under 30 frames a second. Run through reseau_images.sh, which starts zarn and
// gives its address and data directory.
import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { chromium } from 'playwright-core';
import { CHROMIUM, DRAPEAUX } from './chromium.mjs';

const adresse = process.env.ZARN_ADRESSE;
const donnees = process.env.ZARN_DONNEES;
const personnages = Number(process.env.PERSONNAGES ?? 300);
const liens = Number(process.env.LIENS ?? 1000);
const essais = Number(process.env.ESSAIS ?? 3);
if (!adresse || !donnees) {
  console.error('usage : bash outils/reseau_images.sh');
  process.exit(2);
}
const OUVERTURE_MS = 250;

const TONS = ['allie', 'rival', 'amour', 'famille', 'mentor', 'neutre'];
const quantile = (t, q) => [...t].sort((a, b) => a - b)[Math.min(t.length - 1, Math.floor(t.length * q))];
const ms = (x) => `${x.toFixed(1)} ms`;

// The same story every run: a fixed pseudo-random draw of the links, most of them around a few
// main characters as in a real cast.
function histoire(manga) {
  let graine = 12345;
  const hasard = () => (graine = (graine * 48271) % 2147483647) / 2147483647;
  const lignes = ['BEGIN;'];
  for (let i = 1; i <= personnages; i++) {
    lignes.push(`INSERT INTO fiche (manga_id, genre, nom) VALUES (${manga}, 'personnage', 'Personnage ${String(i).padStart(3, '0')}');`);
  }
  lignes.push(`CREATE TEMP TABLE f AS SELECT id, row_number() OVER (ORDER BY id) - 1 AS n FROM fiche WHERE manga_id = ${manga};`);
  const vus = new Set();
  while (vus.size < liens) {
    const a = Math.floor(hasard() ** 2 * personnages);
    const b = Math.floor(hasard() * personnages);
    if (a === b || vus.has(`${a}-${b}`) || vus.has(`${b}-${a}`)) continue;
    vus.add(`${a}-${b}`);
    const ton = TONS[vus.size % TONS.length];
    lignes.push(
      `INSERT INTO relation (manga_id, de, vers, nature, ton) VALUES (${manga}, (SELECT id FROM f WHERE n = ${a}), (SELECT id FROM f WHERE n = ${b}), 'lien ${vus.size}', '${ton}');`,
    );
  }
  lignes.push('COMMIT;');
  return lignes.join('\n');
}

const navigateur = await chromium.launch({ executablePath: CHROMIUM, headless: true, args: DRAPEAUX });
try {
  const contexte = await navigateur.newContext({ locale: 'fr-FR', viewport: { width: 1280, height: 820 } });
  const page = await contexte.newPage();
  await page.goto(adresse);
  const base = new URL(adresse).origin;
  const r = await page.request.post(base + '/api/mangas', {
    data: JSON.stringify('Mesure du réseau'),
    headers: { 'content-type': 'application/json' },
  });
  const manga = (await r.json()).id;
  execFileSync('sqlite3', [join(donnees, 'zarn.sqlite')], { input: `.timeout 5000\n${histoire(manga)}\n` });

  for (let e = 1; e <= essais; e++) {
    await page.goto(`${base}/#/m/${manga}/personnages`);
    await page.reload();
    const onglet = page.getByRole('tab', { name: 'Réseau' });
    await onglet.waitFor();
    // Every frame's start, from just before the click until the canvas says it has settled.
    await page.evaluate(() => {
      const w = /** @type {any} */ (window);
      w.__images = [];
      const image = (t) => {
        w.__images.push(t);
        if (!document.querySelector('.reseau-dessin canvas[data-pose]')) requestAnimationFrame(image);
      };
      requestAnimationFrame(image);
    });
    await onglet.click();
    const clic = await page.evaluate(() => performance.now());
    await page.locator('.reseau-dessin canvas[data-pose]').waitFor({ timeout: 120_000 });
    const temps = await page.evaluate(() => /** @type {any} */ (window).__images);
    const intervalles = temps.slice(1).map((t, i) => ({ debut: temps[i], duree: t - temps[i] }));
    const ouverture = intervalles.filter((x) => x.debut + x.duree > clic - 100 && x.debut < clic + OUVERTURE_MS).map((x) => x.duree);
    const pose = intervalles.filter((x) => x.debut >= clic + OUVERTURE_MS).map((x) => x.duree);
    const pire = Math.max(...pose);
    console.log(
      `essai ${e} : ${personnages} personnages, ${liens} liens ; posé ${((temps.at(-1) - clic) / 1000).toFixed(1)} s après l'ouverture, ` +
        `${pose.length} images pendant la pose : médiane ${ms(quantile(pose, 0.5))}, 95e centile ${ms(quantile(pose, 0.95))}, ` +
        `pire ${ms(pire)} (${(1000 / pire).toFixed(0)} images/s au plus bas) ; ouverture de l'onglet : ` +
        `${ouverture.length} images, pire ${ms(Math.max(...ouverture))}`,
    );
  }
} finally {
  await navigateur.close();
}
