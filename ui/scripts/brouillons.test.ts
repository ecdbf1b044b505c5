import { JSDOM } from 'jsdom';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { EVENEMENT_ENREGISTRE, installer } from './brouillons';
import type { Onglets } from './onglets';

type Fen = Window & typeof globalThis;
type Champ = HTMLInputElement | HTMLTextAreaElement;

let fen: Fen;
let doc: Document;

// The tabs open beside this page's (named "T"), by name; the others are gone.
let ouverts: Set<string>;
const onglets_faux = (moi: string): Onglets => {
  let file = Promise.resolve();
  return {
    moi: () => moi,
    etabli: () => true,
    pret: Promise.resolve(),
    ouverts: async () => new Set([...ouverts, moi]),
    seul: <T>(f: () => Promise<T>) => {
      const tour = file.then(f);
      file = tour.then(
        () => undefined,
        () => undefined,
      );
      return tour;
    },
  };
};

// A page whose timers are Vitest's, so that 80, 700 and 1,500 ms can be stepped through.
function page(corps: string, hash = '#/m/3', lang = 'fr', stockage?: Record<string, string>): void {
  const dom = new JSDOM(`<!doctype html><html lang="${lang}"><body>${corps}</body></html>`, {
    url: 'http://127.0.0.1/' + hash,
  });
  fen = dom.window as unknown as Fen;
  fen.setTimeout = globalThis.setTimeout as never;
  fen.setInterval = globalThis.setInterval as never;
  for (const [k, v] of Object.entries(stockage ?? {})) fen.localStorage.setItem(k, v);
  doc = fen.document;
  installer(fen, { fiable: (e) => (e as Event & { auteur?: boolean }).auteur === true, onglets: onglets_faux('T') });
}

const champ = (sel: string) => doc.querySelector(sel) as Champ;

// What the author types: a trusted input event.
function taper(el: Champ, texte: string): void {
  el.value = texte;
  const e = new fen.Event('input', { bubbles: true }) as Event & { auteur?: boolean };
  e.auteur = true;
  el.dispatchEvent(e);
}

// What a script does: an input event that is not trusted.
function poser(el: Champ, texte: string): void {
  el.value = texte;
  el.dispatchEvent(new fen.Event('input', { bubbles: true }));
}

const stocke = () => Object.fromEntries(Object.keys(fen.localStorage).map((k) => [k, fen.localStorage.getItem(k)]));
const signe = () => doc.querySelector('.brouillon-signe');
const micro = () => new Promise((r) => queueMicrotask(() => r(undefined)));

beforeEach(() => {
  vi.useFakeTimers();
  ouverts = new Set();
});
afterEach(() => vi.useRealTimers());

describe('field identifier', () => {
  it.each([
    ['<textarea data-brouillon="resume" id="r" name="n" aria-label="a"></textarea>', 'resume'],
    ['<textarea id="r" name="n" aria-label="a"></textarea>', 'r'],
    ['<input name="n" aria-label="a">', 'n'],
    ['<input type="email" aria-label="Courriel">', 'Courriel'],
    ['<input type="checkbox"><textarea></textarea>', 'textarea#1'],
  ])('%s is kept as %s', (html, id) => {
    page(html);
    const el = doc.querySelectorAll('textarea, input')[doc.querySelectorAll('textarea, input').length - 1] as Champ;
    taper(el, 'bonjour');
    expect(stocke()).toEqual({ [`zarn-brouillon:#/m/3|${id}|@T`]: 'bonjour' });
  });

  it('tells two unnamed text areas apart by document order, and shifts them when one is inserted before', () => {
    page('<textarea></textarea><textarea></textarea>');
    const [a, b] = Array.from(doc.querySelectorAll('textarea'));
    taper(a, 'un');
    taper(b, 'deux');
    expect(stocke()).toEqual({ 'zarn-brouillon:#/m/3|textarea#0|@T': 'un', 'zarn-brouillon:#/m/3|textarea#1|@T': 'deux' });
    doc.body.prepend(doc.createElement('textarea'));
    taper(a, 'un bis');
    expect(fen.localStorage.getItem('zarn-brouillon:#/m/3|textarea#1|@T')).toBe('un bis');
  });
});

