import { describe, expect, it } from 'vitest';
import { onglets, type Verrous } from './onglets';

// The browser's locks, shared by the pages of one test: exclusive, granted in the order asked,
// let go when the holder's promise settles or its page goes (`fermer`).
function verrous_partages() {
  interface Demande {
    nom: string;
    page: number;
    donner: () => void;
  }
  const tenus = new Map<string, { page: number; lacher: () => void }>();
  const attente: Demande[] = [];
  const servir = (nom: string) => {
    const i = attente.findIndex((d) => d.nom === nom);
    if (i >= 0 && !tenus.has(nom)) attente.splice(i, 1)[0].donner();
  };
  const de_la_page = (page: number): Verrous => ({
    request: ((nom: string, a: unknown, b?: unknown) => {
      const options = (b ? a : {}) as LockOptions;
      const rappel = (b ?? a) as (l: Lock | null) => unknown;
      return new Promise<unknown>((ok, ko) => {
        const donner = () => {
          let lacher = () => undefined as void;
          const fin = new Promise<void>((r) => (lacher = r));
          tenus.set(nom, { page, lacher });
          const tenu = Promise.resolve(rappel({ name: nom, mode: 'exclusive' }));
          void Promise.race([tenu, fin]).then(
            () => {
              tenus.delete(nom);
              servir(nom);
            },
            () => undefined,
          );
          tenu.then(ok, ko);
        };
        if (!tenus.has(nom)) donner();
        else if (options.ifAvailable) Promise.resolve(rappel(null)).then(ok, ko);
        else attente.push({ nom, page, donner });
      });
    }) as Verrous['request'],
    query: async () => ({
      held: [...tenus.keys()].map((name) => ({ name, mode: 'exclusive' as const })),
      pending: attente.map((d) => ({ name: d.nom, mode: 'exclusive' as const })),
    }),
  });
  const fermer = (page: number) => {
    for (const [nom, t] of [...tenus]) if (t.page === page) t.lacher();
    for (let i = attente.length - 1; i >= 0; i--) if (attente[i].page === page) attente.splice(i, 1);
  };
  return { de_la_page, fermer };
}

// A tab's session storage, which survives its reloads (and is copied when it is duplicated).
const session = (nom: string | null = null) => ({
  nom,
  lire() {
    return this.nom;
  },
  ecrire(n: string) {
    this.nom = n;
  },
});

let compteur = 0;
const nouveau_nom = () => `o${++compteur}`;
const attendre = () => new Promise((r) => setTimeout(r, 0));

describe('tabs', () => {
  it('names a new tab, keeps its name across a reload and shows it open until it closes', async () => {
    const v = verrous_partages();
    const s = session();
    const a = onglets({ verrous: v.de_la_page(1), session: s, rechargee: false, nouveau_nom });
    await a.pret;
    const nom = a.moi();
    expect(s.nom).toBe(nom);
    expect(await a.ouverts()).toEqual(new Set([nom]));
    v.fermer(1);
    await attendre();
    expect(await a.ouverts()).toEqual(new Set());
    const b = onglets({ verrous: v.de_la_page(2), session: s, rechargee: true, nouveau_nom });
    await b.pret;
    expect([b.moi(), b.etabli()]).toEqual([nom, true]);
  });

  it('keeps its name when reloaded before the old page let go of it, and counts as open meanwhile', async () => {
    const v = verrous_partages();
    const s = session();
    const avant = onglets({ verrous: v.de_la_page(1), session: s, rechargee: false, nouveau_nom });
    await avant.pret;
    const nom = avant.moi();
    const apres = onglets({ verrous: v.de_la_page(2), session: s, rechargee: true, nouveau_nom });
    await apres.pret;
    expect(apres.moi()).toBe(nom);
    v.fermer(1);
    await attendre();
    expect(await apres.ouverts()).toEqual(new Set([nom]));
  });

  it('gives a tab duplicated with its session storage a name of its own', async () => {
    const v = verrous_partages();
    const a = onglets({ verrous: v.de_la_page(1), session: session(), rechargee: false, nouveau_nom });
    await a.pret;
    const copie = session(a.moi());
    const b = onglets({ verrous: v.de_la_page(2), session: copie, rechargee: false, nouveau_nom });
    expect(b.etabli()).toBe(false);
    await b.pret;
    expect(b.moi()).not.toBe(a.moi());
    expect(copie.nom).toBe(b.moi());
    expect(await b.ouverts()).toEqual(new Set([a.moi(), b.moi()]));
  });

  it('runs one taking over at a time across tabs', async () => {
    const v = verrous_partages();
    const a = onglets({ verrous: v.de_la_page(1), session: session(), rechargee: false, nouveau_nom });
    const b = onglets({ verrous: v.de_la_page(2), session: session(), rechargee: false, nouveau_nom });
    const suite: string[] = [];
    let finir_a = () => undefined as void;
    const pa = a.seul(async () => {
      suite.push('a entre');
      await new Promise<void>((r) => (finir_a = r));
      suite.push('a sort');
    });
    const pb = b.seul(async () => {
      suite.push('b entre');
    });
    await attendre();
    expect(suite).toEqual(['a entre']);
    finir_a();
    await Promise.all([pa, pb]);
    expect(suite).toEqual(['a entre', 'a sort', 'b entre']);
  });

  it('without locks, keeps its name and cannot tell which tabs are open', async () => {
    const s = session('o-ancien');
    const a = onglets({ verrous: undefined, session: s, rechargee: false, nouveau_nom });
    await a.pret;
    expect([a.moi(), a.etabli(), await a.ouverts()]).toEqual(['o-ancien', true, null]);
  });
});
