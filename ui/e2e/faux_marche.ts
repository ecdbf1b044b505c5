// A stand-in for the model marketplace on 127.0.0.1: the key exchange of the browser sign-in,
// the model catalogue, and the chat replies, each chat request kept as its body text.
import { createServer, type IncomingMessage, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';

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

// `repondre` gives the JSON reply of a chat request from its body.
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
        return json(repondre(texte));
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