describe('eligible fields', () => {
  it.each([
    '<input type="search" id="x">',
    '<input type="password" id="x">',
    '<input type="checkbox" id="x">',
    '<input type="number" id="x">',
    '<input id="x" data-sans-brouillon>',
    '<textarea id="x" readonly></textarea>',
    '<input id="x" autocomplete="new-password">',
    '<input id="x" autocomplete="section-a one-time-code">',
    '<form data-sans-brouillon><textarea id="x"></textarea></form>',
  ])('%s never stores anything', (html) => {
    page(html);
    taper(champ('#x'), 'abandon ability able about above absent absorb abstract absurd abuse access accident');
    expect(stocke()).toEqual({});
  });

  it.each([
    '<input id="x">',
    '<input id="x" type="">',
    '<input id="x" type="url">',
    '<input id="x" type="tel">',
    '<input id="x" type="TEXT">',
  ])('%s is kept', (html) => {
    page(html);
    taper(champ('#x'), 'a');
    expect(fen.localStorage.getItem('zarn-brouillon:#/m/3|x|@T')).toBe('a');
  });
});

describe('writing', () => {
  it('never writes on a synthetic input event', () => {
    page('<textarea id="t"></textarea>');
    poser(champ('#t'), 'posé par un script');
    expect(stocke()).toEqual({});
  });

  it('deletes the draft when the text returns to its base, is emptied or passes 400,000 characters', () => {
    page('<textarea id="t">avant</textarea>');
    const t = champ('#t');
    const cle = 'zarn-brouillon:#/m/3|t|@T';
    taper(t, 'avant plus');
    expect(fen.localStorage.getItem(cle)).toBe('avant plus');
    taper(t, 'avant');
    expect(fen.localStorage.getItem(cle)).toBeNull();
    taper(t, 'x');
    taper(t, '');
    expect(fen.localStorage.getItem(cle)).toBeNull();
    taper(t, 'y'.repeat(400_000));
    expect(fen.localStorage.getItem(cle)).toHaveLength(400_000);
    taper(t, 'y'.repeat(400_001));
    expect(fen.localStorage.getItem(cle)).toBeNull();
  });

  it('shares a draft between #/m/3?x=1 and #/m/3, and uses "#/" for an empty fragment', () => {
    page('<input id="titre">', '#/m/3?x=1');
    taper(champ('#titre'), 'Le titre');
    expect(stocke()).toEqual({ 'zarn-brouillon:#/m/3|titre|@T': 'Le titre' });
    page('<input id="titre">', '');
    taper(champ('#titre'), 'Accueil');
    expect(stocke()).toEqual({ 'zarn-brouillon:#/|titre|@T': 'Accueil' });
  });

  it.each([
    ['a submitted form', (racine: Element) => racine.dispatchEvent(new fen.Event('submit', { bubbles: true, cancelable: true }))],
    [
      'a part of the page saved by the application',
      (racine: Element) => racine.dispatchEvent(new fen.Event(EVENEMENT_ENREGISTRE, { bubbles: true })),
    ],
  ])('forgets the drafts and marks of %s, and only there', async (_cas, envoyer) => {
    page('<form><input id="a"><textarea id="b"></textarea></form><input id="c">', '#/m/3', 'fr', { 'zarn-brouillon:#/m/3|a|@T': 'ancien' });
    vi.advanceTimersByTime(80);
    expect(signe()).not.toBeNull();
    taper(champ('#b'), '2');
    taper(champ('#c'), '3');
    envoyer(doc.querySelector('form')!);
    expect(stocke()).toEqual({ 'zarn-brouillon:#/m/3|c|@T': '3' });
    expect(signe()).toBeNull();
  });

  it('ignores a full or blocked storage', () => {
    page('<input id="a">');
    fen.localStorage.setItem = () => {
      throw new Error('QuotaExceededError');
    };
    expect(() => taper(champ('#a'), 'texte')).not.toThrow();
  });
});

