import { describe, expect, it } from 'vitest';
import codes_erreur from 'virtual:zarn-codes-erreur';
import { LANGUES, type LangueInterface } from '../langue';
import { traduire_si } from '../traduction';
import { Client, nom_de_disposition, requete, taille_json, type ErreurApi } from './client';
import {
  AnalyseFlux,
  evenement_rythme,
  Flux,
  SourceAvecJeton,
  SourcePartagee,
  type EnvironnementFlux,
  type SourceEvenements,
} from './flux';
import { entier, liste, objet, texte } from './verif';

interface Appel {
  adresse: string;
  init: RequestInit;
}

// A fetch that records each call and answers what the test gives (or fails like a dead server).
function faux(reponse: (() => Response) | 'coupe', langue: () => LangueInterface = () => 'fr', jeton: () => string | null = () => 'J') {
  const appels: Appel[] = [];
  const c = new Client({
    fetch: async (adresse, init) => {
      appels.push({ adresse, init });
      if (reponse === 'coupe') throw new TypeError('Failed to fetch');
      return reponse();
    },
    langue,
    jeton,
  });
  return { c, appels };
}

const rep = (statut: number, corps: string) => () => new Response(corps, { status: statut });
const article = objet({ id: entier, titre: texte });

const HORS_LIGNE_FR = "Zarn ne répond pas pour l'instant. Rien n'est perdu, réessaie dans un instant.";

