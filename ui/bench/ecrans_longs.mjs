// The screens of a long story in one run of Debian's Chromium, against the real zarn holding the
// long-story fixture (2,000 chapters, 400 characters, 1,000 links, 50,000 ideas, 2,000 scenes):
// - for the workshop, the scenes, the characters network (from the click on its tab), the story
//   path and the filed ideas, the time from navigation until the screen is drawn and the page has
//   been free of long tasks (over 50 ms) for half a second, and the API bytes each one reads;
// - typing at the end of the longest scene: from each key to the next frame after its handlers;
// - the first screen of a fresh profile (an empty cache, in a new browser context) against a
//   one-line page served from 127.0.0.1, loads interleaved, with the requests and bytes it takes:
//   until the frame that draws the home heading with the projects list, as the page reports it
//   itself; and, for comparison, until Playwright's `waitForFunction` finds the heading. The floor
//   is measured beside them: a page with one script, one reply, one sheet and one font.
// Each figure is the median of MESURES (5) measures. Run through bench/ecrans_longs.sh.
// node bench/ecrans_longs.mjs <adresse de départ avec sa session> <manga>
import { chromium } from 'playwright-core';
import { CHROMIUM, DRAPEAUX, servir_plancher, servir_une_ligne } from '../outils/chromium.mjs';

const [adresse, manga] = process.argv.slice(2, 4);
const nombre = Number(process.env.MESURES ?? 5);
const TOUCHES = Number(process.env.TOUCHES ?? 60);
const CALME_MS = 500;
// Only some parts: ECRANS=atelier,scenes,reseau,chemin,rangees,saisie,premier.
const ECRANS = process.env.ECRANS?.split(',');
const mesure = (cle) => !ECRANS || ECRANS.includes(cle);
if (!adresse || !manga) {
  console.error('usage : node bench/ecrans_longs.mjs <adresse> <manga>');
  process.exit(2);
}
const base = new URL(adresse).origin;
const mediane = (t) => [...t].sort((a, b) => a - b)[Math.floor(t.length / 2)];
const quantile = (t, q) => [...t].sort((a, b) => a - b)[Math.min(t.length - 1, Math.floor(q * t.length))];
const ko = (o) => `${(o / 1024).toFixed(0)} Ko`;

// Bytes received per response (headers and body as they came over the wire), by what asked.
function compteur(page) {
  const c = { octets: 0, requetes: 0, api: 0 };
  page.on('requestfinished', async (q) => {
    try {
      const s = await q.sizes();
      const octets = s.responseBodySize + s.responseHeadersSize;
      c.octets += octets;
      c.requetes += 1;
      if (new URL(q.url()).pathname.startsWith('/api/')) c.api += octets;
    } catch {
      // A page closed under the request: nothing to count.
    }
  });
  return c;
}

// Each request of a load: when it was sent and when it ended (ms since the page's own request),
// its bytes on the wire, and a star when it ended before the first screen. `lire(ecran)`
// gives the lines once the load is calm.
function journal(page) {
  const requetes = [];
  page.on('requestfinished', (q) => requetes.push(q));
  return async (ecran) => {
    const lignes = [];
    for (const q of requetes) {
      try {
        const t = q.timing();
        const s = await q.sizes();
        lignes.push({ debut: t.startTime, fin: t.startTime + t.responseEnd, q, octets: s.responseBodySize + s.responseHeadersSize });
      } catch {
        // A page closed under the request: nothing to say.
      }
    }
    if (lignes.length === 0) return [];
    // The page's navigation is the first request sent.
    const zero = Math.min(...lignes.map((l) => l.debut));
    return lignes
      .sort((a, b) => a.debut - b.debut)
      .map((l) => {
        const u = new URL(l.q.url());
        const debut = l.debut - zero;
        const fin = l.fin - zero;
        const avant = fin <= ecran ? '*' : ' ';
        return `${avant} ${debut.toFixed(0).padStart(5)} → ${fin.toFixed(0).padStart(5)} ms ${ko(l.octets).padStart(7)}  ${l.q.method()} ${u.pathname}${u.search}`;
      });
  };
}

// Network calm: no request in flight for 500 ms, event streams aside (the dictation stream stays
// open for the page's life, so Playwright's `networkidle` never comes). Follow from before `goto`.
function suivre_reseau(page) {
  const en_vol = new Set();
  const flux = (q) => (q.headers()['accept'] ?? '').includes('text/event-stream');
  page.on('request', (q) => flux(q) || en_vol.add(q));
  const fin = (q) => en_vol.delete(q);
  page.on('requestfinished', fin);
  page.on('requestfailed', fin);
  return async () => {
    await page.waitForLoadState('load');
    let calme_depuis = Date.now();
    while (Date.now() - calme_depuis < 500) {
      if (en_vol.size > 0) calme_depuis = Date.now();
      await new Promise((r) => setTimeout(r, 50));
    }
  };
}

