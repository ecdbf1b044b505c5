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
