import { createServer } from 'node:http';

// Debian's Chromium as the browser tests and the measurements start it.
export const CHROMIUM = process.env.ZARN_CHROMIUM ?? '/usr/bin/chromium';
export const DRAPEAUX = [
  '--headless',
  '--no-sandbox',
  '--disable-gpu',
  '--disable-background-networking',
  '--disable-component-update',
  '--disable-sync',
  '--no-first-run',
];

// The script's own calls to the API (a context's or page's `request`) carry the session header
// taken from the start address, as every client of the API must. The page's own requests get
// nothing added: the interface sends it itself.
const METHODES_REQUETE = ['fetch', 'get', 'post', 'put', 'patch', 'delete', 'head'];
export function requetes_avec_jeton(requetes, jeton) {
  for (const m of METHODES_REQUETE) {
    const appel = requetes[m].bind(requetes);
    Object.defineProperty(requetes, m, {
      value: (url, options = {}) => appel(url, { ...options, headers: { 'x-zarn-jeton': jeton, ...options.headers } }),
    });
  }
}

// The session token of a start address ("" when it has none).
export const jeton_de_l_adresse = (adresse) => new URL(adresse).searchParams.get('k') ?? '';

// Chromium at the desktop size on the page of a running zarn: the browser, the page and the
// server's origin.
export async function page_zarn(chromium, adresse) {
  const navigateur = await chromium.launch({ executablePath: CHROMIUM, headless: true, args: DRAPEAUX });
  const contexte = await navigateur.newContext({ locale: 'fr-FR', viewport: { width: 1280, height: 820 } });
  requetes_avec_jeton(contexte.request, jeton_de_l_adresse(adresse));
  const page = await contexte.newPage();
  await page.goto(adresse);
  return { navigateur, page, base: new URL(adresse).origin };
}

// A page served from 127.0.0.1 on a free port, with the files it asks for (path: [type, body]),
// every response uncached: its address and how to stop it.
async function servir(page, fichiers = {}) {
  const serveur = createServer((q, r) => {
    const [type, corps] = fichiers[q.url] ?? ['text/html', page];
    r.writeHead(200, { 'content-type': type, 'cache-control': 'no-cache' });
    r.end(corps);
  });
  await new Promise((ok) => serveur.listen(0, '127.0.0.1', ok));
  return { adresse: `http://127.0.0.1:${serveur.address().port}/`, fermer: () => serveur.close() };
}

// The one-line page the first screen is measured against.
export function servir_une_ligne() {
  return servir('<!doctype html><html lang="fr"><title>t</title><main id="ecran"><h1>Projets</h1></main></html>');
}

// The least a first screen of this kind does, served the same way: one module script that asks
// the server for a JSON reply and then draws the heading, one style sheet and one preloaded font
// (10 KB). What a page costs before any of its own work.
export function servir_plancher() {
  const page =
    '<!doctype html><html lang="fr"><head><meta charset="utf-8"><title>t</title>' +
    '<link rel="preload" href="/police.woff2" as="font" type="font/woff2" crossorigin>' +
    '<link rel="stylesheet" href="/feuille.css"><script type="module" src="/script.js"></script></head><body></body></html>';
  return servir(page, {
    '/liste': ['application/json', '[]'],
    '/feuille.css': ['text/css', 'h1{font-weight:700}'],
    '/police.woff2': ['font/woff2', Buffer.alloc(10_000)],
    '/script.js': [
      'text/javascript',
      `fetch('/liste').then((r) => r.text()).then(() => { document.body.innerHTML = '<main id="ecran"><h1>Projets</h1></main>'; });`,
    ],
  });
}
