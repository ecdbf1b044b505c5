// Which tab this page is, and which tabs are open: a draft belongs to the tab that typed it until
// that tab is gone, so that two tabs on one page never take each other's unsaved words. A tab keeps
// its name across reloads (session storage is per tab) and holds a lock under that name while it
// is open; the browser lets the lock go when the tab closes or crashes, whatever the page did.

const CLE_SESSION = 'zarn-onglet';
const VERROU = 'zarn-onglet:';
// Held while a tab takes over a draft left by a tab that is gone, so that one tab only takes it.
const REPRISE = 'zarn-brouillons-reprise';

export interface Onglets {
  // This tab's name; a duplicated tab takes another one in its first milliseconds (`pret`).
  moi: () => string;
  etabli: () => boolean;
  pret: Promise<void>;
  // The names of the tabs open now; null when the browser cannot tell.
  ouverts: () => Promise<ReadonlySet<string> | null>;
  // Runs `f` while no other tab runs its own.
  seul: <T>(f: () => Promise<T>) => Promise<T>;
}

export type Verrous = Pick<LockManager, 'request' | 'query'>;

export interface Session {
  lire: () => string | null;
  ecrire: (nom: string) => void;
}

export function onglets(o: {
  verrous: Verrous | undefined;
  session: Session;
  // Whether this page is a reload of the same tab.
  rechargee: boolean;
  nouveau_nom: () => string;
}): Onglets {
  let moi = o.session.lire() || '';
  if (!moi) {
    moi = o.nouveau_nom();
    o.session.ecrire(moi);
  }
  const verrous = o.verrous;
  // Without locks, no tab can tell another that is open from one that is gone: every draft is
  // taken as before tabs were told apart.
  if (!verrous) return { moi: () => moi, etabli: () => true, pret: Promise.resolve(), ouverts: async () => null, seul: (f) => f() };

  let etabli = false;
  // Takes the lock under `nom` for as long as the page lives; says whether it was free.
  const tenir = (nom: string, attendre: boolean) =>
    new Promise<boolean>((dit) => {
      const garder = (v: Lock | null) => {
        dit(v !== null);
        return v ? new Promise<never>(() => undefined) : undefined;
      };
      const demande = attendre ? verrous.request(VERROU + nom, garder) : verrous.request(VERROU + nom, { ifAvailable: true }, garder);
      demande.catch(() => dit(false));
    });
  const pret = (async () => {
    if (await tenir(moi, false)) return;
    // Held by another page: this one was reloaded before the browser let go of the old one's
    // lock (its request waits meanwhile, and counts as open), or the tab was duplicated with its
    // session storage, and the copy needs a name of its own.
    if (o.rechargee) {
      void tenir(moi, true);
      return;
    }
    moi = o.nouveau_nom();
    o.session.ecrire(moi);
    await tenir(moi, false);
  })()
    .catch(() => undefined)
    .finally(() => {
      etabli = true;
    });

  return {
    moi: () => moi,
    etabli: () => etabli,
    pret,
    ouverts: async () => {
      try {
        const q = await verrous.query();
        const noms = [...(q.held ?? []), ...(q.pending ?? [])].map((l) => l.name ?? '');
        return new Set(noms.filter((n) => n.startsWith(VERROU)).map((n) => n.slice(VERROU.length)));
      } catch {
        return null;
      }
    },
    seul: async (f) => {
      let entre = false;
      try {
        return await verrous.request(REPRISE, () => {
          entre = true;
          return f();
        });
      } catch (e) {
        // A lock refused (not a failure of `f`): the draft is taken all the same.
        if (entre) throw e;
        return f();
      }
    },
  };
}

export function onglets_du_navigateur(fen: Window & typeof globalThis): Onglets {
  const session = (): Storage | null => {
    try {
      return fen.sessionStorage;
    } catch {
      return null;
    }
  };
  let verrous: Verrous | undefined;
  let rechargee = false;
  try {
    // Only in a secure context (loopback is one).
    verrous = fen.navigator.locks;
    const nav = fen.performance.getEntriesByType('navigation')[0] as PerformanceNavigationTiming | undefined;
    rechargee = nav?.type === 'reload';
  } catch {
    verrous = undefined;
  }
  return onglets({
    verrous,
    session: {
      lire: () => {
        try {
          return session()?.getItem(CLE_SESSION) ?? null;
        } catch {
          return null;
        }
      },
      ecrire: (nom) => {
        try {
          session()?.setItem(CLE_SESSION, nom);
        } catch {
          // Blocked storage: the name lasts as long as the page.
        }
      },
    },
    rechargee,
    nouveau_nom: () => {
      const octets = new Uint8Array(8);
      fen.crypto.getRandomValues(octets);
      return Array.from(octets, (b) => b.toString(16).padStart(2, '0')).join('');
    },
  });
}
