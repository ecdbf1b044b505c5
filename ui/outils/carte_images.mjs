// Frame times of the world map while the author pans and zooms it, in Debian's Chromium: the
// time of every animation frame is taken in the page while the mouse drags the map across and
// the wheel zooms in and out. The frames of the movement say whether the map ever fell under 30
// frames a second; the one sharp redraw after the view comes to rest is reported apart. Run
// through carte_images.sh, which starts zarn and gives its address.
import { chromium } from 'playwright-core';
import { page_zarn } from './chromium.mjs';

const adresse = process.env.ZARN_ADRESSE;
const essais = Number(process.env.ESSAIS ?? 3);
if (!adresse) {
  console.error('usage : bash outils/carte_images.sh');
  process.exit(2);
}
const LARGEUR = 2400;
const HAUTEUR = 1600;

const quantile = (t, q) => [...t].sort((a, b) => a - b)[Math.min(t.length - 1, Math.floor(t.length * q))];
const ms = (x) => `${x.toFixed(1)} ms`;

// The same map every run: a fixed pseudo-random draw of everything, inside the frame.
function carte_pleine() {
  let graine = 4242;
  const hasard = () => (graine = (graine * 48271) % 2147483647) / 2147483647;
  const point = (cx, cy, r) => [
    Math.min(LARGEUR, Math.max(0, cx + (hasard() - 0.5) * r)),
    Math.min(HAUTEUR, Math.max(0, cy + (hasard() - 0.5) * r)),
  ];
  const zones = Array.from({ length: 300 }, (_, i) => {
    const cx = hasard() * LARGEUR;
    const cy = hasard() * HAUTEUR;
    const points = Array.from({ length: 10 }, (_, k) => {
      const a = (k / 10) * Math.PI * 2;
      const r = 40 + hasard() * 60;
      return [Math.min(LARGEUR, Math.max(0, cx + Math.cos(a) * r)), Math.min(HAUTEUR, Math.max(0, cy + Math.sin(a) * r))];
    });
    return { nom: `Région ${i}`, couleur: i % 8, biome: 'foret', points };
  });
  const reperes = Array.from({ length: 800 }, (_, i) => {
    const [x, y] = point(LARGEUR / 2, HAUTEUR / 2, Math.max(LARGEUR, HAUTEUR) * 2);
    return { nom: `Lieu ${i}`, x, y, symbole: ['ville', 'village', 'tour', 'temple'][i % 4] };
  });
  const tampons = Array.from({ length: 3000 }, (_, i) => {
    const [x, y] = point(LARGEUR / 2, HAUTEUR / 2, Math.max(LARGEUR, HAUTEUR) * 2);
    return { genre: ['montagne', 'arbre', 'sapin', 'colline', 'vague', 'rocher', 'dune', 'roseau'][i % 8], x, y, taille: 18 + (i % 5) * 4 };
  });
  const chemins = Array.from({ length: 100 }, (_, i) => ({
    genre: ['route', 'sentier', 'riviere', 'frontiere'][i % 4],
    points: Array.from({ length: 12 }, () => point(hasard() * LARGEUR, hasard() * HAUTEUR, 300)),
  }));
  return { largeur: LARGEUR, hauteur: HAUTEUR, zones, reperes, tampons, chemins };
}

