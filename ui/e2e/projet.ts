// What several browser tests set up through the API: a project, and a stand-in for the model
// marketplace on 127.0.0.1 with the author's account linked to it; and the API itself, for
// what a test prepares or checks behind the screens.
import { createServer, type IncomingMessage, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import type { Browser, Page } from 'playwright-core';
import { demarrer_zarn, expect, ouvrir_contexte, type Serveur } from './harnais';

// GET reads, POST expects a success.
export const api = (page: Page, s: Serveur) => ({
  get: async <T>(chemin: string) => (await (await page.request.get(s.base + '/api' + chemin)).json()) as T,
  post: async <T>(chemin: string, data?: unknown) => {
    const r = await page.request.post(s.base + '/api' + chemin, { data });
    expect(r.status(), chemin).toBe(200);
    return (await r.json()) as T;
  },
});

export async function creer_projet(page: Page, s: Serveur, titre: string): Promise<string> {
  const profil = { genre: null, tons: [], monde: null, theme: null, heros: null };
  const r = await page.request.post(s.base + '/api/mangas/nouveau', { data: { titre, profil } });
  expect(r.status()).toBe(200);
  return String(((await r.json()) as { id: number }).id);
}

export interface FauxMarche {
  adresse: string;
  demandes: string[];
  fermer: () => Promise<void>;
}

const lire_corps = (q: IncomingMessage) =>
  new Promise<string>((ok) => {
    let t = '';
    q.on('data', (d) => (t += String(d)));
    q.on('end', () => ok(t));
  });

// A chat reply the stand-in fails with: this status and an empty object.
export class PanneMarche {
  constructor(readonly statut: number) {}
}

// A stand-in for the model marketplace on 127.0.0.1: the key exchange, the model catalogue, and
// the chat replies that `repondre` gives from each request's body (kept in `demandes`), or the
// failure it gives as a `PanneMarche`.
export async function faux_marche(repondre: (corps: string) => unknown, modeles: unknown[] = []): Promise<FauxMarche> {
  const demandes: string[] = [];
  const serveur: Server = createServer((q, r) => {
    void lire_corps(q).then((texte) => {
      const json = (v: unknown) => {
        r.writeHead(200, { 'content-type': 'application/json' });
        r.end(JSON.stringify(v));
      };
      if (q.method === 'POST' && q.url === '/api/v1/auth/keys') return json({ key: 'sk-or-essai' });
      if (q.method === 'GET' && q.url === '/api/v1/models') return json({ data: modeles });
      if (q.method === 'POST' && q.url === '/api/v1/chat/completions') {
        demandes.push(texte);
        const reponse = repondre(texte);
        if (!(reponse instanceof PanneMarche)) return json(reponse);
        r.writeHead(reponse.statut, { 'content-type': 'application/json' });
        return r.end('{}');
      }
      r.writeHead(404);
      r.end();
    });
  });
  await new Promise<void>((ok) => serveur.listen(0, '127.0.0.1', ok));
  return {
    adresse: `http://127.0.0.1:${(serveur.address() as AddressInfo).port}`,
    demandes,
    fermer: () => new Promise<void>((ok) => serveur.close(() => ok())),
  };
}

// The marketplace answering every chat with the same text.
export const faux_modele = (contenu: string) => faux_marche(() => ({ choices: [{ message: { content: contenu } }] }));

// Links the author's model account the way the browser sign-in does it.
export async function lier_compte_ia(page: Page, s: Serveur): Promise<void> {
  const connexion = (await (await page.request.post(`${s.base}/api/ia/connexion`)).json()) as { lien_connexion: string };
  const state = new URL(connexion.lien_connexion).searchParams.get('state');
  expect((await page.request.get(`${s.base}/api/ia/retour?code=essai&state=${state}`)).status()).toBe(200);
}

// A zarn of its own whose model account is linked to the stand-in `modele`, with a fresh page;
// the page, zarn and the stand-in are all stopped once `corps` ends, whatever it did.
export async function avec_modele(
  navigateur: Browser,
  modele: FauxMarche,
  corps: (page: Page, zarn: Serveur) => Promise<void>,
): Promise<void> {
  try {
    const zarn = await demarrer_zarn({ ZARN_OPENROUTER_ADRESSE: modele.adresse });
    try {
      const { contexte, page } = await ouvrir_contexte(navigateur, zarn);
      try {
        await lier_compte_ia(page, zarn);
        await corps(page, zarn);
      } finally {
        await contexte.close();
      }
    } finally {
      await zarn.arreter();
    }
  } finally {
    await modele.fermer();
  }
}
