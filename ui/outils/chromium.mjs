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