describe('restoring', () => {
  it('puts the draft back at 80 ms with a mark in the page language, through a synthetic input', async () => {
    page('', '#/m/3', 'de', { 'zarn-brouillon:#/m/3|t|@T': 'gardé' });
    const vus: string[] = [];
    doc.addEventListener('input', (e) => vus.push((e.target as Champ).value));
    const t = doc.createElement('textarea');
    t.id = 't';
    doc.body.append(t);
    await micro();
    vi.advanceTimersByTime(79);
    expect(t.value).toBe('');
    vi.advanceTimersByTime(1);
    expect(t.value).toBe('gardé');
    expect(vus).toEqual(['gardé']);
    expect(signe()?.textContent).toBe('Entwurf gespeichert');
    expect(signe()?.getAttribute('role')).toBe('status');
    expect(t.nextElementSibling).toBe(signe());
    // The restore's own input event did not rewrite anything.
    expect(stocke()).toEqual({ 'zarn-brouillon:#/m/3|t|@T': 'gardé' });
    // The next keystroke removes the mark.
    taper(t, 'gardé !');
    expect(signe()).toBeNull();
  });

  it('replaces a text the application sets before 700 ms, and keeps one set later', async () => {
    page('<textarea id="t"></textarea>', '#/m/3', 'fr', { 'zarn-brouillon:#/m/3|t|@T': 'brouillon' });
    const t = champ('#t');
    vi.advanceTimersByTime(100);
    expect(t.value).toBe('brouillon');
    t.value = 'texte du serveur';
    vi.advanceTimersByTime(600);
    expect(t.value).toBe('brouillon');
    t.value = 'plus tard';
    vi.advanceTimersByTime(5000);
    expect(t.value).toBe('plus tard');
    expect(fen.localStorage.getItem('zarn-brouillon:#/m/3|t|@T')).toBe('brouillon');
  });

  it('shows no mark when the draft equals the text already there', () => {
    page('<input id="t" value="pareil">', '#/m/3', 'fr', { 'zarn-brouillon:#/m/3|t|@T': 'pareil' });
    vi.advanceTimersByTime(1000);
    expect(signe()).toBeNull();
  });

  it('does not restore over what the author has typed', () => {
    page('<input id="t">', '#/m/3', 'fr', { 'zarn-brouillon:#/m/3|t|@T': 'ancien' });
    taper(champ('#t'), 'n');
    vi.advanceTimersByTime(1000);
    expect(champ('#t').value).toBe('n');
  });

  it('uses the French mark for an unknown language', () => {
    page('<input id="t">', '#/m/3', 'ja', { 'zarn-brouillon:#/m/3|t|@T': 'x' });
    vi.advanceTimersByTime(100);
    expect(signe()?.textContent).toBe('Brouillon gardé');
  });
});

