// SVG maps drawn for what the screen shows, against the real zarn: a map with only a view box, an
// ordinary 1600 × 1200 map and a few hundred bytes of noise declared 4096 × 4096, on the map page
// at the default and the largest zoom, on screens of one and two device pixels per CSS pixel.
// Every point of the map in view is shown from a raster at least as fine as the device's pixels
// (the whole drawing, or the tiles of the level the zoom needs), and the page's renderer stays
// within what a page may hold.
import type { Browser, Page } from 'playwright-core';
import { describe } from 'vitest';
import { capturer, expect, ouvrir, ouvrir_contexte, test, type Serveur } from './harnais';
import { BUDGET_PAGE, memoire_page, rendus, sous_plafond } from './memoire';
import { creer_projet } from './projet';

const MIO = 1024 * 1024;
// A renderer past this is stopped at once: the test has failed, the machine is spared.
const PLAFOND = 2 * BUDGET_PAGE;
// How long a screen may take to show its tiles on a loaded machine; the times are logged.
const ATTENTE = 180_000;
const ZOOM_MAX = 40;

const repete = (n: number, f: (i: number) => string) => Array.from({ length: n }, (_, i) => f(i)).join('');

interface Carte {
  nom: string;
  largeur: number;
  hauteur: number;
  // Where the largest zoom looks: a name, the noise's ring.
  centre: [number, number];
  svg: string;
}

const CARTES: Carte[] = [
  {
    nom: 'vue seule',
    largeur: 100,
    hauteur: 75,
    centre: [12, 18.5],
    svg:
      '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 100 75"><rect width="100" height="75" fill="#9cf"/>' +
      '<path d="M10 60C30 5 60 70 90 12" fill="none" stroke="#542" stroke-width=".6"/>' +
      repete(
        12,
        (i) =>
          `<circle cx="${8 + i * 7}" cy="${20 + (i % 5) * 9}" r=".8"/><text x="${9 + i * 7}" y="${19 + (i % 5) * 9}" font-size="2">Port ${i}</text>`,
      ) +
      '</svg>',
  },
  {
    nom: 'carte de 1600 × 1200',
    largeur: 1600,
    hauteur: 1200,
    centre: [255, 197],
    svg:
      '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 1600 1200" width="1600" height="1200">' +
      '<rect width="1600" height="1200" fill="#9cf"/><path d="M200 150L1400 220L1350 1050L250 980z" fill="#dc9" stroke="#542" stroke-width="3"/>' +
      repete(300, (i) => {
        const [x, y] = [240 + ((i * 71) % 1100), 200 + ((i * 43) % 760)];
        return `<circle cx="${x}" cy="${y}" r="2" fill="#300"/><text x="${x + 3}" y="${y - 2}" font-size="7">Bourg ${i}</text>`;
      }) +
      '</svg>',
  },
  {
    nom: 'bruit de 4096 × 4096',
    largeur: 4096,
    hauteur: 4096,
    centre: [2948, 2048],
    svg:
      '<svg xmlns="http://www.w3.org/2000/svg" width="4096" height="4096"><filter id="t" x="0" y="0" width="1" height="1">' +
      '<feTurbulence baseFrequency="0.01" numOctaves="8" seed="7"/></filter><rect width="4096" height="4096" filter="url(#t)"/>' +
      '<circle cx="2048" cy="2048" r="900" fill="none" stroke="#fff" stroke-width="40"/></svg>',
  },
];

