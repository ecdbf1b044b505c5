// The page itself: what the server hands out, its integrity digests, fonts, local settings and
// drafts, against the real zarn.
import { createHash } from 'node:crypto';
import type { Page } from 'playwright-core';
import { describe } from 'vitest';
import { capturer, expect, ouvrir, test, attributs_racine } from './harnais';
import { creer_projet } from './projet';

describe('page', () => {
  test('is served with its root attributes and starts the application', async ({ page, zarn }) => {
    const brut = await page.request.get(zarn.base + '/');
    expect(brut.status()).toBe(200);
    expect(brut.headers()['content-type']).toBe('text/html');
    expect(brut.headers()['cache-control']).toBe('no-cache');
    expect(await brut.text()).toContain('<html lang="fr" data-theme="sombre" data-palette="ambre">');

    await ouvrir(page, zarn, '#/');
    expect(await attributs_racine(page)).toMatchObject({
      lang: 'fr',
      theme: 'sombre',
      palette: 'ambre',
      calme: null,
      taille: null,
      teinte: '265',
    });
    expect(await page.title()).toBe('Zarn');
    // Any unknown address gives the page too.
    const ailleurs = await page.request.get(zarn.base + '/nimporte/ou');
    expect(await ailleurs.text()).toBe(await brut.text());
  });

  test('carries a matching integrity digest on every script and style sheet', async ({ page, zarn }) => {
    await ouvrir(page, zarn, '#/');
    // Modules preloaded at run time (the chunks that come after the first screen) carry no
    // attribute: their digest is the import map's, which the browser applies to them.
    const refs = await page.evaluate(() => {
      const carte = JSON.parse(document.querySelector('script[type=importmap]')?.textContent ?? '{}') as {
        integrity?: Record<string, string>;
      };
      // The other screens' sheet waits in a template until the application puts it in the page.
      const modele = document.querySelector<HTMLTemplateElement>('template#feuille-suite');
      const elements = [
        ...document.querySelectorAll('link[href]:not([rel=preload]), script[src]'),
        ...(modele?.content.querySelectorAll('link') ?? []),
      ];
      return elements.map((e) => {
        const url = new URL(e.getAttribute('href') ?? e.getAttribute('src') ?? '', location.href).href;
        const module = e.getAttribute('rel') === 'modulepreload' && !e.hasAttribute('integrity');
        return {
          url,
          integrite: module ? (carte.integrity?.[new URL(url).pathname] ?? null) : e.getAttribute('integrity'),
          script: e.tagName === 'SCRIPT',
        };
      });
    });
    expect(refs.some((r) => r.url.endsWith('.css'))).toBe(true);
    // Two scripts in the page: the first one, which asks for the projects list, then the
    // application module (the drafts come inside it), which imports it.
    expect(refs.filter((r) => r.script).map((r) => new URL(r.url).pathname)).toEqual([
      expect.stringMatching(/^\/premiere-[0-9a-f]{16}\.js$/),
      expect.stringMatching(/^\/zarn-ui-[0-9a-f]{16}\.js$/),
    ]);
    // The first one runs as soon as it is there: neither the sheet nor the application holds it.
    expect(await page.locator('script[src^="/premiere-"]').evaluate((e: HTMLScriptElement) => [e.type, e.async])).toEqual(['module', true]);
    for (const r of refs) {
      expect(r.integrite, r.url).toMatch(/^sha384-/);
      const rep = await page.request.get(r.url);
      expect(rep.status(), r.url).toBe(200);
      expect(rep.headers()['cache-control'], r.url).toBe('public, max-age=31536000, immutable');
      const attendu =
        'sha384-' +
        createHash('sha384')
          .update(await rep.body())
          .digest('base64');
      expect(r.integrite, r.url).toBe(attendu);
    }
  });

  test('serves the fonts as font/woff2 and revalidates them', async ({ page, zarn }) => {
    for (const nom of ['dela-gothic-one-400-latin', 'zen-kaku-gothic-new-700-latin-ext']) {
      const rep = await page.request.get(`${zarn.base}/polices/${nom}.woff2`);
      expect(rep.headers()['content-type']).toBe('font/woff2');
      expect(rep.headers()['cache-control']).toBe('no-cache');
      expect(rep.headers()['etag']).toMatch(/^"[0-9a-f]{64}"$/);
      expect((await rep.body()).subarray(0, 4).toString('latin1')).toBe('wOF2');
    }
  });

  test("preloads the first screen's fonts, each fetched once and used by the sheet", async ({ page, zarn }) => {
    const demandes: string[] = [];
    page.on('request', (q) => demandes.push(new URL(q.url()).pathname));
    await ouvrir(page, zarn, '#/');
    await page.evaluate(() => document.fonts.ready);
    const prechargees = await page.evaluate(() =>
      Array.from(document.querySelectorAll<HTMLLinkElement>('link[rel=preload]')).map((l) => ({
        chemin: new URL(l.href).pathname,
        as: l.getAttribute('as'),
        origine: l.getAttribute('crossorigin'),
      })),
    );
    expect(prechargees.map((p) => p.chemin)).toEqual([
      '/polices/dela-gothic-one-400-latin.woff2',
      '/polices/zen-kaku-gothic-new-500-latin.woff2',
      '/polices/zen-kaku-gothic-new-700-latin.woff2',
    ]);
    for (const p of prechargees) {
      expect(p.as, p.chemin).toBe('font');
      expect(p.origine, p.chemin).toBe('');
      // A preload the sheet's request did not match would be fetched a second time.
      expect(demandes.filter((d) => d === p.chemin).length, p.chemin).toBe(1);
    }
    const charges = await page.evaluate(() =>
      Array.from(document.fonts)
        .filter((f) => f.status === 'loaded')
        .map((f) => `${f.family} ${f.weight}`),
    );
    expect(charges).toEqual(expect.arrayContaining(['Dela Gothic One 400', 'Zen Kaku Gothic New 500']));
  });

  test('asks for the projects list first; dictation, updates and the account after the first screen', async ({ page, zarn }) => {
    await ouvrir(page, zarn, '#/');
    // A second page of the same profile, so that nothing the first one starts after its first
    // screen lands in this journal: in the order it sent them, each request and the end of the list.
    const neuve = await page.context().newPage();
    const journal: string[] = [];
    neuve.on('request', (q) => journal.push(new URL(q.url()).pathname));
    neuve.on('requestfinished', (q) => new URL(q.url()).pathname === '/api/mangas' && journal.push('fin de la liste'));
    const apres = ['/api/compte', '/api/mise-a-jour/pret', '/api/mise-a-jour', '/api/dictee/etat'];
    const venus = Promise.all(apres.map((c) => neuve.waitForRequest((q) => new URL(q.url()).pathname === c)));
    await neuve.goto(zarn.base + '/#/');
    await neuve.getByRole('heading', { name: 'Tes mangas', level: 1 }).waitFor();
    await venus;
    const api = journal.filter((c) => c.startsWith('/api/'));
    expect(api[0]).toBe('/api/mangas');
    // The page's first script asked for it; the shell took that reply instead of asking again.
    expect(api.filter((c) => c === '/api/mangas')).toHaveLength(1);
    const fin = journal.indexOf('fin de la liste');
    expect(fin).toBeGreaterThan(0);
    // The texts of the other screens come after the first one too.
    const tardifs = journal.filter((c) => apres.includes(c) || /^\/(dictee|verifications|avis_maj|fr-suite)-[0-9a-f]{16}\.js$/.test(c));
    expect(tardifs.length).toBeGreaterThanOrEqual(apres.length + 4);
    for (const c of tardifs) expect(journal.indexOf(c), c).toBeGreaterThan(fin);
    // The generated music is off: its code is never asked for.
    expect(journal.filter((c) => /^\/musique-[0-9a-f]{16}\.js$/.test(c))).toEqual([]);
    await neuve.close();
  });

  test('loads only the current language beside French, whose first texts come with the application', async ({ page, zarn }) => {
    const demandes: string[] = [];
    page.on('request', (q) => demandes.push(new URL(q.url()).pathname));
    const langues = (partie: '' | '-suite') =>
      demandes.filter((d) => new RegExp(`^/(fr|en|es|pt|de|it)${partie}-[0-9a-f]{16}\\.js$`).test(d)).map((d) => d.slice(1, 3));
    const suites = page.waitForRequest((q) => /^\/de-suite-/.test(new URL(q.url()).pathname));
    await ouvrir(page, zarn, '#/', { 'zarn-langue': 'de' });
    await page.getByText('Deine Mangas', { exact: true }).waitFor();
    // The other screens' texts, of the language and of French, after the first screen.
    await suites;
    await page.waitForFunction(() => performance.getEntriesByType('resource').some((e) => /\/fr-suite-/.test(e.name)));
    expect([langues(''), langues('-suite').sort()]).toEqual([['de'], ['de', 'fr']]);
    demandes.length = 0;
    await ouvrir(page, zarn, '#/', { 'zarn-langue': 'fr' });
    await page.getByText('Tes mangas', { exact: true }).waitFor();
    expect(langues('')).toEqual([]);
  });

  // The header belongs to the first texts: while the rest of the language (and of French) is still
  // on its way, as when the first reply comes faster, it already speaks the author's language.
  test("draws the header in the author's language before the other texts come", async ({ page, zarn }) => {
    const m = await creer_projet(page, zarn, 'Le Sabre de Kiri');
    const cas: Array<[string, string, string, string]> = [
      ['en', 'Search', 'Search the whole manga (Ctrl + K)', 'Settings'],
      ['es', 'Buscar', 'Buscar en todo el manga (Ctrl + K)', 'Ajustes'],
      ['pt', 'Buscar', 'Buscar em todo o mangá (Ctrl + K)', 'Configurações'],
      ['de', 'Suchen', 'Im ganzen Manga suchen (Strg + K)', 'Einstellungen'],
      ['it', 'Cerca', 'Cerca in tutto il manga (Ctrl + K)', 'Impostazioni'],
      ['fr', 'Chercher', 'Chercher dans tout le manga (Ctrl + K)', 'Réglages'],
    ];
    const bandeau = page.locator('header.bandeau');
    for (const [langue, mot, titre, reglages] of cas) {
      const retenues: Array<() => Promise<void>> = [];
      const suite = new RegExp(`/(fr|${langue})-suite-[0-9a-f]{16}\\.js$`);
      // A request the reload of `ouvrir` abandoned has nothing left to continue.
      await page.route(suite, (r) => void retenues.push(() => r.continue().catch(() => undefined)));
      await ouvrir(page, zarn, `#/m/${m}`, { 'zarn-langue': langue });
      const chercher = bandeau.locator('.bandeau-chercher');
      await chercher.waitFor();
      await expect.poll(() => retenues.length, { message: langue }).toBeGreaterThan(0);
      expect([
        await chercher.textContent(),
        await chercher.getAttribute('title'),
        await bandeau.locator('.bandeau-reglages').textContent(),
      ]).toEqual([mot, titre, reglages]);
      await page.unroute(suite);
      for (const f of retenues) await f();
    }
  });

  test('draws another first screen than home with its own texts, never their keys', async ({ page, zarn }) => {
    // The settings' texts are not among the first screen's: the screen waits for them.
    const titres: string[] = [];
    await page.exposeFunction('titreVu', (t: string) => titres.push(t));
    await page.addInitScript(() => {
      new MutationObserver(() => {
        const h = document.querySelector('#ecran h1');
        if (h) (window as unknown as { titreVu: (t: string) => void }).titreVu(h.textContent ?? '');
      }).observe(document, { subtree: true, childList: true, characterData: true });
    });
    await ouvrir(page, zarn, '#/reglages', { 'zarn-langue': 'de' });
    await page.getByRole('heading', { name: 'Einstellungen', level: 1 }).waitFor();
    expect(titres.filter((t) => t !== 'Einstellungen')).toEqual([]);
  });
});