describe('timer and window functions', () => {
  it('every 1,500 ms forgets the draft of a ready, empty field that is not focused', () => {
    page('<input id="a"><input id="b">');
    const a = champ('#a');
    const b = champ('#b');
    taper(a, 'texte a');
    taper(b, 'texte b');
    vi.advanceTimersByTime(1500);
    // The application empties both fields without an input event; b keeps the focus.
    a.value = '';
    b.value = '';
    b.focus();
    vi.advanceTimersByTime(1500);
    expect(stocke()).toEqual({ 'zarn-brouillon:#/m/3|b|@T': 'texte b' });
  });

  // What a screen asks before it says a text is in the drafts: a text over the limit is in none.
  it('zarnBrouillonDuChamp reads the draft of the field itself, under its own identifier', () => {
    page('<textarea data-brouillon="scene-7" id="texte"></textarea><input type="search" id="q">');
    const t = champ('textarea');
    taper(t, 'une scène');
    expect(fen.zarnBrouillonDuChamp!(t)).toBe('une scène');
    taper(t, 'x'.repeat(400_001));
    expect(fen.zarnBrouillonDuChamp!(t)).toBeNull();
    expect(fen.zarnBrouillonDuChamp!(champ('#q'))).toBeNull();
  });

  it('zarnBrouillon reads the current route, zarnBrouillonOublier forgets here or elsewhere', () => {
    page('<input id="t">', '#/m/3', 'fr', { 'zarn-brouillon:#/m/3|t|@T': 'ici', 'zarn-brouillon:#/m/4|t|@T': 'ailleurs' });
    expect(fen.zarnBrouillon!('t')).toBe('ici');
    expect(fen.zarnBrouillon!('absent')).toBeNull();
    vi.advanceTimersByTime(100);
    expect(signe()).not.toBeNull();
    fen.zarnBrouillonOublier!('t', '#/m/4?onglet=2');
    expect(stocke()).toEqual({ 'zarn-brouillon:#/m/3|t|@T': 'ici' });
    expect(signe()).not.toBeNull();
    fen.zarnBrouillonOublier!('t');
    expect(stocke()).toEqual({});
    expect(signe()).toBeNull();
  });
});

// Two tabs on one page share the storage: a draft belongs to the tab that typed it (its key ends
// with the tab's name) until that tab is gone.
describe('tabs', () => {
  const ICI = 'zarn-brouillon:#/m/3|t';
  const SUR = 'zarn-brouillon-sur:#/m/3|t';
  const sur_de = (cle: string) => SUR + cle.slice(ICI.length);

  it.each([
    { cas: 'a tab still open', cle: `${ICI}|@U`, ouvert: true, repris: false },
    { cas: 'a tab that is gone', cle: `${ICI}|@U`, ouvert: false, repris: true },
    { cas: 'an older build, which named no tab', cle: ICI, ouvert: false, repris: true },
  ])('the draft of $cas is taken over and put back: $repris', async ({ cle, ouvert, repris }) => {
    page('<textarea id="t">stocké</textarea>', '#/m/3', 'fr', { [cle]: 'tapé ailleurs', [sur_de(cle)]: 'v1' });
    if (ouvert) ouverts.add('U');
    await vi.advanceTimersByTimeAsync(800);
    const t = champ('#t');
    if (repris) {
      expect(t.value).toBe('tapé ailleurs');
      expect(signe()).not.toBeNull();
      expect(stocke()).toEqual({ [`${ICI}|@T`]: 'tapé ailleurs', [`${SUR}|@T`]: 'v1' });
      expect(fen.zarnBrouillonRevenu!(t)).toEqual({ sur: 'v1' });
    } else {
      expect(t.value).toBe('stocké');
      expect(signe()).toBeNull();
      expect(stocke()).toEqual({ [cle]: 'tapé ailleurs', [sur_de(cle)]: 'v1' });
    }
    // What this tab types then is its own, beside the other tab's.
    taper(t, 'à moi');
    expect(fen.localStorage.getItem(`${ICI}|@T`)).toBe('à moi');
    if (!repris) expect(fen.localStorage.getItem(cle)).toBe('tapé ailleurs');
  });

  it('takes over one draft of those several gone tabs left, and leaves the others for later', async () => {
    page('<textarea id="t"></textarea>', '#/m/3', 'fr', { [`${ICI}|@U`]: 'de U', [`${ICI}|@V`]: 'de V' });
    await vi.advanceTimersByTimeAsync(800);
    const pris = champ('#t').value;
    expect(['de U', 'de V']).toContain(pris);
    expect(Object.values(stocke()).sort()).toEqual(['de U', 'de V']);
    expect(fen.localStorage.getItem(`${ICI}|@T`)).toBe(pris);
  });

  it.each([
    ['a submitted form', () => doc.querySelector('form')!.dispatchEvent(new fen.Event('submit', { bubbles: true, cancelable: true }))],
    ['a part of the page saved', () => doc.querySelector('form')!.dispatchEvent(new fen.Event(EVENEMENT_ENREGISTRE, { bubbles: true }))],
    ['zarnBrouillonOublier', () => fen.zarnBrouillonOublier!('t')],
    [
      'the field emptied by the application',
      () => {
        champ('#t').value = '';
        vi.advanceTimersByTime(3000);
      },
    ],
  ])("%s forgets this tab's draft, never another open tab's", async (_cas, oublier) => {
    page('<form><textarea id="t"></textarea></form>', '#/m/3', 'fr', { [`${ICI}|@U`]: 'de U', [`${SUR}|@U`]: 'v0' });
    ouverts.add('U');
    await vi.advanceTimersByTimeAsync(800);
    champ('#t').setAttribute('data-brouillon-sur', 'v1');
    taper(champ('#t'), 'de T');
    expect(stocke()).toEqual({ [`${ICI}|@U`]: 'de U', [`${SUR}|@U`]: 'v0', [`${ICI}|@T`]: 'de T', [`${SUR}|@T`]: 'v1' });
    oublier();
    expect(stocke()).toEqual({ [`${ICI}|@U`]: 'de U', [`${SUR}|@U`]: 'v0' });
  });
});

