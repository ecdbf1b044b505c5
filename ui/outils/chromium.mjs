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

// Chromium at the desktop size on the page of a running zarn: the browser, the page and the
// server's origin.
export async function page_zarn(chromium, adresse) {
  const navigateur = await chromium.launch({ executablePath: CHROMIUM, headless: true, args: DRAPEAUX });
  const contexte = await navigateur.newContext({ locale: 'fr-FR', viewport: { width: 1280, height: 820 } });
  const page = await contexte.newPage();
  await page.goto(adresse);
  return { navigateur, page, base: new URL(adresse).origin };
}

// The one-line page the first screen is measured against, served from 127.0.0.1 on a free port:
// its address and how to stop it.
export async function servir_une_ligne() {
  const page = '<!doctype html><html lang="fr"><title>t</title><main id="ecran"><h1>Projets</h1></main></html>';
  const serveur = createServer((_q, r) => {
    r.writeHead(200, { 'content-type': 'text/html', 'cache-control': 'no-cache' });
    r.end(page);
  });
  await new Promise((ok) => serveur.listen(0, '127.0.0.1', ok));
  return { adresse: `http://127.0.0.1:${serveur.address().port}/`, fermer: () => serveur.close() };
}