describe('style sheets', () => {
  test("draw the first screen with its own two sheets, and any other screen once the other screens' sheet is in force", async ({
    page,
    zarn,
  }) => {
    // For each load: the first heading of the screen, and whether the other screens' sheet was in force then.
    const vus: Array<[string, boolean]> = [];
    await page.exposeFunction('ecranVu', (titre: string, suite: boolean) => vus.push([titre, suite]));
    await page.addInitScript(() => {
      const obs = new MutationObserver(() => {
        const h = document.querySelector('#ecran h1');
        if (!h) return;
        obs.disconnect();
        const suite = [...document.styleSheets].some((f) => /\/styles-suite-/.test(f.href ?? ''));
        void (window as unknown as { ecranVu: (t: string, s: boolean) => void }).ecranVu(h.textContent ?? '', suite);
      });
      obs.observe(document, { subtree: true, childList: true });
    });
    await ouvrir(page, zarn, '#/');
    await page.getByText('Tes mangas', { exact: true }).waitFor();
    await ouvrir(page, zarn, '#/reglages');
    await page.getByRole('heading', { name: 'Réglages', level: 1 }).waitFor();
    expect([...new Set(vus.map(([t, suite]) => `${t} : ${suite ? 'avec' : 'sans'} la suite`))]).toEqual([
      'Tes mangas : sans la suite',
      'Réglages : avec la suite',
    ]);
    // Put in the page between the first screen's two, the cascade keeps its order.
    const feuilles = () =>
      page.evaluate(() => [...document.styleSheets].map((f) => new URL(f.href ?? '').pathname.replace(/-[0-9a-f]{16}\.css$/, '')));
    expect(await feuilles()).toEqual(['/styles', '/styles-suite', '/styles-fin']);
    // Home asks for it after its first screen.
    await ouvrir(page, zarn, '#/');
    await expect.poll(feuilles).toEqual(['/styles', '/styles-suite', '/styles-fin']);
  });
  test("leave no rule the first screen draws with in the other screens' sheet", async ({ page, zarn }) => {
    // What the first screen shows, taken as it is drawn: the page, the header, the project bar, the screen.
    await page.addInitScript(() => {
      const obs = new MutationObserver(() => {
        if (!document.querySelector('#ecran h1') || document.querySelector('#ecran .ecran-attente')) return;
        obs.disconnect();
        const zones = 'html, body, header.bandeau, header.bandeau *, .barre-projet, .barre-projet *, #ecran, #ecran *';
        (window as unknown as { premier: Element[] }).premier = [...document.querySelectorAll(zones)];
      });
      obs.observe(document, { subtree: true, childList: true });
    });
    // Each rule of the other screens' sheet that applies to one of them.
    const regles_suite = () =>
      page.evaluate(async () => {
        const lien = document.querySelector<HTMLTemplateElement>('template#feuille-suite')?.content.querySelector('link');
        const feuille = new CSSStyleSheet();
        feuille.replaceSync(await (await fetch(lien?.getAttribute('href') ?? '')).text());
        const premier = (window as unknown as { premier: Element[] }).premier;
        const touchees: string[] = [];
        const voir = (regles: CSSRuleList) => {
          for (const r of regles) {
            if (r instanceof CSSStyleRule) {
              // Pseudo-elements style their element's box: matched through it.
              const s = r.selectorText.replace(/::?(before|after|placeholder|marker|selection)\b/g, '');
              if (premier.some((e) => e.matches(s))) touchees.push(r.selectorText);
            } else if ('cssRules' in r) voir((r as CSSGroupingRule).cssRules);
          }
        };
        voir(feuille.cssRules);
        return touchees;
      });
    for (const taille of [
      { width: 1280, height: 820 },
      { width: 390, height: 844 },
    ]) {
      await page.setViewportSize(taille);
      await ouvrir(page, zarn, '#/');
      await page.getByText('Tes mangas', { exact: true }).waitFor();
      expect(await regles_suite(), `accueil vide, ${taille.width} px`).toEqual([]);
    }
    const m = await creer_projet(page, zarn, 'Lune');
    await ouvrir(page, zarn, '#/', { 'zarn-dernier-manga': m });
    await page.getByText('Ouvert en dernier', { exact: true }).waitFor();
    expect(await regles_suite(), 'accueil avec un projet').toEqual([]);
  });
});

