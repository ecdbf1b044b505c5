// Time from navigation to the first rendered screen (its heading in #ecran) and to the first
// contentful paint, median of several cold loads in Debian's Chromium.
// node outils/premier_ecran.mjs <adresse de départ avec sa session> [chargements]
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';

const adresse = process.argv[2];
const nombre = Number(process.argv[3] ?? 10);
if (!adresse) {
  console.error('usage : node outils/premier_ecran.mjs <adresse> [chargements]');
  process.exit(2);
}
const DRAPEAUX = ['--headless', '--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run'];
const mediane = (t) => [...t].sort((a, b) => a - b)[Math.floor(t.length / 2)];
const ecran = [];
const peinture = [];
for (let i = 0; i < nombre; i++) {
  // A fresh profile each time: nothing cached.
  const profil = mkdtempSync(join(tmpdir(), 'zarn-mesure-'));
  const ctx = await chromium.launchPersistentContext(profil, { executablePath: process.env.ZARN_CHROMIUM ?? '/usr/bin/chromium', headless: true, args: DRAPEAUX, locale: 'fr-FR' });
  const page = ctx.pages()[0] ?? (await ctx.newPage());
  await page.goto(adresse, { waitUntil: 'commit' });
  await page.waitForFunction(() => document.querySelector('#ecran h1') !== null, undefined, { polling: 'raf' });
  const maintenant = await page.evaluate(() => performance.now());
  const fcp = await page.evaluate(
    () =>
      new Promise((ok) => {
        new PerformanceObserver((l) => {
          const e = l.getEntries().find((x) => x.name === 'first-contentful-paint');
          if (e) ok(e.startTime);
        }).observe({ type: 'paint', buffered: true });
        setTimeout(() => ok(NaN), 2000);
      }),
  );
  const t = { ecran: maintenant, fcp };
  ecran.push(t.ecran);
  peinture.push(t.fcp);
  await ctx.close();
  rmSync(profil, { recursive: true, force: true });
}
console.log(`premier écran : médiane ${mediane(ecran).toFixed(0)} ms (${nombre} chargements à froid)`);
console.log(`première peinture : médiane ${mediane(peinture).toFixed(0)} ms`);
