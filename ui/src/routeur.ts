// Keeps the route signal and the address fragment in step: a "hashchange" sets the route, and
// going to a route writes its fragment (a new history entry) unless the fragment already reads as
// that route, so that an older address such as "#/sons" stays as the author typed it.
import { createSignal, type Accessor } from 'solid-js';
import { ecrire_route, lire_route, meme_route, type Route } from './routes';

// A screen holding work that leaving would lose asks first: the guard says whether it holds the
// way to `vers`, and calls `suite` once the author chose to leave after all.
export type Garde = (vers: Route, suite: () => void) => boolean;

export interface Routeur {
  route: Accessor<Route>;
  aller: (r: Route) => void;
  // For flows after which going back would make no sense (the entry is replaced).
  remplacer: (r: Route) => void;
  // One guard at a time (the screen's); null lifts it.
  retenir: (g: Garde | null) => void;
}

export interface Fenetre {
  location: { hash: string; replace?: (url: string) => void };
  history: { replaceState: (data: unknown, unused: string, url?: string) => void };
  addEventListener: (type: 'hashchange', f: () => void) => void;
}

export function creer_routeur(f: Fenetre = window): Routeur {
  const [route, poser] = createSignal<Route>(lire_route(f.location.hash), { equals: meme_route });
  let garde: Garde | null = null;
  // True when the guard holds the way; its `suite` lifts the guard and goes on.
  const retenu = (r: Route, suite: () => void): boolean => {
    const g = garde;
    if (!g || meme_route(r, route())) return false;
    return g(r, () => {
      if (garde === g) garde = null;
      suite();
    });
  };
  const aller = (r: Route) => {
    if (retenu(r, () => aller(r))) return;
    poser(r);
    if (!meme_route(lire_route(f.location.hash), r)) f.location.hash = ecrire_route(r);
  };
  f.addEventListener('hashchange', () => {
    const r = lire_route(f.location.hash);
    // A link or the history moved the address already: it shows the held screen again.
    if (retenu(r, () => aller(r))) f.history.replaceState(null, '', ecrire_route(route()));
    else poser(r);
  });
  const remplacer = (r: Route) => {
    if (retenu(r, () => remplacer(r))) return;
    poser(r);
    if (!meme_route(lire_route(f.location.hash), r)) f.history.replaceState(null, '', ecrire_route(r));
  };
  return {
    route,
    aller,
    remplacer,
    retenir(g) {
      garde = g;
    },
  };
}
