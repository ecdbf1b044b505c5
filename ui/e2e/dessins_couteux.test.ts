// SVG pictures that would cost a page far more than their bytes say, against the real zarn: markers
// named by CSS variables, SMIL changing paths and classes, a gradient of thousands of stops on
// thousands of shapes, a GIF whose frame is far larger than its screen, CSS filters over nested
// opacity and blend layers, markers placing markers, clip paths through clip paths. The page never
// draws one itself: the server draws each, bounded, and the screens show its raster. Each picture
// is refused where it comes in (an import, the emblem editor) or shows on the map, in "Cartes
// dessinées" and as an emblem within what a page may hold; stored by an older version, it shows as
// its drawing or a named placeholder.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Browser, Page } from 'playwright-core';
import { describe } from 'vitest';
import { capturer, demarrer_zarn, expect, ouvrir, ouvrir_contexte, test, type Serveur } from './harnais';
import { BUDGET_PAGE, memoire_page, rendus, sous_plafond } from './memoire';
import { api, creer_projet } from './projet';

const MIO = 1024 * 1024;
// A renderer past this is stopped at once: the test has failed, the machine is spared.
const PLAFOND = 2 * BUDGET_PAGE;
// How long a screen may take to settle on a loaded machine; the times are logged for the note.
const ATTENTE = 120_000;

const DEBUT = '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 1600 1200" width="1600" height="1200">';
const repete = (n: number, f: (i: number) => string) => Array.from({ length: n }, (_, i) => f(i)).join('');
// n vertices zigzagging within a 40-unit square, as path data and as points.
const zigzag = (n: number) => `M0 0${repete(n - 1, (i) => (i % 2 ? 'l4-9' : 'l4 9'))}`;
const points = (n: number) => repete(n, (i) => `${(i * 4) % 40},${i % 2 ? 0 : 9} `);
const MARQUEUR_0 = '<marker id="m0" markerWidth="4" markerHeight="4"><circle r="1"/></marker>';
// Four markers of n-vertex paths, each placing the one below as `pose(i)` says, and a path placing the last.
const chaine = (n: number, pose: (i: number) => string, avant = '') =>
  `${DEBUT}${avant}<defs>${MARQUEUR_0}${repete(
    4,
    (i) =>
      `<marker id="m${i + 1}" markerWidth="40" markerHeight="40"><path d="${zigzag(n)}" fill="none" stroke="#000" ${pose(i)}/></marker>`,
  )}</defs><path d="${zigzag(n)}" fill="none" stroke="#000" ${pose(4)}/></svg>`;

// A GIF whose logical screen says 1x1 and whose one frame is `cote` pixels square, all of colour 0:
// its LZW codes written without walking the pixels (each code one pixel longer than the last).
function gif_sous_ecran(cote: number): Buffer {
  const octets: number[] = [];
  let acc = 0;
  let nb = 0;
  const ecrire = (code: number, taille: number) => {
    acc |= code << nb;
    nb += taille;
    while (nb >= 8) {
      octets.push(acc & 0xff);
      acc >>>= 8;
      nb -= 8;
    }
  };
  const [EFFACER, FIN, PREMIER] = [4, 5, 6];
  const code = (longueur: number) => (longueur === 1 ? 0 : longueur + 4);
  let taille = 3;
  let suivant = PREMIER;
  let reste = cote * cote - 1;
  let courant = 1;
  ecrire(EFFACER, taille);
  while (reste > 0) {
    const k = Math.min(reste, Math.max(1, suivant - 5) - courant);
    courant += k;
    reste -= k;
    if (reste === 0) break;
    ecrire(code(courant), taille);
    if (suivant === 4096) {
      ecrire(EFFACER, taille);
      [suivant, taille] = [PREMIER, 3];
    } else {
      if (suivant >= 1 << taille) taille++;
      suivant++;
    }
    courant = 1;
    reste--;
  }
  ecrire(code(courant), taille);
  ecrire(FIN, taille);
  if (nb > 0) octets.push(acc & 0xff);
  const blocs: number[] = [];
  for (let i = 0; i < octets.length; i += 255) {
    const b = octets.slice(i, i + 255);
    blocs.push(b.length, ...b);
  }
  const u16 = (n: number) => [n & 0xff, n >> 8];
  return Buffer.from([
    ...Buffer.from('GIF89a'),
    ...u16(1),
    ...u16(1),
    0x91,
    0,
    0,
    ...[0, 0, 0, 255, 255, 255, 200, 80, 40, 40, 80, 200],
    0x2c,
    ...u16(0),
    ...u16(0),
    ...u16(cote),
    ...u16(cote),
    0,
    2,
    ...blocs,
    0,
    0x3b,
  ]);
}

interface Image {
  nom: string;
  svg: () => string;
}