// In the page: long tasks as they end, and a wait for the screen drawn and then calm.
const PREPARER = () => {
  const w = /** @type {any} */ (window);
  if (w.__mesure) return;
  w.__mesure = { fins: [] };
  new PerformanceObserver((l) => {
    for (const e of l.getEntries()) w.__mesure.fins.push(e.startTime + e.duration);
  }).observe({ type: 'longtask', buffered: true });
  // From t0: the frame at which `selecteur` matches at least `n` elements, then the end of the
  // last long task before CALME_MS without any.
  w.__pret_et_calme = (t0, selecteur, n, calme) =>
    new Promise((ok) => {
      const voir = () => {
        if (document.querySelectorAll(selecteur).length < n) return requestAnimationFrame(voir);
        requestAnimationFrame(() => {
          const pret = performance.now();
          const attendre = () => {
            const fins = w.__mesure.fins.filter((f) => f > t0);
            const derniere = Math.max(pret, ...fins);
            if (performance.now() - derniere >= calme) ok({ pret: pret - t0, calme: derniere - t0 });
            else setTimeout(attendre, 50);
          };
          attendre();
        });
      };
      voir();
    });
};

// In a first-screen page, from its start: the frame that draws the home heading with the
// projects list (no loading line left in the screen), said on the console.
const ECRAN_PRET = 'zarn-ecran-pret ';
const SIGNALER_ECRAN = `(() => {
  const pret = () => document.querySelector('#ecran h1') && !document.querySelector('#ecran .ecran-attente');
  const obs = new MutationObserver(() => {
    if (!pret()) return;
    obs.disconnect();
    requestAnimationFrame(() => console.debug('${ECRAN_PRET}' + performance.now()));
  });
  obs.observe(document, { childList: true, subtree: true });
})()`;

