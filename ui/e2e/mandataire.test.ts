// `npm run dev` against a running zarn: the real Vite dev server, configured as the README says,
// in front of the real zarn. API calls through it are answered by zarn, and the interface it
// serves from the sources opens in the browser.
import { fileURLToPath } from 'node:url';
import { createServer, type ViteDevServer } from 'vite';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { demarrer_zarn, lancer_chromium, type Serveur } from './harnais';

describe('dev proxy', () => {
  let zarn: Serveur;
  let vite: ViteDevServer;
  let dev = '';
  beforeAll(async () => {
    zarn = await demarrer_zarn();
    process.env.ZARN_ADRESSE = zarn.adresse;
    vite = await createServer({
      configFile: fileURLToPath(new URL('../vite.config.ts', import.meta.url)),
      server: { port: 0, host: '127.0.0.1', strictPort: false, hmr: false },
      logLevel: 'silent',
    });
    await vite.listen();
    dev = vite.resolvedUrls!.local[0];
  });
  afterAll(async () => {
    delete process.env.ZARN_ADRESSE;
    await vite?.close();
    await zarn?.arreter();
  });

  it('passes API calls to zarn with its session, from a page that holds no token', async () => {
    // Straight to zarn without the token: refused; the same call through the proxy: answered.
    const direct = await fetch(new URL('/api/mangas', zarn.base));
    expect(direct.status).toBe(401);
    const lecture = await fetch(new URL('/api/mangas', dev));
    expect(lecture.status).toBe(200);
    expect(await lecture.json()).toEqual(
      await (await fetch(new URL('/api/mangas', zarn.base), { headers: { 'x-zarn-jeton': zarn.jeton } })).json(),
    );
    // A write from the dev page's own origin reaches zarn as if from zarn's page.
    const ecriture = await fetch(new URL('/api/mangas', dev), {
      method: 'POST',
      headers: { origin: new URL(dev).origin, 'content-type': 'application/json' },
      body: JSON.stringify('Par le mandataire'),
    });
    expect(ecriture.ok, await ecriture.clone().text()).toBe(true);
    const liste = await (await fetch(new URL('/api/mangas', dev))).text();
    expect(liste).toContain('Par le mandataire');
  });

  it('serves the interface from the sources, working against zarn', async () => {
    const navigateur = await lancer_chromium();
    try {
      const page = await navigateur.newPage();
      await page.goto(dev);
      await page.locator('header.bandeau').waitFor();
      await expect.poll(() => page.getByText('Par le mandataire').count()).toBeGreaterThan(0);
    } finally {
      await navigateur.close();
    }
  });
});
