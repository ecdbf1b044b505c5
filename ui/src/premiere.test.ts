import { afterEach, describe, expect, it, vi } from 'vitest';
import { liste, objet, texte, entier } from './api/verif';
import { Client } from './api/client';
import { lire_d_avance } from './api/reponse_lue';

afterEach(() => {
  localStorage.clear();
  history.replaceState(null, '', '/');
  vi.unstubAllGlobals();
});

describe("the page's first request", () => {
  it('asks for the projects list at once, with the token of the start address and the language; taken once', async () => {
    history.replaceState(null, '', '/?k=jeton-7#/reglages');
    const envois: Array<[string, RequestInit]> = [];
    vi.stubGlobal('fetch', (adresse: string, init: RequestInit) => {
      envois.push([adresse, init]);
      return Promise.resolve(new Response('[]'));
    });
    const { prendre_premiere_liste } = await import('./premiere');
    expect(envois).toEqual([['/api/mangas', { headers: { 'x-zarn-langue': expect.any(String), 'x-zarn-jeton': 'jeton-7' } }]]);
    // The token left the address at once; the fragment stays.
    expect([location.search, location.hash]).toEqual(['', '#/reglages']);
    const r = prendre_premiere_liste();
    expect(await r).toEqual({ ok: true, statut: 200, corps: '[]' });
    expect(prendre_premiere_liste()).toBeUndefined();
  });
});

describe('a reply the page asked for itself', () => {
  const c = new Client({ fetch: () => Promise.reject(new Error('pas d’appel')), langue: () => 'en', jeton: () => 'J' });
  const manga = liste(objet({ id: entier, titre: texte }));
  it.each<[string, () => Promise<Response>, unknown]>([
    [
      'read as the client reads its own',
      () => Promise.resolve(new Response('[{"id":1,"titre":"Lune"}]')),
      { ok: true, valeur: [{ id: 1, titre: 'Lune' }] },
    ],
    [
      "an error in the author's language",
      () => Promise.resolve(new Response('{"code":"session","message":"x"}', { status: 401 })),
      { ok: false, erreur: { code: 'session', message: expect.stringContaining('session') } },
    ],
    [
      'a request that failed',
      () => Promise.reject(new TypeError('Failed to fetch')),
      { ok: false, erreur: { code: 'hors_ligne', message: expect.any(String) } },
    ],
    [
      'a reply of the wrong shape',
      () => Promise.resolve(new Response('{"id":1}')),
      { ok: false, erreur: { code: 'hors_ligne', message: expect.any(String) } },
    ],
  ])('%s', async (_cas, envoi, attendu) => {
    expect(await c.recevoir(envoi().then(lire_d_avance), manga)).toEqual(attendu);
  });

  // Read by the application, the body would come a task later: after the first screen's frame.
  it('is read without waiting for a task', async () => {
    const ordre: string[] = [];
    setTimeout(() => ordre.push('tâche'), 0);
    await c.recevoir(Promise.resolve({ ok: true, statut: 200, corps: '[{"id":1,"titre":"Lune"}]' }), manga).then(() => ordre.push('liste'));
    expect(ordre).toEqual(['liste']);
  });
});
