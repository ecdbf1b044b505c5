// Frame times of the characters network from the tab's opening until the layout settles, in
// Debian's Chromium: the time of every animation frame is taken in the page. The frames of the
// first 250 ms after the click also carry the one-time building and first paint of the tab; they
// are reported apart from the frames of the settling itself, whose worst one says whether the
// drawing ever fell under 30 frames a second. Run through reseau_images.sh, which starts zarn and
// gives its address.
import { chromium } from 'playwright-core';
import { page_zarn } from './chromium.mjs';

const adresse = process.env.ZARN_ADRESSE;
const personnages = Number(process.env.PERSONNAGES ?? 300);
const liens = Number(process.env.LIENS ?? 1000);
const essais = Number(process.env.ESSAIS ?? 3);
if (!adresse) {
  console.error('usage : bash outils/reseau_images.sh');
  process.exit(2);
}
const OUVERTURE_MS = 250;

const TONS = ['allie', 'rival', 'amour', 'famille', 'mentor', 'neutre'];
const quantile = (t, q) => [...t].sort((a, b) => a - b)[Math.min(t.length - 1, Math.floor(t.length * q))];
const ms = (x) => `${x.toFixed(1)} ms`;

// The same story every run, written through the routes: a fixed pseudo-random draw of the links,
// most of them around a few main characters as in a real cast.
async function histoire(requete, base, manga) {
  const envoyer = async (chemin, corps) => {
    const r = await requete.post(`${base}/api/mangas/${manga}${chemin}`, { data: corps });
    if (!r.ok()) throw new Error(`${chemin} : ${r.status()} ${await r.text()}`);
    return r.json();
  };
  const ids = [];
  for (let i = 1; i <= personnages; i++)
    ids.push((await envoyer('/fiches', { nom: `Personnage ${String(i).padStart(3, '0')}`, genre: 'personnage' })).id);
  let graine = 12345;
  const hasard = () => (graine = (graine * 48271) % 2147483647) / 2147483647;
  const vus = new Set();
  while (vus.size < liens) {
    const a = Math.floor(hasard() ** 2 * personnages);
    const b = Math.floor(hasard() * personnages);
    if (a === b || vus.has(`${a}-${b}`) || vus.has(`${b}-${a}`)) continue;
    vus.add(`${a}-${b}`);
    await envoyer('/relations', { de: ids[a], vers: ids[b], nature: `lien ${vus.size}`, ton: TONS[vus.size % TONS.length] });
  }
}

const { navigateur, page, base } = await page_zarn(chromium, adresse);
try {
  const r = await page.request.post(base + '/api/mangas', {
    data: JSON.stringify('Mesure du réseau'),
    headers: { 'content-type': 'application/json' },
  });
  const manga = (await r.json()).id;
  const debut_histoire = Date.now();
  await histoire(page.request, base, manga);
  console.log(`histoire écrite par les routes en ${((Date.now() - debut_histoire) / 1000).toFixed(0)} s`);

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
      `essai ${e} : ${personnages} personnages, ${liens} liens ; posé ${((temps.at(-1) - clic) / 1000).toFixed(1)} s après l'ouverture, ` +
        `${pose.length} images pendant la pose : médiane ${ms(quantile(pose, 0.5))}, 95e centile ${ms(quantile(pose, 0.95))}, ` +
        `pire ${ms(pire)} (${(1000 / pire).toFixed(0)} images/s au plus bas) ; ouverture de l'onglet : ` +
        `${ouverture.length} images, pire ${ms(Math.max(...ouverture))}`,
    );
  }
} finally {
  await navigateur.close();
}