const { navigateur, page, base } = await page_zarn(chromium, adresse);
try {
  const profil = { genre: null, tons: [], monde: null, theme: null, heros: null };
  const manga = (await (await page.request.post(`${base}/api/mangas/nouveau`, { data: { titre: 'Mesure de la carte', profil } })).json())
    .id;
  // The picture: a landscape drawn by the browser.
  const png = await page.evaluate(
    ([l, h]) => {
      const c = document.createElement('canvas');
      c.width = l;
      c.height = h;
      const x = c.getContext('2d');
      const g = x.createLinearGradient(0, 0, l, h);
      g.addColorStop(0, '#6aa0d8');
      g.addColorStop(1, '#c9b27a');
      x.fillStyle = g;
      x.fillRect(0, 0, l, h);
      return c.toDataURL('image/png').split(',')[1];
    },
    [LARGEUR, HAUTEUR],
  );
  const r = await page.request.post(`${base}/api/mangas/${manga}/univers/images?nom=atlas&largeur=${LARGEUR}&hauteur=${HAUTEUR}`, {
    data: Buffer.from(png, 'base64'),
    headers: { 'content-type': 'application/octet-stream' },
  });
  if (!r.ok()) throw new Error(`import : ${r.status()} ${await r.text()}`);
  const carte = { ...(await r.json()).carte, ...carte_pleine() };
  const e = await page.request.post(`${base}/api/mangas/${manga}/univers/carte`, { data: carte });
  if (!e.ok()) throw new Error(`carte : ${e.status()} ${await e.text()}`);

  for (let n = 1; n <= essais; n++) {
    await page.goto(`${base}/#/m/${manga}/univers/carte`);
    await page.evaluate(() => localStorage.removeItem('zarn-atlas-voir'));
    await page.reload();
    const toile = page.locator('.uv-toile');
    await toile.waitFor();
    await page.locator('.uv-toile img').waitFor();
    await toile.scrollIntoViewIfNeeded();
    // Let the first drawings and the whole-map bitmap settle before moving.
    await page.waitForTimeout(1500);
    const b = await toile.boundingBox();
    const cx = b.x + b.width / 2;
    const cy = b.y + b.height / 2;
    await page.evaluate(() => {
      const w = /** @type {any} */ (window);
      w.__images = [];
      w.__fin = false;
      const image = (t) => {
        w.__images.push(t);
        if (!w.__fin) requestAnimationFrame(image);
      };
      requestAnimationFrame(image);
    });
    const debut = await page.evaluate(() => performance.now());
    // Pan: four drags across the map.
    for (const [dx, dy] of [
      [-400, -150],
      [400, 150],
      [300, -200],
      [-300, 200],
    ]) {
      await page.mouse.move(cx, cy);
      await page.mouse.down();
      await page.mouse.move(cx + dx, cy + dy, { steps: 40 });
      await page.mouse.up();
    }
    // Zoom: the wheel in, then out, then in again to rest close up.
    await page.mouse.move(cx, cy);
    const vue = () => page.evaluate(() => JSON.parse(localStorage.getItem('zarn-atlas-voir') ?? '{}').zoom);
    for (let i = 0; i < 30; i++) await page.mouse.wheel(0, -60);
    for (let i = 0; i < 30; i++) await page.mouse.wheel(0, 60);
    for (let i = 0; i < 15; i++) await page.mouse.wheel(0, -60);
    const fin_mouvement = await page.evaluate(() => performance.now());
    // The sharp redraw once the view rests, close up.
    await page.waitForTimeout(600);
    const zoom = await vue();
    const temps = await page.evaluate(() => {
      const w = /** @type {any} */ (window);
      w.__fin = true;
      return w.__images;
    });
    // One edit: a landmark placed, which draws the whole-map bitmap again.
    await page.getByRole('button', { name: 'Modifier la carte' }).click();
    await toile.focus();
    await page.keyboard.press('p');
    const avant_pose = await page.evaluate(() => {
      const w = /** @type {any} */ (window);
      w.__pose = [];
      w.__pose_fin = false;
      const image = (t) => {
        w.__pose.push(t);
        if (!w.__pose_fin) requestAnimationFrame(image);
      };
      requestAnimationFrame(image);
      return performance.now();
    });
    await page.mouse.click(cx, cy);
    await page.waitForTimeout(500);
    const pose = await page.evaluate(() => {
      const w = /** @type {any} */ (window);
      w.__pose_fin = true;
      return w.__pose;
    });
    const pire_pose = Math.max(...pose.slice(1).map((t, i) => (pose[i] >= avant_pose - 20 ? t - pose[i] : 0)));
    const intervalles = temps.slice(1).map((t, i) => ({ debut: temps[i], duree: t - temps[i] }));
    const mouvement = intervalles.filter((x) => x.debut >= debut && x.debut + x.duree <= fin_mouvement).map((x) => x.duree);
    const repos = intervalles.filter((x) => x.debut > fin_mouvement).map((x) => x.duree);
    const pire = Math.max(...mouvement);
    console.log(
      `essai ${n} : 800 lieux, 300 régions, 3000 tampons, 100 chemins sur ${LARGEUR}×${HAUTEUR} ; ${mouvement.length} images pendant ` +
        `le déplacement et le zoom : médiane ${ms(quantile(mouvement, 0.5))}, 95e centile ${ms(quantile(mouvement, 0.95))}, ` +
        `pire ${ms(pire)} (${(1000 / pire).toFixed(0)} images/s au plus bas) ; redessin net au repos (zoom ${zoom.toFixed(2)}) : ` +
        `pire ${ms(Math.max(...repos))} ; un lieu posé : pire image ${ms(pire_pose)}`,
    );
  }
} finally {
  await navigateur.close();
}