describe('error mapping', () => {
  it.each<[string, (() => Response) | 'coupe', LangueInterface, ErreurApi]>([
    ['no reply', 'coupe', 'fr', { code: 'hors_ligne', message: HORS_LIGNE_FR }],
    [
      "401 session, in the author's language",
      rep(401, '{"code":"session","message":"Ouvre Zarn par sa fenêtre : cette page n\'a pas de session."}'),
      'en',
      { code: 'session', message: 'This page has no session: close it and open Zarn again (window or app).' },
    ],
    [
      '401 session in French',
      rep(401, '{"code":"session","message":"serveur"}'),
      'fr',
      { code: 'session', message: "Cette page n'a pas de session : ferme-la et rouvre Zarn (fenêtre ou appli)." },
    ],
    [
      '403 foreign origin',
      rep(403, '{"code":"origine_refusee","message":"demande refusée (origine non locale)"}'),
      'de',
      { code: 'origine_refusee', message: 'Diese Anfrage kam nicht von Zarn selbst und wurde abgelehnt.' },
    ],
    [
      "422 refuse keeps the server's sentence",
      rep(422, '{"code":"refuse","message":"Le titre est vide."}'),
      'en',
      { code: 'refuse', message: 'Le titre est vide.' },
    ],
    [
      "404 introuvable, in the author's language",
      rep(404, '{"code":"introuvable","message":"Cet élément n\'existe pas ou plus."}'),
      'it',
      { code: 'introuvable', message: 'Questo elemento non esiste o non esiste più.' },
    ],
    [
      '502 agent_muet',
      rep(502, '{"code":"agent_muet","message":"L\'agent ne répond pas pour l\'instant. Réessaie dans un moment."}'),
      'en',
      { code: 'agent_muet', message: "The agent isn't answering right now. Try again in a moment." },
    ],
    [
      '500 interne',
      rep(500, '{"code":"interne","message":"Un problème est survenu. Rien n\'a été perdu."}'),
      'de',
      { code: 'interne', message: 'Etwas ist schiefgelaufen. Nichts ist verloren gegangen.' },
    ],
    [
      'a code this build does not know keeps the sentence',
      rep(409, '{"code":"nouveau","message":"Phrase du serveur."}'),
      'en',
      { code: 'nouveau', message: 'Phrase du serveur.' },
    ],
    [
      '422 zarn_abime',
      rep(422, '{"code":"zarn_abime","message":"x"}'),
      'es',
      { code: 'zarn_abime', message: 'Este archivo .zarn está dañado o no es un archivo .zarn. No se ha cambiado nada.' },
    ],
    [
      '422 zarn_recent',
      rep(422, '{"code":"zarn_recent","message":"x"}'),
      'fr',
      { code: 'zarn_recent', message: "Ce fichier vient d'une version plus récente de Zarn. Mets Zarn à jour pour l'ouvrir." },
    ],
    ['500 not JSON', rep(500, '<html>Internal Server Error</html>'), 'fr', { code: 'hors_ligne', message: HORS_LIGNE_FR }],
    [
      '400 plain-text rejection',
      rep(400, 'Failed to parse the request body as JSON'),
      'fr',
      { code: 'hors_ligne', message: HORS_LIGNE_FR },
    ],
    // The body limit's refusal is plain text: what was sent is too large, the server is there.
    [
      '413 plain-text body limit',
      rep(413, 'Failed to buffer the request body: length limit exceeded'),
      'de',
      {
        code: 'trop_grand',
        message:
          'Das ist zu groß, um es an Zarn zu senden: Nichts wurde gespeichert. Mach es kleiner oder kürzer und versuch es noch einmal.',
      },
    ],
    ['413 empty', rep(413, ''), 'fr', { code: 'trop_grand', message: expect.stringContaining('trop volumineux') }],
    ['error body without a message', rep(500, '{"code":"interne"}'), 'fr', { code: 'hors_ligne', message: HORS_LIGNE_FR }],
    ['error body with a number for code', rep(500, '{"code":5,"message":"m"}'), 'fr', { code: 'hors_ligne', message: HORS_LIGNE_FR }],
    ['2xx followed by another character', rep(200, '{"id":1,"titre":"a"}x'), 'fr', { code: 'hors_ligne', message: HORS_LIGNE_FR }],
    ['2xx of the wrong shape', rep(200, '{"id":"1","titre":"a"}'), 'fr', { code: 'hors_ligne', message: HORS_LIGNE_FR }],
    [
      '2xx empty',
      rep(200, ''),
      'pt',
      { code: 'hors_ligne', message: 'O Zarn não está respondendo no momento. Nada se perdeu, tente de novo daqui a pouco.' },
    ],
  ])('%s', async (_cas, reponse, l, attendu) => {
    const { c } = faux(reponse, () => l);
    expect(await c.lire('/x', article)).toEqual({ ok: false, erreur: attendu });
  });

  // The server's list: a code added there without its six texts fails here.
  it("says every fixed-sentence code of the server in the author's language", () => {
    expect(codes_erreur).toEqual(expect.arrayContaining(['introuvable', 'interne', 'session', 'texte_change']));
    const manquants = codes_erreur.flatMap((code) =>
      LANGUES.filter((l) => traduire_si(`erreur.${code}`, l) === undefined).map((l) => `${l} erreur.${code}`),
    );
    expect(manquants).toEqual([]);
    // Each language its own words, not French carried over.
    for (const l of LANGUES.filter((x) => x !== 'fr'))
      for (const code of codes_erreur)
        expect(traduire_si(`erreur.${code}`, l), `${l} ${code}`).not.toBe(traduire_si(`erreur.${code}`, 'fr'));
  });

  it('decodes a 2xx reply followed by white space, ignoring members it does not name', async () => {
    const { c } = faux(rep(200, ' {"id":3,"titre":"Lune","autre":[1]} \t\r\n'));
    expect(await c.lire('/x', article)).toEqual({ ok: true, valeur: { id: 3, titre: 'Lune' } });
  });

  it('refuses a list with one bad element', async () => {
    const { c } = faux(rep(200, '[{"id":1,"titre":"a"},{"id":2}]'));
    expect((await c.lire('/x', liste(article))).ok).toBe(false);
  });
});

describe('the size of a JSON body', () => {
  it.each<[string, unknown, number]>([
    ['ASCII', { texte: 'abc' }, '{"texte":"abc"}'.length],
    ['two bytes per accented letter', { texte: 'été' }, '{"texte":"été"}'.length + 2],
    ['four bytes outside the basic plane', { texte: '𝄞' }, '{"texte":""}'.length + 4],
    ['escapes counted as sent', { texte: 'a"\n\\' }, '{"texte":"a\\"\\n\\\\"}'.length],
  ])('%s', (_cas, corps, octets) => {
    expect(taille_json(corps)).toBe(octets);
  });
});