// How fine the map in view is drawn: over a grid of points of the map's visible part, the least,
// among the rasters that show each point, of the best one's pixels for one device pixel (a
// point no raster shows counts 0). A tile's edges are rounded to the device's pixels, which may
// widen a tile narrower than half a tile by one pixel: those count one pixel less.
const finesse = (page: Page) =>
  page.evaluate(() => {
    const dpr = window.devicePixelRatio;
    const toile = document.querySelector('.uv-toile')!.getBoundingClientRect();
    const fond = document.querySelector<HTMLImageElement>('.uv-toile-image');
    if (!fond) return { finesse: 0, tuiles: 0 };
    const carte = fond.getBoundingClientRect();
    const [x0, x1] = [Math.max(toile.left, carte.left), Math.min(toile.right, carte.right)];
    const [y0, y1] = [Math.max(toile.top, carte.top), Math.min(toile.bottom, carte.bottom)];
    const tuiles = [...document.querySelectorAll<HTMLImageElement>('.uv-tuile')];
    const rasters = [fond, ...tuiles]
      .filter((i) => i.complete && i.naturalWidth > 0)
      .map((i) => {
        const r = i.getBoundingClientRect();
        const ecran = r.width * dpr;
        return { r, finesse: i.naturalWidth / (i.naturalWidth < 512 ? Math.max(1, ecran - 1) : ecran) };
      });
    let pire = Infinity;
    for (let a = 0; a < 24; a++)
      for (let b = 0; b < 12; b++) {
        const [x, y] = [x0 + ((a + 0.5) * (x1 - x0)) / 24, y0 + ((b + 0.5) * (y1 - y0)) / 12];
        const la = Math.max(
          0,
          ...rasters.filter(({ r }) => x >= r.left && x < r.right && y >= r.top && y < r.bottom).map((p) => p.finesse),
        );
        pire = Math.min(pire, la);
      }
    return { finesse: pire, tuiles: tuiles.length };
  });

// Whether the tiles show the picture: at a grid of points of the map in view, the colour of the
// finest raster there against that of the whole drawing, which is blurred at such a zoom but of
// the same colours: a blank or misplaced tile disagrees. The share of points where they agree
// (large letters drawn sharp over their blur disagree at some).
const accord = (page: Page) =>
  page.evaluate(async () => {
    const fond = document.querySelector<HTMLImageElement>('.uv-toile-image')!;
    const tuiles = [...document.querySelectorAll<HTMLImageElement>('.uv-tuile')].filter((i) => i.complete && i.naturalWidth > 0);
    const couleur = (img: HTMLImageElement, x: number, y: number) => {
      const r = img.getBoundingClientRect();
      const c = document.createElement('canvas');
      c.width = c.height = 1;
      const ctx = c.getContext('2d')!;
      const [u, v] = [((x - r.left) / r.width) * img.naturalWidth, ((y - r.top) / r.height) * img.naturalHeight];
      ctx.drawImage(img, Math.floor(u), Math.floor(v), 1, 1, 0, 0, 1, 1);
      return [...ctx.getImageData(0, 0, 1, 1).data];
    };
    const toile = document.querySelector('.uv-toile')!.getBoundingClientRect();
    const carte = fond.getBoundingClientRect();
    const [x0, x1] = [Math.max(toile.left, carte.left), Math.min(toile.right, carte.right)];
    const [y0, y1] = [Math.max(toile.top, carte.top), Math.min(toile.bottom, carte.bottom)];
    let accordes = 0;
    let n = 0;
    for (let a = 0; a < 12; a++)
      for (let b = 0; b < 6; b++) {
        const [x, y] = [x0 + ((a + 0.5) * (x1 - x0)) / 12, y0 + ((b + 0.5) * (y1 - y0)) / 6];
        const tuile = tuiles.find((i) => {
          const r = i.getBoundingClientRect();
          return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
        });
        if (!tuile) continue;
        n++;
        const [p, q] = [couleur(tuile, x, y), couleur(fond, x, y)];
        if (p.every((v, k) => Math.abs(v - q[k]) <= 64)) accordes++;
      }
    return n ? accordes / n : 1;
  });

interface Mesure {
  pic: number;
  ms: number;
  tuiles: number;
  accord: number;
}

// How the view gets where it is measured: the map's default, the largest zoom as the last visit
// left it, or the mouse wheel turned from the default view over a name until the largest zoom.
type Zoom = 'défaut' | 'le plus grand' | 'à la molette';