describe('local settings', () => {
  test('change the page after a reload', async ({ page, zarn }) => {
    await ouvrir(page, zarn, '#/', {
      'zarn-theme': 'clair',
      'zarn-palette': 'jade',
      'zarn-calme': 'oui',
      'zarn-taille': 'tres-grande',
      'zarn-langue': 'de',
    });
    expect(await attributs_racine(page)).toMatchObject({
      lang: 'de',
      theme: 'clair',
      palette: 'jade',
      calme: '',
      taille: 'tres-grande',
      teinte: '195',
    });
    await page.getByText('Deine Mangas', { exact: true }).waitFor();
    await ouvrir(page, zarn, '#/', {
      'zarn-theme': 'Clair',
      'zarn-palette': null,
      'zarn-calme': null,
      'zarn-taille': null,
      'zarn-langue': null,
    });
    expect(await attributs_racine(page)).toMatchObject({ lang: 'fr', theme: 'sombre', palette: 'ambre', calme: null, taille: null });
  });

  test("give the accent the colour of the screen's mode, whatever the palette", async ({ page, zarn }) => {
    const m = await creer_projet(page, zarn, 'Le Sabre de Kiri');
    // Colours as the page resolves them, through a probe.
    const couleurs = () =>
      page.evaluate(() => {
        const sonde = document.createElement('span');
        document.body.append(sonde);
        const lire = (v: string) => {
          sonde.style.color = `var(${v})`;
          return getComputedStyle(sonde).color;
        };
        const c = {
          mode: document.documentElement.getAttribute('data-mode'),
          accent: lire('--accent'),
          pouvoir: lire('--m-pouvoir'),
          univers: lire('--m-univers'),
          bible: lire('--m-bible'),
        };
        sonde.remove();
        return c;
      });
    await ouvrir(page, zarn, `#/m/${m}/pouvoir`, { 'zarn-palette': 'jade' });
    await page.locator('main#ecran h1').first().waitFor();
    const pouvoir = await couleurs();
    expect(pouvoir.mode).toBe('pouvoir');
    expect(pouvoir.accent).toBe(pouvoir.pouvoir);
    await capturer(page, 'page', 'mode-pouvoir');
    // Moving inside the studio changes it; the dashboard keeps the palette's.
    for (const [fragment, mode, teinte] of [
      [`#/m/${m}/univers/chronologie`, 'univers', 'univers'],
      [`#/m/${m}/bible`, 'bible', 'bible'],
    ] as const) {
      await page.evaluate((f) => (location.hash = f), fragment);
      await expect.poll(async () => (await couleurs()).mode).toBe(mode);
      const c = await couleurs();
      expect(c.accent).toBe(c[teinte]);
    }
    await page.evaluate((f) => (location.hash = f), `#/m/${m}`);
    await expect.poll(async () => (await couleurs()).mode).toBeNull();
    const bord = await couleurs();
    expect([bord.pouvoir, bord.univers, bord.bible]).not.toContain(bord.accent);
  });

  test('draw the home screen with the program fonts in each theme', async ({ page, zarn }) => {
    for (const theme of ['sombre', 'clair']) {
      await ouvrir(page, zarn, '#/', { 'zarn-theme': theme });
      await page.getByText('Ton co-scénariste pour écrire ton manga.').waitFor();
      const polices = await page.evaluate(async () => {
        await document.fonts.ready;
        return [...document.fonts].filter((f) => f.status === 'loaded').map((f) => f.family.replace(/"/g, ''));
      });
      // The title and the text fonts came from the program itself.
      expect(polices).toContain('Dela Gothic One');
      expect(polices).toContain('Zen Kaku Gothic New');
      await capturer(page, 'page', `accueil-vide-${theme}`);
    }
  });
});

describe('drafts', () => {
  // A page with its own fields, as a screen would add them.
  const ajouter = (page: Page) =>
    page.evaluate(() => {
      const ecran = document.getElementById('ecran')!;
      ecran.replaceChildren();
      const t = document.createElement('textarea');
      t.id = 'essai-brouillon';
      const secret = document.createElement('input');
      secret.id = 'essai-phrase';
      secret.setAttribute('data-sans-brouillon', '');
      ecran.append(t, secret);
    });

  test('survive a reload, and a secret field keeps nothing', async ({ page, zarn }) => {
    await ouvrir(page, zarn, '#/essai');
    await ajouter(page);
    await page.click('#essai-brouillon');
    await page.keyboard.type('Le héros arrive au port.');
    const phrase = 'abandon ability able about above absent absorb abstract absurd abuse access accident';
    await page.click('#essai-phrase');
    await page.keyboard.type(phrase);

    await page.reload();
    await page.locator('header.bandeau').waitFor();
    await ajouter(page);
    await page.waitForFunction(() => (document.getElementById('essai-brouillon') as HTMLTextAreaElement).value !== '');
    expect(await page.inputValue('#essai-brouillon')).toBe('Le héros arrive au port.');
    expect(await page.textContent('.brouillon-signe')).toBe('Brouillon gardé');
    expect(await page.inputValue('#essai-phrase')).toBe('');
    const stocke = await page.evaluate(() => JSON.stringify(Object.entries(localStorage)));
    expect(stocke).toContain('zarn-brouillon:#/essai|essai-brouillon');
    expect(stocke).not.toContain('abandon');
  });
});