describe('requests', () => {
  it('carries the language read at the moment of sending', async () => {
    let l: LangueInterface = 'fr';
    const { c, appels } = faux(rep(200, '[]'), () => l);
    await c.lire('/mangas', liste(article));
    l = 'it';
    await c.lire('/mangas', liste(article));
    expect(appels.map((a) => (a.init.headers as Record<string, string>)['x-zarn-langue'])).toEqual(['fr', 'it']);
    expect(appels[0].adresse).toBe('/api/mangas');
    expect(appels[0].init.method).toBe('GET');
    expect(appels[0].init.body).toBeUndefined();
    expect(appels[0].init.credentials).toBeUndefined();
  });

  it('sends JSON bodies and raw uploads with their content types', async () => {
    const { c, appels } = faux(rep(200, '{"id":1,"titre":"a"}'));
    await c.envoyer('/mangas/nouveau', { titre: 'é' }, article);
    const fichier = new Blob([new Uint8Array([0x50, 0x4b, 3, 4])]);
    await c.televerser('/fichier-zarn', fichier, article);
    await c.envoyer('/dictee/cle', undefined, article, 'DELETE');
    const entetes = appels.map((a) => a.init.headers as Record<string, string>);
    expect([appels[0].init.method, entetes[0]['Content-Type'], appels[0].init.body]).toEqual(['POST', 'application/json', '{"titre":"é"}']);
    expect([appels[1].init.method, entetes[1]['Content-Type'], appels[1].init.body]).toEqual(['POST', 'application/octet-stream', fichier]);
    expect([appels[2].init.method, entetes[2]['Content-Type'], entetes[2]['x-zarn-langue']]).toEqual(['DELETE', undefined, 'fr']);
  });

  it('carries the session token in its header on every kind of call, never as a cookie', async () => {
    let jeton: string | null = 'jeton-de-session';
    const { c, appels } = faux(rep(200, '{"id":1,"titre":"a"}'), undefined, () => jeton);
    await c.lire('/mangas/1', article);
    await c.envoyer('/mangas/nouveau', { titre: 'a' }, article);
    await c.televerser('/fichier-zarn', new Blob(['x']), article);
    await c.fichier('/api/mangas/1/fichier-zarn');
    jeton = null;
    await c.lire('/sante', article);
    const entetes = appels.map((a) => a.init.headers as Record<string, string>);
    expect(entetes.map((e) => e['x-zarn-jeton'])).toEqual([
      'jeton-de-session',
      'jeton-de-session',
      'jeton-de-session',
      'jeton-de-session',
      undefined,
    ]);
    expect(entetes.every((e) => !Object.keys(e).some((k) => k.toLowerCase() === 'cookie'))).toBe(true);
    expect(appels.every((a) => a.init.credentials === undefined)).toBe(true);
  });

  it('fetches a file with the name the server gives it, or its error', async () => {
    const fichier = () =>
      new Response(new Uint8Array([1, 2, 3]), {
        status: 200,
        headers: { 'content-disposition': `attachment; filename="L_epee.zarn"; filename*=UTF-8''L%27%C3%A9p%C3%A9e.zarn` },
      });
    const { c, appels } = faux(fichier);
    const r = await c.fichier('/api/mangas/2/fichier-zarn');
    expect(appels[0].adresse).toBe('/api/mangas/2/fichier-zarn');
    if (!r.ok) throw new Error('attendu ok');
    expect(r.valeur.nom).toBe("L'épée.zarn");
    expect(new Uint8Array(await r.valeur.octets.arrayBuffer())).toEqual(new Uint8Array([1, 2, 3]));
    // Said as any other reply's error: in the author's language when the code has a text.
    const refus = faux(rep(404, '{"code":"introuvable","message":"Absent."}'), () => 'de');
    expect(await refus.c.fichier('/api/x')).toEqual({
      ok: false,
      erreur: { code: 'introuvable', message: 'Dieses Element gibt es nicht oder nicht mehr.' },
    });
    const sans_texte = faux(rep(422, '{"code":"refuse","message":"Absent."}'));
    expect(await sans_texte.c.fichier('/api/x')).toEqual({ ok: false, erreur: { code: 'refuse', message: 'Absent.' } });
    expect(await faux('coupe').c.fichier('/api/x')).toEqual({ ok: false, erreur: { code: 'hors_ligne', message: HORS_LIGNE_FR } });
  });

  it.each<[string | null, string | null]>([
    [`attachment; filename="a_b.zarn"; filename*=UTF-8''a%2Fb.zarn`, 'a/b.zarn'],
    ['attachment; filename="simple.zarn"', 'simple.zarn'],
    ['attachment; filename=nu.zarn', 'nu.zarn'],
    [`attachment; filename="repli.zarn"; filename*=UTF-8''%E9`, 'repli.zarn'],
    ['attachment', null],
    [null, null],
  ])('reads the file name of %j', (valeur, attendu) => {
    expect(nom_de_disposition(valeur)).toBe(attendu);
  });

  it('keeps "&" and "#" of a search text intact in the query', () => {
    const q = requete({ q: 'chat & chien #3', debut: 0, rien: undefined });
    expect(q).toBe('?q=chat%20%26%20chien%20%233&debut=0');
    expect(new URLSearchParams(q).get('q')).toBe('chat & chien #3');
  });
});

