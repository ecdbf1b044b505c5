// @vitest-environment node
import { createServer as serveur_http, type IncomingHttpHeaders } from 'node:http';
import type { AddressInfo } from 'node:net';
import { fileURLToPath } from 'node:url';
import { createServer } from 'vite';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { mandataire_zarn } from './mandataire';

describe('dev proxy', () => {
  it.each([['ftp://127.0.0.1:1/?k=a'], ['http://127.0.0.1:1/'], ['pas une adresse']])('refuses %s', (a) => {
    expect(() => mandataire_zarn(a)).toThrow('ZARN_ADRESSE');
  });
  it('is off without an address', () => {
    expect(mandataire_zarn(undefined)).toBeUndefined();
  });

  // A stand-in for zarn on 127.0.0.1 records what reaches it; the real dev server sits in front.
  const recues: Array<{ url?: string; entetes: IncomingHttpHeaders }> = [];
  const faux = serveur_http((q, r) => {
    recues.push({ url: q.url, entetes: q.headers });
    r.setHeader('content-type', 'application/json');
    r.end('{"ok":true}');
  });
  let vite: Awaited<ReturnType<typeof createServer>>;
  let adresse = '';
  beforeAll(async () => {
    await new Promise<void>((ok) => faux.listen(0, '127.0.0.1', ok));
    const port = (faux.address() as AddressInfo).port;
    process.env.ZARN_ADRESSE = `http://127.0.0.1:${port}/?k=jeton123`;
    vite = await createServer({
      configFile: fileURLToPath(new URL('../vite.config.ts', import.meta.url)),
      server: { port: 0, host: '127.0.0.1', strictPort: false },
      logLevel: 'silent',
    });
    await vite.listen();
    adresse = vite.resolvedUrls!.local[0];
  }, 60_000);
  afterAll(async () => {
    delete process.env.ZARN_ADRESSE;
    await vite?.close();
    faux.close();
  });

  it("passes /api to zarn as zarn's own page, with the session cookie", async () => {
    const r = await fetch(new URL('/api/sante', adresse), { method: 'POST', headers: { origin: new URL(adresse).origin }, body: '{}' });
    expect(await r.json()).toEqual({ ok: true });
    const cible = new URL(process.env.ZARN_ADRESSE!);
    expect(recues).toHaveLength(1);
    expect(recues[0].url).toBe('/api/sante');
    expect(recues[0].entetes.host).toBe(cible.host);
    expect(recues[0].entetes.origin).toBe(cible.origin);
    expect(recues[0].entetes.cookie).toBe('zarn_jeton=jeton123');
  });
});
