// The projects list, asked for by the page's first script: a small module the page runs on its own
// (async: it waits neither for the style sheet nor for the application's module), so that the
// reply is on its way while the application is fetched and evaluated. The shell takes this first
// reply (main.tsx); every later reading goes through the client.
import { entetes_api, jeton_session, prendre_jeton } from './api/jeton';
import { lire_d_avance, type ReponseLue } from './api/reponse_lue';
import { langue_courante } from './langue';

// Sends the request at once; the session token is taken from the start address first.
export function demander_liste(fen: Window & typeof globalThis): Promise<Response> {
  prendre_jeton(fen);
  return fen.fetch('/api/mangas', { headers: entetes_api(langue_courante(), jeton_session()) });
}

// Its body is read as soon as it comes, so that the first screen is drawn with the list.
let envoi: Promise<ReponseLue> | undefined = demander_liste(window).then(lire_d_avance);
// A failed send is read by whoever takes it; until then it is not an unhandled rejection.
envoi.catch(() => {});

// The reply of the first request, once: later readings are asked afresh.
export function prendre_premiere_liste(): Promise<ReponseLue> | undefined {
  const r = envoi;
  envoi = undefined;
  return r;
}