describe('the stored text a draft is typed over', () => {
  const MIENNE = 'zarn-brouillon:#/m/3|t|@T';
  const SUR = 'zarn-brouillon-sur:#/m/3|t|@T';
  const micro_taches = () => vi.advanceTimersByTimeAsync(0);

  it("is kept beside the draft, and follows the field's only while the draft is its text", async () => {
    page('<textarea id="t" data-brouillon-sur="v1">un</textarea>');
    const t = champ('#t');
    taper(t, 'un deux');
    expect(stocke()).toEqual({ [MIENNE]: 'un deux', [SUR]: 'v1' });
    // Saved elsewhere by the application: the text on screen is now typed over v2.
    t.setAttribute('data-brouillon-sur', 'v2');
    await micro_taches();
    expect(fen.localStorage.getItem(SUR)).toBe('v2');
    // The application rewrote the field (no input): the draft, another text, keeps its own.
    t.value = 'un deux, et l’autre';
    t.setAttribute('data-brouillon-sur', 'v3');
    await micro_taches();
    expect(stocke()).toEqual({ [MIENNE]: 'un deux', [SUR]: 'v2' });
    // A field that says nothing: the draft says nothing either.
    t.removeAttribute('data-brouillon-sur');
    taper(t, 'trois');
    expect(stocke()).toEqual({ [MIENNE]: 'trois' });
  });

  it('comes back with the draft, said until the author types', async () => {
    page('<textarea id="t" data-brouillon-sur="v2">stocké</textarea>', '#/m/3', 'fr', { [MIENNE]: 'brouillon', [SUR]: 'v1' });
    const t = champ('#t');
    const vus: Array<{ sur: string | null } | null> = [];
    doc.addEventListener('input', () => vus.push(fen.zarnBrouillonRevenu!(t)));
    expect(fen.zarnBrouillonRevenu!(t)).toBeNull();
    vi.advanceTimersByTime(80);
    expect(vus).toEqual([{ sur: 'v1' }]);
    taper(t, 'brouillon !');
    expect(vus[1]).toBeNull();
    expect(stocke()).toEqual({ [MIENNE]: 'brouillon !', [SUR]: 'v2' });
  });

  it('is unknown for a draft kept without it', () => {
    page('<textarea id="t" data-brouillon-sur="v2">stocké</textarea>', '#/m/3', 'fr', { [MIENNE]: 'brouillon' });
    vi.advanceTimersByTime(80);
    expect(fen.zarnBrouillonRevenu!(champ('#t'))).toEqual({ sur: null });
  });
});
