import { createHash } from 'node:crypto';
import { mkdirSync } from 'node:fs';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { ARTEFACTS, demarrer_zarn, ouvrir_navigateur, type Navigateur, type Serveur } from './harnais';

let serveur: Serveur | undefined;
let nav: Navigateur | undefined;
let raison = '';

beforeAll(async () => {
  const d = await demarrer_zarn();
  if ('raison' in d) {
    raison = d.raison;
    console.warn(`Tests navigateur sautés : ${raison}`);
    return;
  }
  serveur = d.serveur;
  nav = await ouvrir_navigateur();
  // The start address carries the session; open it once.
  await nav.page.goto(serveur.adresse);
});

afterAll(async () => {
  await nav?.fermer();
  await serveur?.arreter();
});

// Each test runs only when zarn serves; otherwise it is skipped with the reason above.
function prets(ctx: { skip: (note?: string) => void }): { s: Serveur; n: Navigateur } {
  if (!serveur || !nav) ctx.skip(raison);
  return { s: serveur!, n: nav! };
}

async function recharger(n: Navigateur, s: Serveur, reglages: Record<string, string | null>) {
  await n.page.goto(s.base + '/');
  await n.page.evaluate((r) => {
    for (const [k, v] of Object.entries(r)) {
      if (v === null) localStorage.removeItem(k);
      else localStorage.setItem(k, v);
    }
  }, reglages);
  await n.page.reload();
  await n.page.waitForSelector('header.bandeau');
}

const racine = (n: Navigateur) =>
  n.page.evaluate(() => {
    const r = document.documentElement;
    return {
      lang: r.lang,
      theme: r.getAttribute('data-theme'),
      palette: r.getAttribute('data-palette'),
      calme: r.getAttribute('data-calme'),
      taille: r.getAttribute('data-taille'),
      teinte: getComputedStyle(r).getPropertyValue('--h').trim(),
    };
  });

describe('page', () => {
  it('is served with its root attributes and starts the application', async (ctx) => {
    const { s, n } = prets(ctx);
    const brut = await n.page.request.get(s.base + '/');
    expect(brut.status()).toBe(200);
    expect(brut.headers()['content-type']).toBe('text/html');
    expect(brut.headers()['cache-control']).toBe('no-cache');
    expect(await brut.text()).toContain('<html lang="fr" data-theme="sombre" data-palette="ambre">');

    await recharger(n, s, {});
    expect(await racine(n)).toMatchObject({ lang: 'fr', theme: 'sombre', palette: 'ambre', calme: null, taille: null, teinte: '265' });
    expect(await n.page.title()).toBe('Zarn');
    // Any unknown address gives the page too.
    const ailleurs = await n.page.request.get(s.base + '/nimporte/ou');
    expect(await ailleurs.text()).toBe(await brut.text());
  });

  it('carries a matching integrity digest on every script and style sheet', async (ctx) => {
    const { s, n } = prets(ctx);
    await recharger(n, s, {});
    const refs = await n.page.evaluate(() =>
      Array.from(document.querySelectorAll('link[href], script[src]')).map((e) => ({
        url: (e as HTMLLinkElement).href || (e as HTMLScriptElement).src,
        integrite: e.getAttribute('integrity'),
      })),
    );
    expect(refs.filter((r) => r.url.endsWith('.css')).length).toBeGreaterThanOrEqual(5);
    expect(refs.some((r) => /\/brouillons-[0-9a-f]{16}\.js$/.test(r.url))).toBe(true);
    for (const r of refs) {
      expect(r.integrite, r.url).toMatch(/^sha384-/);
      const rep = await n.page.request.get(r.url);
      expect(rep.status(), r.url).toBe(200);
      expect(rep.headers()['cache-control'], r.url).toBe('public, max-age=31536000, immutable');
      const attendu = 'sha384-' + createHash('sha384').update(await rep.body()).digest('base64');
      expect(r.integrite, r.url).toBe(attendu);
    }
  });

  it('serves the fonts as font/woff2 and revalidates them', async (ctx) => {
    const { s, n } = prets(ctx);
    for (const nom of ['dela-gothic-one-400-latin', 'zen-kaku-gothic-new-700-latin-ext']) {
      const rep = await n.page.request.get(`${s.base}/polices/${nom}.woff2`);
      expect(rep.headers()['content-type']).toBe('font/woff2');
      expect(rep.headers()['cache-control']).toBe('no-cache');
      expect(rep.headers()['etag']).toMatch(/^"[0-9a-f]{64}"$/);
      expect((await rep.body()).subarray(0, 4).toString('latin1')).toBe('wOF2');
    }
  });
});

