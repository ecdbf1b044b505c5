// The dictation script on a page of its own, the server replaced by a scripted fetch: the built-in
// engine's events (queued before the session number, written live, removed on Escape), finishing
// before the engine is ready, the end that never comes, the fallback to the cloud, and the
// sentence when no engine exists.
import { JSDOM } from 'jsdom';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { installer } from './dictee';

type Fen = Window & typeof globalThis;

interface Appel {
  chemin: string;
  corps: unknown;
}

interface Banc {
  fen: Fen;
  // The installer's promise: settled once the engines' state was read.
  pret: Promise<void>;
  champ: HTMLTextAreaElement;
  appels: Appel[];
  emettre: (e: Record<string, unknown>) => void;
  repondre_commencer: (r: Record<string, unknown>) => void;
}

const json = (v: unknown) => new Response(JSON.stringify(v), { headers: { 'content-type': 'application/json' } });

// A page with one text area holding `texte`, and a server whose built-in engine is there (or not)
// and whose cloud engine is available (or not).
// With `focus`, the text area has the focus before the script comes (it loads after the first screen).
async function banc(texte: string, o: { integre?: boolean; cloud?: boolean; focus?: boolean } = {}): Promise<Banc> {
  const dom = new JSDOM(`<!doctype html><html lang="fr"><body><textarea aria-label="t"></textarea></body></html>`, {
    url: 'http://127.0.0.1/#/m/3',
  });
  const fen = dom.window as unknown as Fen;
  fen.setTimeout = globalThis.setTimeout as never;
  fen.clearTimeout = globalThis.clearTimeout as never;
  fen.setInterval = globalThis.setInterval as never;
  fen.requestAnimationFrame = ((f: FrameRequestCallback) => globalThis.setTimeout(() => f(Date.now()), 16)) as never;
  const appels: Appel[] = [];
  let flux: ReadableStreamDefaultController<Uint8Array> | undefined;
  let commencer: ((r: Record<string, unknown>) => void) | undefined;
  fen.ReadableStream = ReadableStream as never;
  // The script calls the server through the application's client, on the page's fetch.
  const faux_fetch = async (adresse: string, init?: RequestInit) => {
    const chemin = String(adresse);
    appels.push({ chemin, corps: typeof init?.body === 'string' ? JSON.parse(init.body) : undefined });
    if (chemin === '/api/dictee/etat')
      return json({
        adresse_refusee: null,
        disponible: o.cloud ?? false,
        source: o.cloud ? 'environnement' : 'aucune',
        integre:
          o.integre === false
            ? { present: false, manque: 'moteur_absent', plateforme: '' }
            : { present: true, manque: null, plateforme: 'essai' },
      });
    if (chemin === '/api/dictee/natif/flux')
      return new Response(new ReadableStream<Uint8Array>({ start: (c) => void (flux = c) }), {
        headers: { 'content-type': 'text/event-stream' },
      });
    if (chemin === '/api/dictee/natif/commencer') return new Promise((ok) => (commencer = (r) => ok(json(r))));
    if (chemin === '/api/dictee/natif/prechauffer') return json({ code: null, pret: true });
    return json({ ok: true });
  };
  vi.stubGlobal('fetch', faux_fetch);
  const champ = fen.document.querySelector('textarea')!;
  champ.value = texte;
  // A laid-out field (jsdom lays nothing out): the button shows only beside a field with a width.
  champ.getBoundingClientRect = () => ({
    x: 0,
    y: 0,
    left: 0,
    top: 0,
    right: 400,
    bottom: 120,
    width: 400,
    height: 120,
    toJSON: () => ({}),
  });
  if (o.focus) champ.focus();
  const pret = installer(fen, { maintenant: () => Date.now() });
  await vi.advanceTimersByTimeAsync(1);
  return {
    fen,
    pret,
    champ,
    appels,
    emettre: (e) => flux!.enqueue(new TextEncoder().encode(`data: ${JSON.stringify(e)}\n\n`)),
    repondre_commencer: (r) => commencer!(r),
  };
}

