// What an SVG picture costs Chromium to draw, construct by construct: each picture, made here at
// several sizes, is drawn as the map draws it (an <img> of the picture at 1600x1200, the window at
// 1280x820) in a fresh headless Chromium, and the page process's peak resident memory (VmHWM) and
// the time until the frame is on screen are taken. A page that goes past LIMITE_MIO is stopped
// (its page process killed) and reported as such. The cleaner's weights come from these figures.
// Usage: node outils/cout_svg.mjs [case name fragment…]   Settings: LIMITE_MIO (1500), DELAI_S (90).
import { createServer } from 'node:http';
import { spawnSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { CHROMIUM, DRAPEAUX } from './chromium.mjs';
import { png_uni } from './png_uni.mjs';

const LIMITE = Number(process.env.LIMITE_MIO ?? 1500) * 1024 * 1024;
const DELAI = Number(process.env.DELAI_S ?? 90) * 1000;
const MIO = 1024 * 1024;
// Only the cleaner's estimates, nothing drawn.
const MODELE_SEUL = Boolean(process.env.MODELE_SEUL);
// The cleaner's estimate (build/bench/cout_svg), in MiB, or its refusal.
const ESTIMATEUR = process.env.COUT_SVG ?? fileURLToPath(new URL('../../build/bench/cout_svg', import.meta.url));
function estimation(svg) {
  const r = spawnSync(ESTIMATEUR, [], { input: svg, encoding: 'utf8', maxBuffer: 1 << 20 });
  if (r.error) return `(estimateur introuvable : ${ESTIMATEUR})`;
  const sortie = r.stdout.trim();
  return r.status === 0 ? `${(Number(sortie) / MIO).toFixed(0)} Mio` : sortie;
}
// The width the picture is drawn at (its height three quarters of it).
const LARGEUR = Number(process.env.LARGEUR ?? 1600);

const debut = (extra = '') =>
  `<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" viewBox="0 0 1600 1200" ${extra}>`;
const seg = (k) => {
  let d = 'M0 0';
  for (let i = 0; i < k; i++) d += `L${(i * 7) % 1600} ${(i * 13) % 1200}`;
  return d;
};
const petit = (k) => {
  let d = 'M0 0';
  for (let i = 0; i < k; i++) d += `L${(i * 7) % 40} ${(i * 13) % 40}`;
  return d;
};
const repete = (n, f) => Array.from({ length: n }, (_, i) => f(i)).join('');
const decl = (k) => repete(k, (i) => `.c${i}{fill:#${(i % 4096).toString(16).padStart(3, '0')}}`);

// n levels of markers, each drawing `trace` with the level below at its vertices, and a path of
// 100 vertices that places the last.
const chaine = (n, trace) =>
  `${debut()}<defs><marker id="m0" markerWidth="4" markerHeight="4"><circle r="1"/></marker>${repete(
    n,
    (i) =>
      `<marker id="m${i + 1}" markerWidth="40" markerHeight="40" markerUnits="userSpaceOnUse"><path d="${trace}" fill="none" stroke="#000" marker-mid="url(#m${i})"/></marker>`,
  )}</defs><path d="${seg(99)}" fill="none" stroke="#000" marker-mid="url(#m${n})"/></svg>`;

// name: (n) => svg
export const CAS = {
  vide: () => `${debut()}</svg>`,
  groupes: (n) => `${debut()}${'<g/>'.repeat(n)}</svg>`,
  rects: (n) => `${debut()}${repete(n, (i) => `<rect x="${i % 1600}" y="${(i * 7) % 1200}" width="3" height="3" fill="#a53"/>`)}</svg>`,
  chemin_segments: (n) => `${debut()}<path d="${seg(n)}" stroke="#000" fill="none"/></svg>`,
  texte_caracteres: (n) => `${debut()}<text x="0" y="20" font-size="12">${'abcdefghij '.repeat(n / 11 + 1).slice(0, n)}</text></svg>`,
  textes_courts: (n) => `${debut()}${repete(n, (i) => `<text x="${i % 1600}" y="${(i * 7) % 1200}" font-size="9">Lieu ${i}</text>`)}</svg>`,
  use_rect: (n) =>
    `${debut()}<defs><rect id="r" width="3" height="3" fill="#a53"/></defs>${repete(n, (i) => `<use href="#r" x="${i % 1600}" y="${(i * 7) % 1200}"/>`)}</svg>`,
  use_symbole5: (n) =>
    `${debut()}<defs><symbol id="a"><g><path d="M0 0L4 8L8 0z"/><circle r="1"/><circle r="2"/></g></symbol></defs>${repete(n, (i) => `<use href="#a" x="${i % 1600}" y="${(i * 7) % 1200}" width="8" height="8"/>`)}</svg>`,
  use_chemin1000: (n) =>
    `${debut()}<defs><path id="p" d="${seg(1000)}" stroke="#000" fill="none"/></defs>${repete(n, (i) => `<use href="#p" x="${i % 16}"/>`)}</svg>`,
  use_texte1000: (n) =>
    `${debut()}<defs><text id="t" font-size="3">${'abcdefghij '.repeat(91)}</text></defs>${repete(n, (i) => `<use href="#t" y="${i % 1200}"/>`)}</svg>`,
  use_style1000: (n) =>
    `${debut()}<defs><g id="s"><style>${decl(1000)}</style><rect class="c1" width="2" height="2"/></g></defs>${repete(n, (i) => `<use href="#s" y="${i % 1200}"/>`)}</svg>`,
  style_declarations: (n) => `${debut()}<style>${decl(n)}</style><rect class="c1" width="20" height="20"/></svg>`,
  // A path of n vertices with a marker of one circle at each.
  marqueurs: (n) =>
    `${debut()}<defs><marker id="m" markerWidth="4" markerHeight="4"><circle r="1" cx="2" cy="2"/></marker></defs><path d="${seg(n - 1)}" fill="none" stroke="#000" marker-mid="url(#m)"/></svg>`,
  // Markers whose content is a path of 100 vertices with markers: n levels.
  marqueurs_imbriques: (n) => chaine(n, seg(99)),
  // A path of n vertices whose marker draws a path of 99 segments inside its 40x40 box.
  marqueurs_contenu99: (n) =>
    `${debut()}<defs><marker id="m" markerWidth="40" markerHeight="40" markerUnits="userSpaceOnUse"><path d="${petit(99)}" fill="none" stroke="#000"/></marker></defs><path d="${seg(n - 1)}" fill="none" stroke="#000" marker-mid="url(#m)"/></svg>`,
  // The same nesting as marqueurs_imbriques, each level inside a 40x40 box.
  marqueurs_imbriques_petits: (n) => chaine(n, petit(99)),
  // Two levels: an outer path of n vertices, each placing a marker whose path of 10 vertices places circles.
  marqueurs_2_exterieur: (n) =>
    `${debut()}<defs><marker id="m0" markerWidth="4" markerHeight="4"><circle r="1"/></marker><marker id="m1" markerWidth="40" markerHeight="40" markerUnits="userSpaceOnUse"><path d="${petit(9)}" fill="none" stroke="#000" marker-mid="url(#m0)"/></marker></defs><path d="${seg(n - 1)}" fill="none" stroke="#000" marker-mid="url(#m1)"/></svg>`,
  // Two levels: an outer path of 10 vertices, each placing a marker whose path of n vertices places circles.
  marqueurs_2_interieur: (n) =>
    `${debut()}<defs><marker id="m0" markerWidth="4" markerHeight="4"><circle r="1"/></marker><marker id="m1" markerWidth="40" markerHeight="40" markerUnits="userSpaceOnUse"><path d="${petit(n - 1)}" fill="none" stroke="#000" marker-mid="url(#m0)"/></marker></defs><path d="${seg(9)}" fill="none" stroke="#000" marker-mid="url(#m1)"/></svg>`,
  // n rects as large as the picture, each blurred.
  filtre_grand: (n) =>
    `${debut()}<defs><filter id="f"><feGaussianBlur stdDeviation="5"/></filter></defs>${repete(n, (i) => `<rect x="${i % 7}" width="1600" height="1200" fill="#${(i % 4096).toString(16).padStart(3, '0')}" filter="url(#f)"/>`)}</svg>`,
  // n rects as large as the picture, each blurred by a filter of its own.
  filtres_distincts: (n) =>
    `${debut()}<defs>${repete(n, (i) => `<filter id="f${i}"><feGaussianBlur stdDeviation="${1 + (i % 9)}"/></filter>`)}</defs>${repete(n, (i) => `<rect x="${i % 7}" width="1600" height="1200" fill="#${(i % 4096).toString(16).padStart(3, '0')}" filter="url(#f${i})"/>`)}</svg>`,
  // One rect of n x n user units, blurred.
  filtre_cote: (n) =>
    `${debut()}<defs><filter id="f"><feGaussianBlur stdDeviation="5"/></filter></defs><rect width="${n}" height="${n}" fill="#a53" filter="url(#f)"/></svg>`,
  // One rect as large as the picture through a filter of n chained primitives.
  filtre_chaine: (n) =>
    `${debut()}<defs><filter id="f">${repete(n, (i) => `<feOffset dx="${i % 3}" dy="1"/><feGaussianBlur stdDeviation="3"/>`)}</filter></defs><rect width="1600" height="1200" fill="#a53" filter="url(#f)"/></svg>`,
  // n rects as large as the picture, each filled with a pattern of one tile as large.
  motif_grand: (n) =>
    `${debut()}<defs><pattern id="p" width="1600" height="1200" patternUnits="userSpaceOnUse"><circle r="500" cx="800" cy="600"/></pattern></defs>${repete(n, (i) => `<rect x="${i % 7}" width="1600" height="1200" fill="url(#p)"/>`)}</svg>`,
  // n rects as large as the picture, each filled with a pattern whose one tile is 10 times larger.
  motif_enorme: (n) =>
    `${debut()}<defs><pattern id="p" width="16000" height="12000" patternUnits="userSpaceOnUse"><circle r="5000" cx="8000" cy="6000"/></pattern></defs>${repete(n, (i) => `<rect x="${i % 7}" width="1600" height="1200" fill="url(#p)"/>`)}</svg>`,
  // n small rects, each filled with the default pattern: one tile the rect's own box.
  motif_boite: (n) =>
    `${debut()}<defs><pattern id="p" width="1" height="1"><circle r="0.5" cx="0.5" cy="0.5"/></pattern></defs>${repete(n, (i) => `<rect x="${i % 1600}" y="${(i * 7) % 1200}" width="${(i % 50) + 1}" height="30" fill="url(#p)"/>`)}</svg>`,
  // n rects as large as the picture, each masked by a mask as large.
  masque_grand: (n) =>
    `${debut()}<defs><mask id="k"><circle r="500" cx="800" cy="600" fill="#fff"/></mask></defs>${repete(n, (i) => `<rect x="${i % 7}" width="1600" height="1200" mask="url(#k)"/>`)}</svg>`,
  // n groups with opacity, each as large as the picture (a layer each).
  opacite_grand: (n) =>
    `${debut()}${repete(n, (i) => `<g opacity="0.5"><rect x="${i % 7}" width="1600" height="1200" fill="#a53"/><circle r="400" cx="800" cy="600"/></g>`)}</svg>`,
  // An embedded PNG of n x n pixels, all black, drawn at the picture's size.
  image_png: async (n) =>
    `${debut()}<image width="1600" height="1200" href="data:image/png;base64,${(await png_uni(n)).toString('base64')}"/></svg>`,
  // n markers, each drawing paths of 30 vertices that place every other marker: a cycle, which
  // the browser is expected to break.
  marqueurs_cycle: (n) => {
    let s = `${debut()}<defs>`;
    for (let i = 0; i < n; i++)
      s += `<marker id="m${i}" markerWidth="40" markerHeight="40" markerUnits="userSpaceOnUse">${repete(n, (j) => (j === i ? '' : `<path d="${petit(29)}" fill="none" stroke="#000" marker-mid="url(#m${j})"/>`))}</marker>`;
    return `${s}</defs><path d="${seg(29)}" fill="none" stroke="#000" marker-mid="url(#m0)"/></svg>`;
  },
  // The same, the cycle made of clip paths of 10 rects.
  clip_cycle: (n) => {
    let s = `${debut()}<defs>`;
    for (let i = 0; i < n; i++)
      s += `<clipPath id="c${i}">${repete(n, (j) => (j === i ? '' : repete(10, (k) => `<rect x="${k}" width="${800 - k}" height="600" clip-path="url(#c${j})"/>`)))}</clipPath>`;
    return `${s}</defs><rect width="1600" height="1200" clip-path="url(#c0)"/></svg>`;
  },
  // Four levels of groups, each drawing the one below n times through use.
  eventail4: (n) => {
    let s = `${debut()}<defs><rect id="n0" width="1" height="1"/>`;
    for (let i = 1; i <= 4; i++) s += `<g id="n${i}">${repete(n, () => `<use href="#n${i - 1}"/>`)}</g>`;
    return `${s}</defs><use href="#n4"/></svg>`;
  },
  // n rects clipped by one clip path of one circle.
  clip_references: (n) =>
    `${debut()}<defs><clipPath id="c"><circle r="2" cx="2" cy="2"/></clipPath></defs>${repete(n, (i) => `<rect x="${i % 1600}" y="${(i * 7) % 1200}" width="4" height="4" clip-path="url(#c)"/>`)}</svg>`,
  // Clip paths of 10 children, each clipped by the level below: n levels.
  clip_imbriques: (n) => {
    let s = `${debut()}<defs><clipPath id="c0"><rect width="800" height="600"/></clipPath>`;
    for (let i = 1; i <= n; i++)
      s += `<clipPath id="c${i}">${repete(10, (j) => `<rect x="${j}" width="${800 - j}" height="600" clip-path="url(#c${i - 1})"/>`)}</clipPath>`;
    return `${s}</defs><rect width="1600" height="1200" clip-path="url(#c${n})"/></svg>`;
  },
  // n rects masked by one mask of one circle.
  masque_references: (n) =>
    `${debut()}<defs><mask id="k"><circle r="2" cx="2" cy="2" fill="#fff"/></mask></defs>${repete(n, (i) => `<rect x="${i % 1600}" y="${(i * 7) % 1200}" width="4" height="4" mask="url(#k)"/>`)}</svg>`,
  // n rects filled with one pattern of one circle.
  motif_references: (n) =>
    `${debut()}<defs><pattern id="p" width="4" height="4" patternUnits="userSpaceOnUse"><circle r="1" cx="2" cy="2"/></pattern></defs>${repete(n, (i) => `<rect x="${i % 1600}" y="${(i * 7) % 1200}" width="4" height="4" fill="url(#p)"/>`)}</svg>`,
  // n rects blurred by one filter.
  filtre_references: (n) =>
    `${debut()}<defs><filter id="f"><feGaussianBlur stdDeviation="1"/></filter></defs>${repete(n, (i) => `<rect x="${i % 1600}" y="${(i * 7) % 1200}" width="4" height="4" filter="url(#f)"/>`)}</svg>`,
  // One rect filled with a pattern of n circles.
  motif_contenu: (n) =>
    `${debut()}<defs><pattern id="p" width="200" height="200" patternUnits="userSpaceOnUse">${repete(n, (i) => `<circle r="1" cx="${i % 200}" cy="${(i * 7) % 200}"/>`)}</pattern></defs><rect width="1600" height="1200" fill="url(#p)"/></svg>`,
};

// What the map does: the picture as an <img> of its drawn size, in a window of 1280x820.
const PAGE = `<!doctype html><meta charset="utf-8"><title>p</title><body style="margin:0">`;

async function mesurer(svg) {
  const serveur = createServer((q, r) => {
    if (q.url === '/p.svg') {
      r.writeHead(200, { 'content-type': 'image/svg+xml', 'cache-control': 'no-store' });
      return r.end(svg);
    }
    r.writeHead(200, { 'content-type': 'text/html' });
    r.end(PAGE);
  });
  await new Promise((ok) => serveur.listen(0, '127.0.0.1', ok));
  const base = `http://127.0.0.1:${serveur.address().port}`;
  const navigateur = await chromium.launch({ executablePath: CHROMIUM, headless: true, args: DRAPEAUX });
  let tue = false;
  let garde;
  try {
    const page = await navigateur.newPage({ viewport: { width: 1280, height: 820 } });
    await page.goto(`${base}/`);
    const cdp = await navigateur.newBrowserCDPSession();
    const { processInfo } = await cdp.send('SystemInfo.getProcessInfo');
    const rendus = processInfo.filter((p) => p.type === 'renderer').map((p) => p.id);
    const lire = (pid, champ) => {
      try {
        return Number(new RegExp(`${champ}:\\s+(\\d+) kB`).exec(readFileSync(`/proc/${pid}/status`, 'utf8'))?.[1] ?? 0) * 1024;
      } catch {
        return 0;
      }
    };
    const avant = Math.max(...rendus.map((p) => lire(p, 'VmRSS')));
    garde = setInterval(() => {
      for (const p of rendus)
        if (lire(p, 'VmRSS') > LIMITE) {
          tue = true;
          process.kill(p, 'SIGKILL');
        }
    }, 50);
    const t0 = performance.now();
    const fini = page
      .evaluate(async (largeur) => {
        const i = new Image();
        i.style.width = `${largeur}px`;
        i.style.height = `${(largeur * 3) / 4}px`;
        i.src = '/p.svg';
        // The map's corner shows the same picture small.
        const mini = new Image();
        mini.style.width = '200px';
        mini.src = '/p.svg';
        document.body.append(i, mini);
        await Promise.all([i.decode(), mini.decode()]);
        await new Promise((ok) => requestAnimationFrame(() => requestAnimationFrame(ok)));
      }, LARGEUR)
      .then(() => page.screenshot({ timeout: DELAI }));
    const delai = new Promise((_, ko) => setTimeout(() => ko(new Error('délai')), DELAI));
    let issue = 'dessinée';
    try {
      await Promise.race([fini, delai]);
    } catch (e) {
      issue = tue ? `tuée > ${LIMITE / MIO} Mio` : String(e.message).split('\n')[0].slice(0, 40);
    }
    const temps = (performance.now() - t0) / 1000;
    const pic = Math.max(...rendus.map((p) => lire(p, 'VmHWM')));
    if (issue !== 'dessinée') for (const p of rendus) if (lire(p, 'VmRSS') > 0) process.kill(p, 'SIGKILL');
    return { avant, pic, temps, issue };
  } finally {
    clearInterval(garde);
    await navigateur.close().catch(() => {});
    serveur.close();
  }
}

if (import.meta.url === `file://${process.argv[1]}`) await principal();

async function principal() {
  const filtres = process.argv.slice(2);
  const TAILLES = (process.env.TAILLES ?? '').split(',').filter(Boolean).map(Number);
  const defaut = {
    vide: [0],
    groupes: [10000, 100000],
    rects: [10000, 50000, 100000],
    chemin_segments: [10000, 100000, 1000000],
    texte_caracteres: [10000, 100000],
    textes_courts: [2000, 10000, 20000],
    use_rect: [10000, 50000],
    use_symbole5: [5000, 20000],
    use_chemin1000: [100, 1000],
    use_texte1000: [100, 1000],
    use_style1000: [10, 100],
    style_declarations: [1000, 20000, 100000],
    marqueurs: [10000, 100000, 1000000],
    marqueurs_imbriques: [1, 2, 3],
    marqueurs_contenu99: [1000, 10000],
    marqueurs_imbriques_petits: [1, 2, 3],
    marqueurs_2_exterieur: [100, 1000],
    marqueurs_2_interieur: [100, 1000],
    filtre_grand: [1, 10, 100],
    filtres_distincts: [2, 10],
    filtre_cote: [100, 400, 800, 1600],
    filtre_chaine: [10, 100],
    motif_grand: [10, 100],
    motif_enorme: [1, 10],
    motif_boite: [1000, 10000],
    masque_grand: [10, 100],
    opacite_grand: [10, 100, 1000],
    image_png: [4000, 16000],
    marqueurs_cycle: [3, 5],
    clip_cycle: [3, 5],
    eventail4: [6, 10],
    clip_references: [1000, 10000, 50000],
    clip_imbriques: [1, 2, 3, 4],
    masque_references: [1000, 10000],
    motif_references: [1000, 10000],
    filtre_references: [1000, 10000],
    motif_contenu: [1000, 10000],
  };
  // The page's own peak with an empty picture: what each picture adds is measured above it.
  const base = MODELE_SEUL ? { pic: 0 } : await mesurer(CAS.vide());
  console.log(`page seule : ${(base.pic / MIO).toFixed(0)} Mio ; cas, taille, octets, ajout mesuré, estimation du nettoyeur`);
  for (const [nom, f] of Object.entries(CAS)) {
    if (nom === 'vide' || (filtres.length && !filtres.some((x) => nom.includes(x)))) continue;
    for (const n of TAILLES.length ? TAILLES : defaut[nom]) {
      const svg = await f(n);
      const modele = estimation(svg);
      const r = MODELE_SEUL ? null : await mesurer(svg);
      const mesure = r ? `${((r.pic - base.pic) / MIO).toFixed(0).padStart(6)} Mio ${r.temps.toFixed(1).padStart(5)} s ${r.issue}` : '';
      console.log(
        `${nom.padEnd(26)} n=${String(n).padStart(8)} ${(svg.length / 1024).toFixed(0).padStart(7)} Kio ${mesure}  estimé ${modele}`,
      );
    }
  }
}