// The map page of project `m` in a context of its own at that density, at that zoom, waited for
// until it is sharp: the renderer's peak, the time it took and the tiles it shows.
async function page_carte(navigateur: Browser, s: Serveur, m: string, carte: Carte, densite: number, zoom: Zoom, capture?: string) {
  const autres = await rendus(navigateur);
  const { contexte, page } = await ouvrir_contexte(navigateur, s, 'fr-FR', densite);
  try {
    return await sous_plafond(navigateur, PLAFOND, async (): Promise<Mesure> => {
      const debut = Date.now();
      const fragment = `#/m/${m}/univers/carte`;
      await ouvrir(page, s, fragment);
      await page.locator('.uv-toile-image').waitFor();
      if (zoom === 'à la molette') {
        const boite = (await page.locator('.uv-toile').boundingBox())!;
        const fond = (await page.locator('.uv-toile-image').boundingBox())!;
        await expect.poll(async () => (await finesse(page)).finesse, { timeout: ATTENTE }).toBeGreaterThanOrEqual(1);
        // Over the name, each turn of the wheel zooms four and a half times.
        await page.mouse.move(
          fond.x + (carte.centre[0] / carte.largeur) * fond.width,
          fond.y + (carte.centre[1] / carte.hauteur) * fond.height,
        );
        for (let i = 0; i < 4; i++) await page.mouse.wheel(0, -1000);
        expect(boite.width).toBeGreaterThan(0);
      }
      if (zoom === 'le plus grand') {
        const boite = (await page.locator('.uv-toile').boundingBox())!;
        const vue = {
          zoom: ZOOM_MAX,
          x: boite.width / 2 - carte.centre[0] * ZOOM_MAX,
          y: boite.height / 2 - carte.centre[1] * ZOOM_MAX,
        };
        await ouvrir(page, s, fragment, { 'zarn-atlas-voir': JSON.stringify({ ...vue, m, tout: false }) });
      }
      await expect.poll(async () => (await finesse(page)).finesse, { timeout: ATTENTE }).toBeGreaterThanOrEqual(1);
      const { tuiles } = await finesse(page);
      const juste = await accord(page);
      expect(juste, `${carte.nom} : les tuiles ne montrent pas l'image`).toBeGreaterThanOrEqual(0.6);
      const ms = Date.now() - debut;
      if (capture) await capturer(page, 'cartes_nettes', capture);
      return { pic: (await memoire_page(navigateur, page, autres)).pic, ms, tuiles, accord: juste };
    });
  } finally {
    await contexte.close();
  }
}

describe('SVG maps drawn for what the screen shows', () => {
  test('are sharp at every zoom and density, the page within what it may hold', async ({ navigateur, zarn, page }) => {
    for (const carte of CARTES) {
      const m = await creer_projet(page, zarn, carte.nom);
      const r = await page.request.post(
        `${zarn.base}/api/mangas/${m}/univers/images?largeur=${carte.largeur}&hauteur=${carte.hauteur}&nom=${encodeURIComponent(carte.nom)}`,
        { data: Buffer.from(carte.svg) },
      );
      expect(r.status(), carte.nom).toBe(200);
      for (const densite of [1, 2])
        for (const zoom of ['défaut', 'le plus grand', 'à la molette'] as const) {
          // The wheel once, on the ordinary map.
          if (zoom === 'à la molette' && (carte.largeur !== 1600 || densite !== 2)) continue;
          const capture =
            densite === 1 && carte.largeur !== 4096 ? `${carte.largeur}-${zoom === 'défaut' ? 'entiere' : 'de-pres'}` : undefined;
          const mesure = await page_carte(navigateur, zarn, m, carte, densite, zoom, capture);
          console.log(
            `${carte.nom}, ${densite}×, zoom ${zoom} : ${mesure.tuiles} tuiles (accord ${mesure.accord.toFixed(2)}), ` +
              `pic ${(mesure.pic / MIO).toFixed(0)} Mio, nette en ${(mesure.ms / 1000).toFixed(1)} s`,
          );
          expect(mesure.pic, `${carte.nom}, ${densite}×, zoom ${zoom}`).toBeLessThan(BUDGET_PAGE);
        }
    }
  }, 1_800_000);
});