const avancer = (ms = 1) => vi.advanceTimersByTimeAsync(ms);
const mode = (b: Banc) => b.fen.zarnDictee!.etape();
const appels_de = (b: Banc, fin: string) => b.appels.filter((a) => a.chemin.endsWith(fin)).map((a) => a.corps);
const bandeau = (b: Banc) => b.fen.document.querySelector('.dictee-bandeau') as HTMLElement;
const saisies = (b: Banc) => {
  const n = { nombre: 0 };
  b.champ.addEventListener('input', () => n.nombre++);
  return n;
};

beforeEach(() => vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout', 'setInterval', 'clearInterval', 'Date'] }));
afterEach(() => {
  vi.useRealTimers();
  vi.unstubAllGlobals();
});

describe('coming after the first screen', () => {
  it.each([
    ['a field focused before it came gets its button', true, false],
    ['no field focused: no button', false, true],
  ])('%s', async (_nom, focus, cache) => {
    const b = await banc('Il pleut.', { focus });
    expect((b.fen.document.querySelector('.dictee-micro') as HTMLElement).hidden).toBe(cache);
  });

  it('is ready once the engines are known: a start right after uses the built-in engine on the focused field', async () => {
    const b = await banc('Il pleut.', { focus: true });
    await b.pret;
    expect(appels_de(b, '/dictee/etat')).toHaveLength(1);
    b.fen.zarnDictee!.commencer();
    await avancer();
    expect([mode(b), b.fen.zarnDictee!.moteur()]).toEqual(['prepare', 'integre']);
    expect(appels_de(b, '/natif/commencer')).toHaveLength(1);
  });
});

describe('built-in dictation', () => {
  it('applies events that came before the session number, in order, and writes them live', async () => {
    const b = await banc('Il pleut.');
    const n = saisies(b);
    b.fen.zarnDictee!.commencer(b.champ);
    await avancer();
    expect(mode(b)).toBe('prepare');
    b.emettre({ session: 7, type: 'pret' });
    b.emettre({ session: 6, type: 'partiel', texte: 'autre session' });
    b.emettre({ session: 7, type: 'partiel', texte: ' bonjour ' });
    await avancer();
    expect(b.champ.value).toBe('Il pleut.');
    b.repondre_commencer({ session: 7 });
    await avancer();
    expect(mode(b)).toBe('ecoute');
    expect(b.champ.value).toBe('Il pleut. bonjour');
    expect(b.champ.classList.contains('dictee-crayon')).toBe(true);
    expect(b.fen.document.querySelector('.dictee-hypothese')?.textContent).toBe('bonjour');
    expect(n.nombre).toBe(0);

    b.emettre({ session: 7, type: 'final', texte: 'bonjour' });
    b.emettre({ session: 7, type: 'final', texte: ', dit-il' });
    await avancer();
    expect(b.champ.value).toBe('Il pleut. Bonjour, dit-il');
    expect(n.nombre).toBe(2);
    expect(b.champ.classList.contains('dictee-crayon')).toBe(false);
    expect(appels_de(b, '/mesure')).toEqual([{ appui_ecoute: expect.any(Number) }]);

    b.fen.zarnDictee!.finir();
    await avancer();
    expect(mode(b)).toBe('ecrit');
    expect(appels_de(b, '/arreter')).toEqual([{ session: 7 }]);
    b.emettre({ session: 7, type: 'fin' });
    await avancer();
    expect(mode(b)).toBe('ajoute');
    expect(b.fen.zarnDicteeDerniere).toBe('ajoute');
    expect(appels_de(b, '/mesure')).toHaveLength(2);
    await avancer(1800);
    expect(mode(b)).toBe('');
  });

  it('removes every word it wrote on Escape', async () => {
    const b = await banc('Il pleut');
    b.fen.zarnDictee!.commencer(b.champ);
    b.repondre_commencer({ session: 2 });
    await avancer();
    b.emettre({ session: 2, type: 'pret' });
    b.emettre({ session: 2, type: 'final', texte: 'bonjour' });
    b.emettre({ session: 2, type: 'partiel', texte: 'encore' });
    await avancer();
    expect(b.champ.value).toBe('Il pleut bonjour encore');
    const n = saisies(b);
    b.fen.dispatchEvent(new b.fen.KeyboardEvent('keydown', { key: 'Escape' }));
    await avancer();
    expect(b.champ.value).toBe('Il pleut');
    expect(n.nombre).toBe(1);
    expect(mode(b)).toBe('');
    expect(appels_de(b, '/annuler')).toEqual([{ session: 2 }]);
  });

  it('cancels when finished before the engine is ready, also when the session number comes late', async () => {
    const b = await banc('x');
    b.fen.zarnDictee!.commencer(b.champ);
    await avancer();
    b.fen.zarnDictee!.finir();
    await avancer();
    expect(mode(b)).toBe('');
    b.repondre_commencer({ session: 4 });
    await avancer();
    expect(appels_de(b, '/annuler')).toEqual([{ session: 4 }]);
    b.emettre({ session: 4, type: 'pret' });
    b.emettre({ session: 4, type: 'final', texte: 'trop tard' });
    await avancer();
    expect(b.champ.value).toBe('x');
  });

  it('keeps what it wrote, the hypothesis too, when the end never comes', async () => {
    const b = await banc('');
    b.fen.zarnDictee!.commencer(b.champ);
    b.repondre_commencer({ session: 1 });
    await avancer();
    b.emettre({ session: 1, type: 'pret' });
    b.emettre({ session: 1, type: 'final', texte: 'il pleut.' });
    b.emettre({ session: 1, type: 'partiel', texte: 'demain' });
    await avancer();
    b.fen.zarnDictee!.finir();
    await avancer(3999);
    expect(mode(b)).toBe('ecrit');
    await avancer(1);
    expect(mode(b)).toBe('ajoute');
    expect(b.champ.value).toBe('Il pleut. demain');
  });

  it('hands over to the cloud when the engine lacks the language before any word', async () => {
    const b = await banc('', { cloud: true });
    Object.defineProperty(b.fen.navigator, 'mediaDevices', { value: { getUserMedia: () => new Promise(() => {}) } });
    (b.fen as unknown as { MediaRecorder: unknown }).MediaRecorder = class {};
    b.fen.zarnDictee!.commencer(b.champ);
    b.repondre_commencer({ session: 3 });
    await avancer();
    b.emettre({ session: 3, type: 'erreur', code: 'langue_absente' });
    await avancer();
    expect(b.fen.zarnDictee!.moteur()).toBe('voxtral');
    expect(mode(b)).toBe('demande');
    expect(bandeau(b).querySelector('.dictee-repli')?.textContent).toBe('La dictée intégrée ne marche pas ici : je passe par Voxtral.');
    // The next choice avoids the engine that lacks the language.
    b.fen.zarnDictee!.annuler();
    b.fen.zarnDictee!.commencer(b.champ);
    expect(b.fen.zarnDictee!.moteur()).toBe('voxtral');
  });

  it('says so when there is no engine at all, and reads the state again', async () => {
    const b = await banc('', { integre: false });
    const lus = appels_de(b, '/dictee/etat').length;
    b.fen.zarnDictee!.commencer(b.champ);
    await avancer();
    expect(mode(b)).toBe('erreur');
    expect(bandeau(b).querySelector('.dictee-titre')?.textContent).toBe('Pas de dictée intégrée sur cet appareil.');
    expect(bandeau(b).querySelector('.dictee-aide')?.textContent).toBe(
      'Ajoute ta clé Mistral gratuite dans Réglages › Dictée. En attendant : le clavier.',
    );
    const action = bandeau(b).querySelector('.dictee-action') as HTMLButtonElement;
    expect([action.hidden, action.textContent]).toEqual([false, 'Ouvrir les réglages']);
    expect(appels_de(b, '/dictee/etat').length).toBe(lus + 1);
    action.click();
    expect(b.fen.location.hash).toBe('#/reglages/dictee');
    expect(mode(b)).toBe('');
  });
});
