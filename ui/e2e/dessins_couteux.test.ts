// SVG pictures that cost the page far more than their bytes say, against the real zarn: markers
// whose paths place further markers, clip paths applied through clip paths, heavy copies, patterns
// and filters over the whole picture, a raster picture carried inside. Each is refused where it
// comes in (an import, an emblem) or, stored by an older version, never drawn; and the largest of
// each kind that the bound lets in draws on the map and as an emblem within what a page may hold.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Browser, Page } from 'playwright-core';
import { describe } from 'vitest';
import { capturer, demarrer_zarn, expect, ouvrir, ouvrir_contexte, test, type Serveur } from './harnais';
import { BUDGET_PAGE, memoire_page, sous_plafond } from './memoire';
import { creer_projet } from './projet';
import { png_uni } from '../outils/png_uni.mjs';

const MIO = 1024 * 1024;
// A renderer past this is stopped at once: the test has failed, the machine is spared.
const PLAFOND = 2 * BUDGET_PAGE;

const DEBUT = '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 1600 1200" width="1600" height="1200">';
const repete = (n: number, f: (i: number) => string) => Array.from({ length: n }, (_, i) => f(i)).join('');
// Path data of n vertices, a zigzag within a 40-unit square.
const zigzag = (n: number) => `M0 0${repete(n - 1, (i) => (i % 2 ? 'l4-9' : 'l4 9'))}`;
const traverse = (segments: number) => `M0 0${repete(segments, (i) => `L${(i * 7) % 1600} ${(i * 13) % 1200}`)}`;
const copies = (modele: string, n: number) => `${DEBUT}<defs>${modele}</defs>${repete(n, (i) => `<use href="#m" y="${i % 1200}"/>`)}</svg>`;

interface Genre {
  nom: string;
  // The picture of size n (vertices, fan-out, count, copies, pixels...).
  svg: (n: number) => string | Promise<string>;
  // The size it was found at, far past any page's budget.
  hostile: number;
}

