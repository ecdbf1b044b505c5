// Time from navigation to the first rendered screen (its heading in #ecran) and to the first
// contentful paint, median of several fresh-profile loads in Debian's Chromium, against a
// one-line page served from 127.0.0.1 in the same run (loads interleaved, so both see the same
// machine load).
// node outils/premier_ecran.mjs <adresse de départ avec sa session> [chargements]
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';
import { CHROMIUM, DRAPEAUX, servir_une_ligne } from './chromium.mjs';

const adresse = process.argv[2];
const nombre = Number(process.argv[3] ?? 5);
if (!adresse) {
  console.error('usage : node outils/premier_ecran.mjs <adresse> [chargements]');
  process.exit(2);
}
const mediane = (t) => [...t].sort((a, b) => a - b)[Math.floor(t.length / 2)];

const temoin = await servir_une_ligne();
const adresse_temoin = temoin.adresse;

async function charger(cible) {
  // A fresh profile each time: nothing cached.
  const profil = mkdtempSync(join(tmpdir(), 'zarn-mesure-'));
  const ctx = await chromium.launchPersistentContext(profil, {
    executablePath: CHROMIUM,
    headless: true,
    args: DRAPEAUX,
    locale: 'fr-FR',
  });
  try {
    const page = ctx.pages()[0] ?? (await ctx.newPage());
    await page.goto(cible, { waitUntil: 'commit' });
    await page.waitForFunction(() => document.querySelector('#ecran h1') !== null, undefined, { polling: 'raf' });
    const ecran = await page.evaluate(() => performance.now());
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
    return { ecran, fcp };
  } finally {
    await ctx.close();
    rmSync(profil, { recursive: true, force: true });
  }
}

const zarn = { ecran: [], fcp: [] };
const ligne = { ecran: [], fcp: [] };
for (let i = 0; i < nombre; i++) {
  for (const [cible, t] of [
    [adresse, zarn],
    [adresse_temoin, ligne],
  ]) {
    const m = await charger(cible);
    t.ecran.push(m.ecran);
    t.fcp.push(m.fcp);
  }
}
temoin.fermer();
const z = mediane(zarn.ecran);
const l = mediane(ligne.ecran);
console.log(`premier écran : médiane ${z.toFixed(0)} ms (${nombre} chargements à froid)`);
console.log(`première peinture : médiane ${mediane(zarn.fcp).toFixed(0)} ms`);
console.log(`page d'une ligne : médiane ${l.toFixed(0)} ms ; rapport ${(z / l).toFixed(2)}`);