describe('settings', () => {
  it('changes the page after a reload', async (ctx) => {
    const { s, n } = prets(ctx);
    await recharger(n, s, { 'zarn-theme': 'clair', 'zarn-palette': 'jade', 'zarn-calme': 'oui', 'zarn-taille': 'tres-grande', 'zarn-langue': 'de' });
    expect(await racine(n)).toMatchObject({ lang: 'de', theme: 'clair', palette: 'jade', calme: '', taille: 'tres-grande', teinte: '195' });
    expect(await n.page.textContent('#ecran')).toContain('Wird geladen');
    await recharger(n, s, { 'zarn-theme': 'Clair', 'zarn-palette': null, 'zarn-calme': null, 'zarn-taille': null, 'zarn-langue': null });
    expect(await racine(n)).toMatchObject({ lang: 'fr', theme: 'sombre', palette: 'ambre', calme: null, taille: null });
  });

  it('keeps a screenshot of each theme', async (ctx) => {
    const { s, n } = prets(ctx);
    mkdirSync(ARTEFACTS, { recursive: true });
    for (const theme of ['sombre', 'clair']) {
      await recharger(n, s, { 'zarn-theme': theme });
      const polices = await n.page.evaluate(async () => {
        await document.fonts.ready;
        return [...document.fonts].filter((f) => f.status === 'loaded').map((f) => f.family.replace(/"/g, ''));
      });
      // The title and the text fonts came from the program itself.
      expect(polices).toContain('Dela Gothic One');
      expect(polices).toContain('Zen Kaku Gothic New');
      await n.page.screenshot({ path: join(ARTEFACTS, `page-${theme}.png`), fullPage: true });
    }
    await recharger(n, s, { 'zarn-theme': null });
  });
});

describe('drafts', () => {
  // The screens come later: the test adds its own fields, as the application would.
  const ajouter = (n: Navigateur) =>
    n.page.evaluate(() => {
      const ecran = document.getElementById('ecran')!;
      ecran.replaceChildren();
      const t = document.createElement('textarea');
      t.id = 'essai-brouillon';
      const secret = document.createElement('input');
      secret.id = 'essai-phrase';
      secret.setAttribute('data-sans-brouillon', '');
      ecran.append(t, secret);
    });

  it('survive a reload, and a secret field keeps nothing', async (ctx) => {
    const { s, n } = prets(ctx);
    await recharger(n, s, {});
    await n.page.goto(s.base + '/#/essai');
    await ajouter(n);
    await n.page.click('#essai-brouillon');
    await n.page.keyboard.type('Le héros arrive au port.');
    const phrase = 'abandon ability able about above absent absorb abstract absurd abuse access accident';
    await n.page.click('#essai-phrase');
    await n.page.keyboard.type(phrase);

    await n.page.reload();
    await n.page.waitForSelector('header.bandeau');
    await ajouter(n);
    await n.page.waitForFunction(() => (document.getElementById('essai-brouillon') as HTMLTextAreaElement).value !== '');
    expect(await n.page.inputValue('#essai-brouillon')).toBe('Le héros arrive au port.');
    expect(await n.page.textContent('.brouillon-signe')).toBe('Brouillon gardé');
    expect(await n.page.inputValue('#essai-phrase')).toBe('');
    const stocke = await n.page.evaluate(() => JSON.stringify(Object.entries(localStorage)));
    expect(stocke).toContain('zarn-brouillon:#/essai|essai-brouillon');
    expect(stocke).not.toContain('abandon');
  });
});