describe('event streams', () => {
  class Source implements SourceEvenements {
    static ouvertes: Source[] = [];
    onmessage: ((e: MessageEvent) => void) | null = null;
    ferme = false;
    constructor(public adresse: string) {
      Source.ouvertes.push(this);
    }
    close() {
      this.ferme = true;
    }
    recevoir(data: string) {
      this.onmessage?.(new MessageEvent('message', { data }));
    }
  }

  it('closes the previous source and passes each parsed message on', () => {
    const f = new Flux((a) => new Source(a));
    const recus: unknown[] = [];
    f.ouvrir('/rythme/flux', (v) => recus.push(v));
    f.ouvrir('/rythme/flux?demander=1', (v) => recus.push(v));
    const [a, b] = Source.ouvertes;
    expect([a.adresse, a.ferme, b.adresse, b.ferme]).toEqual(['/api/rythme/flux', true, '/api/rythme/flux?demander=1', false]);
    b.recevoir('{"t":"bat","f":0.8,"gros":true}');
    b.recevoir('pas du json');
    b.recevoir('{"t":"etat","etat":"ecoute"}');
    expect(recus.map(evenement_rythme)).toEqual([
      { t: 'bat', f: 0.8, gros: true },
      { t: 'etat', etat: 'ecoute' },
    ]);
    f.fermer();
    expect(b.ferme).toBe(true);
  });

  // Tabs of one browser as the tests build them: one lock manager and one channel bus for all.
  function navigateur() {
    const tenus = new Map<string, Array<{ prendre: () => void }>>();
    const canaux: Array<{ nom: string; c: { onmessage: ((e: MessageEvent) => void) | null }; ferme: boolean }> = [];
    const verrous = {
      request: (nom: string, options: { signal?: AbortSignal }, f: () => Promise<void> | undefined) =>
        new Promise<void>((fini, echec) => {
          const file = tenus.get(nom) ?? [];
          tenus.set(nom, file);
          const entree = {
            prendre: () => {
              void Promise.resolve(f()).then(() => {
                file.shift();
                file[0]?.prendre();
                fini();
              });
            },
          };
          options.signal?.addEventListener('abort', () => {
            const i = file.indexOf(entree);
            if (i > 0) {
              file.splice(i, 1);
              echec(new DOMException('abandon', 'AbortError'));
            }
          });
          file.push(entree);
          if (file.length === 1) entree.prendre();
        }),
    } as unknown as Pick<LockManager, 'request'>;
    const canal = (nom: string) => {
      const moi = { nom, c: { onmessage: null as ((e: MessageEvent) => void) | null }, ferme: false };
      canaux.push(moi);
      return {
        get onmessage() {
          return moi.c.onmessage;
        },
        set onmessage(f) {
          moi.c.onmessage = f;
        },
        postMessage: (data: unknown) => {
          for (const x of canaux) if (x !== moi && x.nom === nom && !x.ferme) x.c.onmessage?.(new MessageEvent('message', { data }));
        },
        close: () => {
          moi.ferme = true;
        },
      } as unknown as BroadcastChannel;
    };
    return { verrous, canal };
  }
  const laisser_passer = () => new Promise((r) => setTimeout(r, 0));

  it('reads one stream of an address for all the tabs, and another tab takes it over when the reader closes', async () => {
    Source.ouvertes = [];
    const n = navigateur();
    const env = { ...n, source: (a: string) => new Source(a) };
    const onglets = [0, 1, 2].map(() => new Flux((a) => new SourcePartagee(a, env)));
    const recus: unknown[][] = [[], [], []];
    onglets.forEach((f, i) => f.ouvrir('/dictee/natif/flux', (v) => recus[i].push(v)));
    await laisser_passer();
    expect(Source.ouvertes.map((s) => s.adresse)).toEqual(['/api/dictee/natif/flux']);
    Source.ouvertes[0].recevoir('{"session":1,"type":"pret"}');
    expect(recus).toEqual([[{ session: 1, type: 'pret' }], [{ session: 1, type: 'pret' }], [{ session: 1, type: 'pret' }]]);

    onglets[0].fermer();
    await laisser_passer();
    expect(Source.ouvertes.map((s) => s.ferme)).toEqual([true, false]);
    Source.ouvertes[1].recevoir('{"session":2,"type":"fin"}');
    expect(recus.map((r) => r.length)).toEqual([1, 2, 2]);
    // A tab that closes while waiting never opens the stream.
    onglets[2].fermer();
    onglets[1].fermer();
    await laisser_passer();
    expect(Source.ouvertes.length).toBe(2);
  });

  it('reads its own stream where the browser has no locks', () => {
    Source.ouvertes = [];
    const env = { verrous: null, canal: () => null, source: (a: string) => new Source(a) };
    const recus: unknown[] = [];
    const f = new Flux((a) => new SourcePartagee(a, env));
    f.ouvrir('/rythme/flux', (v) => recus.push(v));
    Source.ouvertes[0].recevoir('{"t":"etat","etat":"ecoute"}');
    expect(recus).toEqual([{ t: 'etat', etat: 'ecoute' }]);
  });

  it('splits a stream into events, whatever the pieces and line ends', () => {
    const texte = ': bonjour\r\ndata: {"a":1}\r\n\r\nevent: autre\ndata: x\n\ndata:sans espace\rdata: deux\r\rretry: 50\n\n';
    const attendu = [
      ['{"a":1}', 'message'],
      ['x', 'autre'],
      ['sans espace\ndeux', 'message'],
    ];
    for (const taille of [1, 2, 5, texte.length]) {
      const recus: string[][] = [];
      const delais: number[] = [];
      const a = new AnalyseFlux(
        (d, n) => recus.push([d, n]),
        (ms) => delais.push(ms),
      );
      for (let i = 0; i < texte.length; i += taille) a.ajouter(texte.slice(i, i + taille));
      expect(recus, `morceaux de ${taille}`).toEqual(attendu);
      expect(delais).toEqual([50]);
    }
  });

  it('reads a stream with the session header, opens it again after a drop, and stops for good on a refusal', async () => {
    const flux = (...morceaux: string[]) =>
      new Response(
        new ReadableStream({
          start(c) {
            for (const m of morceaux) c.enqueue(new TextEncoder().encode(m));
            c.close();
          },
        }),
        { status: 200, headers: { 'content-type': 'text/event-stream' } },
      );
    const reponses = [flux('retry: 7\n', 'data: 1\n\n'), flux('data: 2\n\n'), new Response('{"code":"session"}', { status: 401 })];
    const appels: RequestInit[] = [];
    const attentes: number[] = [];
    let fin!: () => void;
    const fini = new Promise<void>((ok) => (fin = ok));
    const env: EnvironnementFlux = {
      fetch: async (_a, init) => {
        appels.push(init);
        const r = reponses.shift()!;
        if (reponses.length === 0) setTimeout(fin);
        return r;
      },
      entetes: () => ({ 'x-zarn-langue': 'fr', 'x-zarn-jeton': 'J' }),
      attendre: (ms, suite) => {
        attentes.push(ms);
        setTimeout(suite);
        return () => {};
      },
    };
    const s = new SourceAvecJeton('/api/rythme/flux', env);
    const recus: string[] = [];
    s.onmessage = (e) => recus.push(String(e.data));
    await fini;
    expect(recus).toEqual(['1', '2']);
    expect(attentes).toEqual([7, 7]);
    expect(appels.map((i) => (i.headers as Record<string, string>)['x-zarn-jeton'])).toEqual(['J', 'J', 'J']);
    s.close();
  });

  it.each([
    [{ t: 'bat' }, { t: 'bat', f: 0.5, gros: false }],
    [{ t: 'etat' }, null],
    [{ t: 'autre' }, null],
    [null, null],
  ])('reads %j as %j', (v, attendu) => {
    expect(evenement_rythme(v)).toEqual(attendu);
  });
});