const navigateur = await chromium.launch({ executablePath: CHROMIUM, headless: true, args: DRAPEAUX });
const lignes = [];
try {
  // ---- Screens of the long story.
  const contexte = await navigateur.newContext({ locale: 'fr-FR', viewport: { width: 1280, height: 820 } });
  const page = await contexte.newPage();
  const octets = compteur(page);
  await page.goto(adresse);
  await page.locator('header.bandeau').waitFor();
  await page.evaluate(PREPARER);

  const accueil = async () => {
    await page.evaluate(() => (location.hash = '#/'));
    await page.locator('#ecran h1').first().waitFor();
    await page.evaluate((c) => window.__pret_et_calme(performance.now(), '#ecran h1', 1, c), CALME_MS);
  };
  // From setting the address (or from `declencher`) to the screen drawn and calm.
  const mesurer = async (fragment, selecteur, n, declencher) => {
    await accueil();
    if (declencher) await page.evaluate((f) => (location.hash = f), fragment);
    const avant = octets.api;
    const t = await page.evaluate(
      ([f, s, n, c, clic]) => {
        const t0 = performance.now();
        if (clic) document.querySelector(clic).click();
        else location.hash = f;
        return window.__pret_et_calme(t0, s, n, c);
      },
      [fragment, selecteur, n, CALME_MS, declencher ? await declencher() : null],
    );
    return { ...t, api: octets.api - avant };
  };

  const ecrans = [
    ['atelier', 'atelier', `#/m/${manga}/atelier`, '.at-boite .at-idee', 1],
    ['scenes', 'scènes', `#/m/${manga}/histoire/scenes`, '.sc-liste .sc-carte', 1],
    [
      'reseau',
      'réseau (onglet)',
      `#/m/${manga}/personnages`,
      '.reseau-dessin canvas[data-pose]',
      1,
      // The tab is opened from the characters screen with the cards tab shown.
      async () => {
        await page.getByRole('tab', { name: 'Cartes' }).waitFor();
        if ((await page.getByRole('tab', { name: 'Cartes' }).getAttribute('aria-selected')) !== 'true') {
          await page.getByRole('tab', { name: 'Cartes' }).click();
        }
        await page.evaluate((c) => window.__pret_et_calme(performance.now(), '[role=tab]', 1, c), CALME_MS);
        return '#onglet-reseau';
      },
    ],
    ['chemin', 'chemin de l’histoire', `#/m/${manga}/histoire`, '.hi-niveau', 1],
    ['rangees', 'idées rangées', `#/m/${manga}/idees/rangees`, '.id-liste li', 1],
  ];
  for (const [cle, nom, fragment, selecteur, n, declencher] of ecrans) {
    if (!mesure(cle)) continue;
    const m = [];
    for (let i = 0; i < nombre; i++) m.push(await mesurer(fragment, selecteur, n, declencher));
    const calme = m.map((x) => x.calme);
    lignes.push(
      `${nom.padEnd(22)} prêt et calme : médiane ${mediane(calme).toFixed(0)} ms (dessiné ${mediane(m.map((x) => x.pret)).toFixed(0)} ms) ; ` +
        `mesures ${calme.map((x) => x.toFixed(0)).join(', ')} ms ; API lue ${ko(mediane(m.map((x) => x.api)))}`,
    );
    console.log(lignes.at(-1));
  }

  // ---- Typing at the end of the longest scene.
  if (mesure('saisie')) {
    // The script's own read carries the session header, as the interface's do.
    const scenes = await page.evaluate(
      async (m) =>
        (await fetch(`/api/mangas/${m}/scenes`, { headers: { 'x-zarn-jeton': localStorage.getItem('zarn-jeton') ?? '' } })).json(),
      manga,
    );
    const longue = scenes.reduce((a, s) => (s.texte.length > a.texte.length ? s : a), scenes[0]);
    const touches = [];
    for (let i = 0; i < nombre; i++) {
      await accueil();
      await page.evaluate((f) => (location.hash = f), `#/m/${manga}/histoire/scene/${longue.id}`);
      const champ = page.getByRole('textbox', { name: 'Le texte de la scène' });
      await champ.waitFor();
      await page.waitForFunction((n) => document.querySelector('textarea')?.value.length >= n, longue.texte.length);
      // Typing starts once the screen is calm, as an author's would.
      await page.evaluate((c) => window.__pret_et_calme(performance.now(), 'textarea', 1, c), CALME_MS);
      await champ.focus();
      await champ.evaluate((e) => e.setSelectionRange(e.value.length, e.value.length));
      await page.evaluate(() => {
        const w = /** @type {any} */ (window);
        w.__touches = [];
        let debut = 0;
        if (w.__ecoute) return;
        w.__ecoute = true;
        document.addEventListener('keydown', (e) => (debut = e.timeStamp), true);
        window.addEventListener('input', () => {
          const d = debut;
          requestAnimationFrame(() => setTimeout(() => w.__touches.push(performance.now() - d), 0));
        });
      });
      const mots = 'la lame brisée revient ';
      for (let k = 0; k < TOUCHES; k++) {
        await page.keyboard.type(mots[k % mots.length]);
        await page.waitForTimeout(80);
      }
      await page.waitForFunction((n) => window.__touches.length >= n, TOUCHES);
      touches.push(...(await page.evaluate(() => window.__touches)));
    }
    lignes.push(
      `${'saisie dans une scène'.padEnd(22)} ${touches.length} touches à la fin de « ${longue.titre} » (${longue.texte.length} caractères) : ` +
        `médiane ${quantile(touches, 0.5).toFixed(1)} ms, p95 ${quantile(touches, 0.95).toFixed(1)} ms, max ${Math.max(...touches).toFixed(1)} ms`,
    );
    console.log(lignes.at(-1));
  }
  await contexte.close();

  // ---- First screen of a fresh profile, against a one-line page.
  if (mesure('premier')) {
    const temoin = await servir_une_ligne();
    const plancher = await servir_plancher();
    // `page` says itself when its first screen is there: an init script (same for both pages,
    // nothing injected after) watches for the home heading with the projects list shown (no
    // "loading" line left in the screen) and reports the frame that draws it on the console.
    // `attente` is the former wait, kept for comparison: Playwright's `waitForFunction`, whose own
    // script, injected at the commit, costs both pages main-thread time during the load.
    const charger = async (cible, attente) => {
      const ctx = await navigateur.newContext({ locale: 'fr-FR', viewport: { width: 1280, height: 820 } });
      try {
        if (!attente) await ctx.addInitScript(SIGNALER_ECRAN);
        const p = await ctx.newPage();
        const c = compteur(p);
        const liste = journal(p);
        const calme_reseau = suivre_reseau(p);
        // The page's main thread, in processor time (thread ticks): what the load of the machine
        // changes least.
        const cdp = await ctx.newCDPSession(p);
        await cdp.send('Performance.enable', { timeDomain: 'threadTicks' });
        const signal = attente ? null : p.waitForEvent('console', { predicate: (m) => m.text().startsWith(ECRAN_PRET), timeout: 60_000 });
        await p.goto(cible, { waitUntil: 'commit' });
        let ecran;
        if (signal) ecran = Number((await signal).text().slice(ECRAN_PRET.length));
        else {
          await p.waitForFunction(() => document.querySelector('#ecran h1') !== null, undefined, { polling: 'raf' });
          ecran = await p.evaluate(() => performance.now());
        }
        const { metrics } = await cdp.send('Performance.getMetrics');
        const ms = (nom) => 1000 * (metrics.find((m) => m.name === nom)?.value ?? NaN);
        const fil = {
          taches: ms('TaskDuration'),
          script: ms('ScriptDuration'),
          styles: ms('RecalcStyleDuration'),
          mise_en_page: ms('LayoutDuration'),
        };
        await calme_reseau();
        return { ecran, fil, octets: c.octets, requetes: c.requetes, journal: await liste(ecran) };
      } finally {
        await ctx.close();
      }
    };
    const zarn = [];
    const ligne = [];
    const zarn_ancien = [];
    const ligne_ancien = [];
    const bas = [];
    const bas_ancien = [];
    for (let i = 0; i < nombre; i++) {
      zarn.push(await charger(adresse, false));
      ligne.push(await charger(temoin.adresse, false));
      bas.push(await charger(plancher.adresse, false));
      zarn_ancien.push(await charger(adresse, true));
      ligne_ancien.push(await charger(temoin.adresse, true));
      bas_ancien.push(await charger(plancher.adresse, true));
    }
    temoin.fermer();
    plancher.fermer();
    // The requests of the median load, in the order they were sent.
    const milieu = [...zarn].sort((a, b) => a.ecran - b.ecran)[Math.floor(zarn.length / 2)];
    console.log(`requêtes du premier écran (chargement médian, écran à ${milieu.ecran.toFixed(0)} ms) :`);
    for (const r of milieu.journal) console.log('  ' + r);
    const z = mediane(zarn.map((x) => x.ecran));
    const l = mediane(ligne.map((x) => x.ecran));
    lignes.push(
      `${'premier écran'.padEnd(22)} médiane ${z.toFixed(0)} ms ; page d'une ligne ${l.toFixed(0)} ms ; rapport ${(z / l).toFixed(2)} ; ` +
        `${mediane(zarn.map((x) => x.requetes))} requêtes, ${ko(mediane(zarn.map((x) => x.octets)))} reçus`,
    );
    console.log(lignes.at(-1));
    const za = mediane(zarn_ancien.map((x) => x.ecran));
    const la = mediane(ligne_ancien.map((x) => x.ecran));
    lignes.push(
      `${'  attente injectée'.padEnd(22)} médiane ${za.toFixed(0)} ms ; page d'une ligne ${la.toFixed(0)} ms ; rapport ${(za / la).toFixed(2)} ` +
        `(titre seul, par waitForFunction : l'ancienne mesure)`,
    );
    console.log(lignes.at(-1));
    // The floor: a page with one script, one reply, one sheet and one font, against the same page.
    const b = mediane(bas.map((x) => x.ecran));
    const ba = mediane(bas_ancien.map((x) => x.ecran));
    lignes.push(
      `${'  plancher'.padEnd(22)} page d'un script, d'une réponse, d'une feuille et d'une police : ${b.toFixed(0)} ms, rapport ${(b / l).toFixed(2)} ; ` +
        `attente injectée ${ba.toFixed(0)} ms, rapport ${(ba / la).toFixed(2)}`,
    );
    console.log(lignes.at(-1));
    const fil = (t) =>
      ['taches', 'script', 'styles', 'mise_en_page']
        .map((k) => `${k.replace('_', ' ')} ${mediane(t.map((x) => x.fil[k])).toFixed(0)}`)
        .join(', ');
    lignes.push(`${'  fil principal (ms de processeur)'.padEnd(22)} : premier écran ${fil(zarn)} ; page d'une ligne ${fil(ligne)}`);
    console.log(lignes.at(-1));
    lignes.push(`${'  idem, attente injectée'.padEnd(22)} : premier écran ${fil(zarn_ancien)} ; page d'une ligne ${fil(ligne_ancien)}`);
    console.log(lignes.at(-1));
  }
} finally {
  await navigateur.close();
}
console.log('\n' + lignes.join('\n'));