const GENRES: Genre[] = [
  {
    nom: 'marqueurs en chaîne',
    // Four markers, each drawing a path of n vertices that places the one below; a path placing the last.
    svg: (n) =>
      `${DEBUT}<defs><marker id="m0" markerWidth="4" markerHeight="4"><circle r="1"/></marker>${repete(
        4,
        (i) =>
          `<marker id="m${i + 1}" markerWidth="40" markerHeight="40"><path d="${zigzag(n)}" fill="none" stroke="#000" marker-mid="url(#m${i})"/></marker>`,
      )}</defs><path d="${zigzag(n)}" fill="none" stroke="#000" marker-mid="url(#m4)"/></svg>`,
    hostile: 100,
  },
  {
    nom: 'découpes imbriquées',
    // Six clip paths of n rects, each rect clipped by the clip path below.
    svg: (n) =>
      `${DEBUT}<defs><clipPath id="c0"><rect width="800" height="600"/></clipPath>${repete(
        6,
        (i) =>
          `<clipPath id="c${i + 1}">${repete(n, (j) => `<rect x="${j}" width="700" height="500" clip-path="url(#c${i})"/>`)}</clipPath>`,
      )}</defs><rect width="1600" height="1200" clip-path="url(#c6)"/></svg>`,
    hostile: 10,
  },
  {
    nom: 'rectangles',
    svg: (n) => `${DEBUT}${repete(n, (i) => `<rect x="${i % 1600}" y="${(i * 7) % 1200}" width="3" height="3" fill="#a53"/>`)}</svg>`,
    hostile: 199_990,
  },
  {
    nom: 'chemin de 20 000 segments copié',
    svg: (n) => copies(`<path id="m" fill="none" stroke="#000" d="${traverse(20_000)}"/>`, n),
    hostile: 99_000,
  },
  {
    nom: 'texte de 20 000 caractères copié',
    svg: (n) => copies(`<text id="m" font-size="3">${'abcdefghij '.repeat(1819).slice(0, 20_000)}</text>`, n),
    hostile: 99_000,
  },
  {
    nom: 'feuille de 20 000 déclarations copiée',
    svg: (n) =>
      copies(`<g id="m"><style>${repete(20_000, (i) => `.c${i}{fill:#a53}`)}</style><rect class="c1" width="2" height="2"/></g>`, n),
    hostile: 99_000,
  },
  {
    nom: 'motifs grands comme l’image',
    svg: (n) =>
      `${DEBUT}<defs><pattern id="p" width="1600" height="1200" patternUnits="userSpaceOnUse"><circle r="500" cx="800" cy="600"/></pattern></defs>${repete(
        n,
        (i) => `<rect x="${i % 7}" width="1600" height="1200" fill="url(#p)"/>`,
      )}</svg>`,
    hostile: 100,
  },
  {
    nom: 'filtres grands comme l’image',
    svg: (n) =>
      `${DEBUT}<defs><filter id="f"><feGaussianBlur stdDeviation="5"/></filter></defs>${repete(
        n,
        (i) => `<rect x="${i % 7}" width="1600" height="1200" fill="#a53" filter="url(#f)"/>`,
      )}</svg>`,
    hostile: 100,
  },
  {
    nom: 'image incorporée',
    svg: async (n) =>
      `${DEBUT}<image width="1600" height="1200" href="data:image/png;base64,${(await png_uni(n)).toString('base64')}"/></svg>`,
    hostile: 16_000,
  },
];

const JETON = (s: Serveur) => ({ 'x-zarn-jeton': s.jeton });

// Imports a picture as the author does: the reply's status, and its sentence when refused.
async function importer(page: Page, s: Serveur, m: string, svg: string, nom: string) {
  const r = await page.request.post(`${s.base}/api/mangas/${m}/univers/images?largeur=1600&hauteur=1200&nom=${encodeURIComponent(nom)}`, {
    headers: { ...JETON(s), 'content-type': 'image/svg+xml' },
    data: Buffer.from(svg),
  });
  return { statut: r.status(), message: r.status() === 200 ? '' : ((await r.json()) as { message: string }).message };
}

interface Systeme {
  id: number;
  embleme: { symbole: string; couleur: string; cadre: string; contour: string; image: string };
}

// What an emblem's picture may weigh, as a data address (the server's bound): past it, the picture
// goes for its weight alone.
const embleme_admis = (svg: string) => 'data:image/svg+xml;base64,'.length + 4 * Math.ceil(Buffer.byteLength(svg) / 3) <= 409_664;

// A new system of the project: its id.
async function creer_systeme(page: Page, s: Serveur, m: string, nom: string): Promise<number> {
  const r = await page.request.post(`${s.base}/api/mangas/${m}/pouvoir/systemes`, { headers: JETON(s), data: { nom, nature: 'magie' } });
  expect(r.status()).toBe(200);
  return ((await r.json()) as { id: number }).id;
}

// Saves the system with the picture as its emblem: the emblem's picture as stored.
async function poser_embleme(page: Page, s: Serveur, m: string, id: number, svg: string): Promise<string> {
  const etat = (await (await page.request.get(`${s.base}/api/mangas/${m}/pouvoir`, { headers: JETON(s) })).json()) as {
    systemes: Systeme[];
  };
  const systeme = etat.systemes.find((x) => x.id === id)!;
  systeme.embleme = {
    symbole: 'feu',
    couleur: '#e89b2f',
    cadre: 'rond',
    contour: 'plein',
    image: `data:image/svg+xml;base64,${Buffer.from(svg).toString('base64')}`,
  };
  const r = await page.request.post(`${s.base}/api/mangas/${m}/pouvoir/systemes/${id}`, { headers: JETON(s), data: systeme });
  expect(r.status()).toBe(200);
  return ((await r.json()) as { systemes: Systeme[] }).systemes.find((x) => x.id === id)!.embleme.image;
}

// The largest size in [1, haut] that `admis` takes, `haut` itself refused: what the bound lets in.
async function plus_grand(haut: number, admis: (n: number) => Promise<boolean>): Promise<number> {
  expect(await admis(haut), `la taille ${haut} devrait être refusée`).toBe(false);
  if (!(await admis(1))) return 0;
  let [bas, refuse] = [1, haut];
  while (refuse - bas > 1) {
    const milieu = Math.floor((bas + refuse) / 2);
    if (await admis(milieu)) bas = milieu;
    else refuse = milieu;
  }
  return bas;
}

const image_dessinee = (page: Page, selecteur: string) =>
  expect
    .poll(
      () =>
        page
          .locator(selecteur)
          .first()
          .evaluate((img: HTMLImageElement) => img.src.startsWith('blob:') && img.complete),
      {
        timeout: 120_000,
      },
    )
    .toBe(true);

// A screen opened in a context of its own (a page process of its own), drawn, its screenshots kept
// when `capture` names them: the page's peak memory.
async function pic_ecran(
  navigateur: Browser,
  s: Serveur,
  fragment: string,
  dessinee: (page: Page) => Promise<unknown>,
  capture?: string,
): Promise<number> {
  const { contexte, page } = await ouvrir_contexte(navigateur, s);
  try {
    return await sous_plafond(navigateur, PLAFOND, async () => {
      await ouvrir(page, s, fragment);
      await dessinee(page);
      // A frame painted with it, as the author sees it.
      await page.screenshot({ timeout: 120_000 });
      if (capture) await capturer(page, 'dessins_couteux', capture);
      return (await memoire_page(navigateur, page)).pic;
    });
  } finally {
    await contexte.close();
  }
}

// The map's picture, and its drawing canvas painted again over it: the canvas paints parchment
// where there is no picture yet, and does not paint again when the picture arrives, so the
// author's way to see it, "Voir toute la carte", is taken; the canvas then lets it show.
const carte_dessinee = async (page: Page) => {
  await image_dessinee(page, '.uv-toile img');
  await page.getByRole('button', { name: 'Voir toute la carte' }).click();
  await expect
    .poll(
      () =>
        page
          .locator('.uv-toile-dessin')
          .evaluate((t: HTMLCanvasElement) => t.getContext('2d')!.getImageData(t.width / 2, t.height / 2, 1, 1).data[3]),
      { timeout: 120_000 },
    )
    .toBe(0);
};
const emblemes_dessines = (page: Page) =>
  expect
    .poll(
      () => page.locator('img.pv-embleme').evaluateAll((imgs: HTMLImageElement[]) => imgs.length > 0 && imgs.every((i) => i.complete)),
      {
        timeout: 120_000,
      },
    )
    .toBe(true);

// A zarn of its own, a page on it and a project to try pictures on, all stopped once `corps` ends.
async function avec_essais(navigateur: Browser, corps: (zarn: Serveur, page: Page, essai: string) => Promise<void>) {
  const zarn = await demarrer_zarn();
  try {
    const { contexte, page } = await ouvrir_contexte(navigateur, zarn);
    try {
      await corps(zarn, page, await creer_projet(page, zarn, 'Essais'));
    } finally {
      await contexte.close();
    }
  } finally {
    await zarn.arreter();
  }
}

describe('pictures that would cost the page too much to draw', () => {
  test('are refused where they come in, and never drawn when an older version stored them', async ({ navigateur }) => {
    // Imported as a map or saved as an emblem: refused, saying why; the emblem keeps its symbol.
    const zarn = await demarrer_zarn();
    try {
      const { contexte, page } = await ouvrir_contexte(navigateur, zarn);
      const m = await creer_projet(page, zarn, 'Atlas');
      const systeme = await creer_systeme(page, zarn, m, 'Souffle');
      for (const g of GENRES) {
        const svg = await g.svg(g.hostile);
        const r = await importer(page, zarn, m, svg, g.nom);
        expect(r.statut, g.nom).toBe(422);
        expect(r.message, g.nom).toMatch(/^Cette image SVG /);
        if (embleme_admis(svg)) expect(await poser_embleme(page, zarn, m, systeme, svg), g.nom).toBe('');
      }
      await contexte.close();
    } finally {
      await zarn.arreter();
    }

    // Stored by an older version, each a map picture of one project and one the emblem of a
    // system: the start's cleaning keeps them as they are, and the screens draw none of them.
    const donnees = mkdtempSync(join(tmpdir(), 'zarn-e2e-couteux-'));
    try {
      const premier = await demarrer_zarn({ ZARN_DONNEES: donnees });
      await premier.arreter();
      const fichiers: string[] = [];
      for (const [i, g] of GENRES.entries()) {
        fichiers.push(join(donnees, `couteux-${i}.svg`));
        writeFileSync(fichiers[i], await g.svg(g.hostile));
      }
      const embleme = JSON.stringify({
        symbole: 'feu',
        couleur: '',
        cadre: 'rond',
        contour: 'plein',
        image: `data:image/svg+xml;base64,${Buffer.from(await GENRES[0].svg(GENRES[0].hostile)).toString('base64')}`,
      });
      execFileSync('sqlite3', [join(donnees, 'zarn.sqlite')], {
        input:
          "INSERT INTO manga (titre) VALUES ('Atlas');" +
          fichiers
            .map(
              (f, i) =>
                'INSERT INTO lore_image (manga_id, nom, genre_image, largeur, hauteur, origine, image) ' +
                `VALUES ((SELECT max(id) FROM manga), 'Couteuse ${i}', 'image/svg+xml', 1600, 1200, 'import', readfile('${f}'));`,
            )
            .join('') +
          'INSERT INTO lore_carte (manga_id, donnees) VALUES ((SELECT max(id) FROM manga), ' +
          `'{"largeur":1600,"hauteur":1200,"image":' || (SELECT max(id) FROM lore_image) || '}');` +
          "INSERT INTO pouvoir_systeme (manga_id, nom, donnees) VALUES ((SELECT max(id) FROM manga), 'Souffle', " +
          `'{"nom":"Souffle","embleme":${embleme}}');` +
          "INSERT OR REPLACE INTO synchro_etat (cle, valeur) VALUES ('nettoyage_svg', '2');",
      });
      const zarn2 = await demarrer_zarn({ ZARN_DONNEES: donnees });
      try {
        const { contexte, page } = await ouvrir_contexte(navigateur, zarn2);
        const m = String(
          ((await (await page.request.get(`${zarn2.base}/api/mangas`, { headers: JETON(zarn2) })).json()) as Array<{ id: number }>)[0].id,
        );
        // The stored bytes stay the author's.
        const gardees = execFileSync(
          'sqlite3',
          [join(donnees, 'zarn.sqlite'), 'SELECT count(*) FROM lore_image WHERE length(image) > 1000'],
          {
            encoding: 'utf8',
          },
        );
        expect(Number(gardees)).toBe(GENRES.length);
        await contexte.close();
        const pics = {
          dessinees: await pic_ecran(
            navigateur,
            zarn2,
            `#/m/${m}/univers/carte/styles`,
            async (p) => {
              await expect.poll(() => p.locator('.uv-dessinee img').count()).toBe(GENRES.length);
              await expect
                .poll(() => p.locator('.uv-dessinee img').evaluateAll((imgs: HTMLImageElement[]) => imgs.every((i) => i.complete)), {
                  timeout: 120_000,
                })
                .toBe(true);
            },
            'dessinees-refusees',
          ),
          carte: await pic_ecran(navigateur, zarn2, `#/m/${m}/univers/carte`, carte_dessinee, 'carte-refusee'),
          pouvoir: await pic_ecran(
            navigateur,
            zarn2,
            `#/m/${m}/pouvoir`,
            (p) => p.locator('.pv-embleme').first().waitFor(),
            'embleme-refuse',
          ),
        };
        console.log(
          `pics des écrans, images refusées : ${JSON.stringify(Object.fromEntries(Object.entries(pics).map(([k, v]) => [k, `${(v / MIO).toFixed(0)} Mio`])))}`,
        );
        for (const [ecran, pic] of Object.entries(pics)) expect(pic, ecran).toBeLessThan(BUDGET_PAGE);
      } finally {
        await zarn2.arreter();
      }
    } finally {
      rmSync(donnees, { recursive: true, force: true });
    }
  }, 600_000);

  test('the largest picture the bound lets in, of each kind, draws on the map within what a page may hold', async ({ navigateur }) => {
    await avec_essais(navigateur, async (zarn, page, essai) => {
      // One project per kind: each screen shows that picture alone.
      const mangas: Array<{ genre: string; n: number; m: string }> = [];
      for (const g of GENRES) {
        const n = await plus_grand(g.hostile, async (k) => (await importer(page, zarn, essai, await g.svg(k), g.nom)).statut === 200);
        expect(n, g.nom).toBeGreaterThan(0);
        const m = await creer_projet(page, zarn, g.nom);
        expect((await importer(page, zarn, m, await g.svg(n), g.nom)).statut).toBe(200);
        mangas.push({ genre: g.nom, n, m });
      }
      // The map draws the picture whole, over its tiles: a drawn map's thumbnail of one picture
      // peaked lower for every kind, so the map is the screen that proves the bound.
      for (const [i, { genre, n, m }] of mangas.entries()) {
        const carte = await pic_ecran(navigateur, zarn, `#/m/${m}/univers/carte`, carte_dessinee, `carte-${i}`);
        console.log(`${genre} : ${n} au plus ; pic de la carte ${(carte / MIO).toFixed(0)} Mio`);
        expect(carte, `${genre} ${n}, carte`).toBeLessThan(BUDGET_PAGE);
      }
    });
  }, 1_800_000);

  test('the largest emblem the bound lets in, of each kind, draws with the others on the power screen', async ({ navigateur }) => {
    await avec_essais(navigateur, async (zarn, page, essai) => {
      const m = await creer_projet(page, zarn, 'Insignes');
      const essai_systeme = await creer_systeme(page, zarn, essai, 'Essai');
      const tailles: string[] = [];
      for (const g of GENRES) {
        // Past what an emblem may weigh, the picture goes for its weight alone.
        const n = await plus_grand(g.hostile, async (k) => {
          const svg = await g.svg(k);
          return embleme_admis(svg) && (await poser_embleme(page, zarn, essai, essai_systeme, svg)) !== '';
        });
        if (n > 0) expect(await poser_embleme(page, zarn, m, await creer_systeme(page, zarn, m, g.nom), await g.svg(n))).not.toBe('');
        tailles.push(`${g.nom} ${n}`);
      }
      const pic = await pic_ecran(navigateur, zarn, `#/m/${m}/pouvoir`, emblemes_dessines);
      console.log(`emblèmes au plus lourd (${tailles.join(', ')}) : pic de la page ${(pic / MIO).toFixed(0)} Mio`);
      expect(pic).toBeLessThan(BUDGET_PAGE);
    });
  }, 1_800_000);
});
