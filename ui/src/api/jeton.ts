// The session token. The start address brings it once (?k=…); it is then kept in this origin's
// storage (its port included) and sent by the client in the x-zarn-jeton header. Never in a
// cookie: browsers send cookies to every port of a host, so any server on 127.0.0.1 would get it.

export const ENTETE_JETON = 'x-zarn-jeton';
const CLE = 'zarn-jeton';

// Where storage is blocked, the token lives as long as the page.
let en_memoire: string | null = null;

// The first "k" pair of a query, as the server reads it: raw, pairs without "=" skipped.
export function jeton_de_requete(recherche: string): string | null {
  const q = recherche.startsWith('?') ? recherche.slice(1) : recherche;
  if (q === '') return null;
  for (const paire of q.split('&')) {
    const egal = paire.indexOf('=');
    if (egal >= 0 && paire.slice(0, egal) === 'k') return paire.slice(egal + 1);
  }
  return null;
}

// Takes the token out of the address: kept, then the address loses its query (the fragment
// stays), so that it is neither shown, nor kept in the history, nor copied with the address. The
// server serves a page at such an address only when the token is the right one.
export function prendre_jeton(fen: Window): void {
  const jeton = jeton_de_requete(fen.location.search);
  if (jeton === null) return;
  en_memoire = jeton;
  try {
    fen.localStorage.setItem(CLE, jeton);
  } catch {
    // Blocked storage: this page keeps it in memory.
  }
  fen.history.replaceState(fen.history.state, '', fen.location.pathname + fen.location.hash);
}

export function jeton_session(): string | null {
  try {
    return globalThis.localStorage?.getItem(CLE) ?? en_memoire;
  } catch {
    return en_memoire;
  }
}

// The headers every call to the API carries: the interface language and, once known, the token.
export function entetes_api(langue: string, jeton: string | null): Record<string, string> {
  const entetes: Record<string, string> = { 'x-zarn-langue': langue };
  if (jeton !== null) entetes[ENTETE_JETON] = jeton;
  return entetes;
}
