// Keeps the route signal and the address fragment in step: a "hashchange" sets the route, and
// going to a route writes its fragment (a new history entry) unless the fragment already reads as
// that route, so that an older address such as "#/sons" stays as the author typed it.
import { createSignal, type Accessor } from 'solid-js';
import { ecrire_route, lire_route, meme_route, type Route } from './routes';

export interface Routeur {
  route: Accessor<Route>;
  aller: (r: Route) => void;
  // For flows after which going back would make no sense (the entry is replaced).
  remplacer: (r: Route) => void;
}

export interface Fenetre {
  location: { hash: string; replace?: (url: string) => void };
  history: { replaceState: (data: unknown, unused: string, url?: string) => void };
  addEventListener: (type: 'hashchange', f: () => void) => void;
}

export function creer_routeur(f: Fenetre = window): Routeur {
  const [route, poser] = createSignal<Route>(lire_route(f.location.hash), { equals: meme_route });
  f.addEventListener('hashchange', () => poser(lire_route(f.location.hash)));
  return {
    route,
    aller(r) {
      poser(r);
      if (!meme_route(lire_route(f.location.hash), r)) f.location.hash = ecrire_route(r);
    },
    remplacer(r) {
      poser(r);
      if (!meme_route(lire_route(f.location.hash), r)) f.history.replaceState(null, '', ecrire_route(r));
    },
  };
}