const IMAGES: Image[] = [
  {
    nom: 'marqueurs nommés par des variables CSS',
    svg: () => chaine(100, (i) => `style="marker-mid:var(--m${i})"`, `<style>svg{${repete(5, (i) => `--m${i}:url(#m${i});`)}}</style>`),
  },
  {
    nom: 'SMIL changeant chemins, points et classes',
    svg: () =>
      `${DEBUT}<style>.v{marker-mid:url(#m4)}</style><defs>${MARQUEUR_0}${repete(
        4,
        (i) =>
          `<marker id="m${i + 1}" markerWidth="40" markerHeight="40"><path d="M0 0" fill="none" stroke="#000" marker-mid="url(#m${i})">` +
          `<set attributeName="d" to="${zigzag(100)}" begin="0s" fill="freeze"/></path></marker>`,
      )}</defs><polyline points="0,0" class="u" fill="none" stroke="#000">` +
      `<animate attributeName="points" to="${points(100)}" dur="0.01s" fill="freeze"/>` +
      `<set attributeName="class" to="v" begin="0s" fill="freeze"/></polyline></svg>`,
  },
  {
    nom: 'dégradé de 4 001 arrêts sur 10 000 formes',
    svg: () =>
      `${DEBUT}<defs><linearGradient id="g">${repete(
        4001,
        (i) =>
          `<stop offset="${(i / 4000).toFixed(4)}" stop-color="#${((i * 2654435761) >>> 8).toString(16).padStart(6, '0').slice(0, 6)}"/>`,
      )}</linearGradient><rect id="r" width="1600" height="1200" fill="url(#g)"/>` +
      ['r', 'a', 'b', 'c'].map((de, i) => `<g id="${'abcd'[i]}">${repete(10, () => `<use href="#${de}"/>`)}</g>`).join('') +
      `</defs><use href="#d"/></svg>`,
  },
  {
    nom: 'GIF de 9 000 × 9 000 sous un écran de 1 × 1',
    svg: () => `${DEBUT}<image width="1600" height="1200" href="data:image/gif;base64,${gif_sous_ecran(9000).toString('base64')}"/></svg>`,
  },
  {
    nom: 'filtres CSS sur opacités et fusions imbriquées',
    svg: () =>
      `${DEBUT}<style>.f{filter:blur(30px) drop-shadow(0 0 40px #000) blur(20px)}</style>` +
      '<g opacity=".95" style="mix-blend-mode:multiply;isolation:isolate">'.repeat(20) +
      repete(50, (i) => `<rect class="f" x="${i}" width="1600" height="1200" fill="#a53" opacity=".9"/>`) +
      '</g>'.repeat(20) +
      '</svg>',
  },
  { nom: 'marqueurs en chaîne', svg: () => chaine(100, (i) => `marker-mid="url(#m${i})"`) },
  {
    nom: 'découpes imbriquées',
    // Six clip paths of ten rects, each rect clipped by the clip path below.
    svg: () =>
      `${DEBUT}<defs><clipPath id="c0"><rect width="800" height="600"/></clipPath>${repete(
        6,
        (i) =>
          `<clipPath id="c${i + 1}">${repete(10, (j) => `<rect x="${j}" width="700" height="500" clip-path="url(#c${i})"/>`)}</clipPath>`,
      )}</defs><rect width="1600" height="1200" clip-path="url(#c6)"/></svg>`,
  },
];

// The server's own bound on a drawing's wall time (300 s), and some: an import waits for its drawing
// however busy the machine is.
const ATTENTE_IMPORT = 360_000;

// Imports a picture as the author does: the reply's status, and its code and sentence when refused.
async function importer(page: Page, s: Serveur, m: string, svg: string, nom: string) {
  const r = await page.request.post(`${s.base}/api/mangas/${m}/univers/images?largeur=1600&hauteur=1200&nom=${encodeURIComponent(nom)}`, {
    data: Buffer.from(svg),
    timeout: ATTENTE_IMPORT,
  });
  const corps = r.status() === 200 ? { code: '', message: '' } : ((await r.json()) as { code: string; message: string });
  return { statut: r.status(), ...corps };
}

async function creer_systeme(page: Page, s: Serveur, m: string, nom: string): Promise<string> {
  return String((await api(page, s).post<{ id: number }>(`/mangas/${m}/pouvoir/systemes`, { nom, nature: 'magie' })).id);
}

// The picture picked in the emblem editor and kept: true when the editor took it, false when it
// refused it on the page (its sentence shown, nothing kept).
async function embleme_par_l_editeur(page: Page, s: Serveur, m: string, systeme: string, svg: string): Promise<boolean> {
  await ouvrir(page, s, `#/m/${m}/pouvoir/${systeme}`);
  await page.locator('.pv-entete').getByRole('button', { name: "Changer l'emblème" }).last().click();
  const editeur = page.getByRole('dialog', { name: "L'emblème" });
  await editeur
    .getByLabel('Importer mon image')
    .setInputFiles({ name: 'embleme.svg', mimeType: 'image/svg+xml', buffer: Buffer.from(svg) });
  const apercu = editeur.locator('.pv-apercu img.pv-embleme');
  const refus = editeur.getByRole('alert');
  await expect.poll(async () => (await apercu.count()) + (await refus.count()), { timeout: ATTENTE }).toBeGreaterThan(0);
  if ((await refus.count()) > 0) {
    expect(await refus.textContent()).not.toBe('');
    await editeur.getByRole('button', { name: 'Annuler' }).click();
    return false;
  }
  await expect
    .poll(() => apercu.evaluate((i: HTMLImageElement) => i.src.startsWith('blob:') && i.complete && i.naturalWidth > 0))
    .toBe(true);
  await editeur.getByRole('button', { name: 'Garder cet emblème' }).click();
  await editeur.waitFor({ state: 'detached' });
  return true;
}

// Each screen settled: every picture it asked for shown (its raster decoded) or its placeholder.
const carte_posee = (page: Page) =>
  expect
    .poll(
      () =>
        page.evaluate(() => {
          if (document.querySelector('.uv-sans-carte, .uv-non-dessinee')) return true;
          const img = document.querySelector<HTMLImageElement>('.uv-toile-image');
          return !!img && img.src.startsWith('blob:') && img.complete && img.naturalWidth > 0;
        }),
      { timeout: ATTENTE },
    )
    .toBe(true);
const dessinees_posees = (n: number) => (page: Page) =>
  expect
    .poll(
      () =>
        page.locator('.uv-dessinee').evaluateAll((vignettes) =>
          vignettes.map((v) => {
            if (v.querySelector('.uv-vignette-non-dessinee')) return true;
            const img = v.querySelector('img');
            return !!img && img.src.startsWith('blob:') && img.complete && img.naturalWidth > 0;
          }),
        ),
      { timeout: ATTENTE },
    )
    .toEqual(Array<boolean>(n).fill(true));
const emblemes_poses = (page: Page) =>
  expect
    .poll(
      () =>
        page.evaluate(() => {
          const emblemes = [...document.querySelectorAll('.pv-carte .pv-embleme')];
          return (
            emblemes.length > 0 &&
            emblemes.every(
              (e) =>
                !e.classList.contains('pv-embleme-attente') && (!(e instanceof HTMLImageElement) || (e.complete && e.naturalWidth > 0)),
            )
          );
        }),
      { timeout: ATTENTE },
    )
    .toBe(true);

// The kinds of the pictures the page holds: never an SVG of the author's, as a data address or a blob.
const genres_montres = (page: Page) =>
  page.evaluate(async () => {
    const genres = new Set<string>();
    for (const img of document.querySelectorAll('img')) {
      if (img.src.startsWith('data:')) genres.add(img.src.slice(5, img.src.search(/[;,]/)));
      else if (img.src.startsWith('blob:')) genres.add((await (await fetch(img.src)).blob()).type);
    }
    return [...genres];
  });

interface Pic {
  pic: number;
  ms: number;
}

// A screen opened in a context of its own (a page process of its own), settled, a frame painted
// with it, its screenshots kept when `capture` names them: the page's peak memory (its own
// renderers', not those of the pages that imported the pictures) and the time it took.
async function pic_ecran(
  navigateur: Browser,
  s: Serveur,
  fragment: string,
  posee: (page: Page) => Promise<unknown>,
  capture?: string,
): Promise<Pic> {
  const autres = await rendus(navigateur);
  const { contexte, page } = await ouvrir_contexte(navigateur, s);
  try {
    return await sous_plafond(navigateur, PLAFOND, async () => {
      const debut = Date.now();
      await ouvrir(page, s, fragment);
      await posee(page);
      await page.screenshot({ timeout: ATTENTE });
      const ms = Date.now() - debut;
      for (const g of await genres_montres(page)) expect(['image/png', 'image/jpeg', 'image/webp'], fragment).toContain(g);
      if (capture) await capturer(page, 'dessins_couteux', capture);
      return { pic: (await memoire_page(navigateur, page, autres)).pic, ms };
    });
  } finally {
    await contexte.close();
  }
}

const mio = (p: Pic) => `${(p.pic / MIO).toFixed(0)} Mio en ${(p.ms / 1000).toFixed(1)} s`;

// The three screens of a project whose map rests on the picture and whose one system wears it as
// its emblem: their peaks, logged and held to what a page may hold.
async function trois_ecrans(navigateur: Browser, s: Serveur, m: string, nom: string, images: number, capture?: string) {
  const pics = {
    carte: await pic_ecran(navigateur, s, `#/m/${m}/univers/carte`, carte_posee, capture && `${capture}-carte`),
    dessinees: await pic_ecran(navigateur, s, `#/m/${m}/univers/carte/styles`, dessinees_posees(images), capture && `${capture}-dessinees`),
    pouvoir: await pic_ecran(navigateur, s, `#/m/${m}/pouvoir`, emblemes_poses, capture && `${capture}-pouvoir`),
  };
  console.log(`${nom} : carte ${mio(pics.carte)}, cartes dessinées ${mio(pics.dessinees)}, pouvoir ${mio(pics.pouvoir)}`);
  for (const [ecran, p] of Object.entries(pics)) expect(p.pic, `${nom}, ${ecran}`).toBeLessThan(BUDGET_PAGE);
}

describe('pictures that would cost a page too much to draw', () => {
  test('are refused where they come in, or drawn by the server and shown within what a page may hold', async ({
    navigateur,
    zarn,
    page,
  }) => {
    // One project per picture, made and imported side by side.
    const cas = await Promise.all(
      IMAGES.map(async (i) => {
        const svg = i.svg();
        const m = await creer_projet(page, zarn, i.nom);
        const systeme = await creer_systeme(page, zarn, m, 'Souffle');
        const r = await importer(page, zarn, m, svg, i.nom);
        expect([200, 422], i.nom).toContain(r.statut);
        // Refused, it says why.
        if (r.statut === 422) expect(r.message, i.nom).not.toBe('');
        return { ...i, svg, m, systeme, importee: r.statut === 200, refus: r.code };
      }),
    );
    // The emblem editor sends each picture to be drawn at once and keeps it only once drawn.
    for (const c of cas) {
      const pris = await embleme_par_l_editeur(page, zarn, c.m, c.systeme, c.svg);
      console.log(
        `${c.nom} : ${c.importee ? 'importée' : `refusée à l'import (${c.refus})`}, ${pris ? 'emblème gardé' : "emblème refusé par l'éditeur"}`,
      );
    }
    for (const c of cas) await trois_ecrans(navigateur, zarn, c.m, c.nom, c.importee ? 1 : 0);
  }, 1_800_000);

  test('stored by an older version, show as their drawing or a named placeholder, never drowning the page', async ({ navigateur }) => {
    // A data folder that outlives one start: made by the first, then, zarn stopped, given what an
    // older version stored: each picture the map of a project of its own and its system's emblem.
    const donnees = mkdtempSync(join(tmpdir(), 'zarn-e2e-couteux-'));
    try {
      const premier = await demarrer_zarn({ ZARN_DONNEES: donnees });
      await premier.arreter();
      const sql: string[] = [];
      for (const [i, image] of IMAGES.entries()) {
        const fichier = join(donnees, `couteuse-${i}.svg`);
        writeFileSync(fichier, image.svg());
        const embleme = JSON.stringify({
          symbole: 'feu',
          couleur: '',
          cadre: 'rond',
          contour: 'plein',
          image: `data:image/svg+xml;base64,${Buffer.from(image.svg()).toString('base64')}`,
        });
        sql.push(
          `INSERT INTO manga (titre) VALUES ('${image.nom.replace(/'/g, "''")}');`,
          'INSERT INTO lore_image (manga_id, nom, genre_image, largeur, hauteur, origine, image) ' +
            `VALUES ((SELECT max(id) FROM manga), 'Couteuse ${i}', 'image/svg+xml', 1600, 1200, 'import', readfile('${fichier}'));`,
          'INSERT INTO lore_carte (manga_id, donnees) VALUES ((SELECT max(id) FROM manga), ' +
            `'{"largeur":1600,"hauteur":1200,"image":' || (SELECT max(id) FROM lore_image) || '}');`,
          `INSERT INTO pouvoir_systeme (manga_id, nom, donnees) VALUES ((SELECT max(id) FROM manga), 'Souffle', '{"nom":"Souffle","embleme":${embleme}}');`,
        );
      }
      execFileSync('sqlite3', [join(donnees, 'zarn.sqlite')], { input: sql.join('') });
      const zarn = await demarrer_zarn({ ZARN_DONNEES: donnees });
      try {
        const { contexte, page } = await ouvrir_contexte(navigateur, zarn);
        const mangas = await api(page, zarn).get<Array<{ id: number; titre: string }>>('/mangas');
        await contexte.close();
        for (const [i, image] of IMAGES.entries()) {
          const m = String(mangas.find((x) => x.titre === image.nom)!.id);
          await trois_ecrans(navigateur, zarn, m, `${image.nom} (version précédente)`, 1, i === 0 ? 'ancienne' : undefined);
        }
      } finally {
        await zarn.arreter();
      }
    } finally {
      rmSync(donnees, { recursive: true, force: true });
    }
  }, 1_800_000);
});
