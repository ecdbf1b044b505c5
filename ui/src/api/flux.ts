// Server-sent event streams. One source at a time: opening a new one closes the previous.
// An EventSource cannot send the session header, so each stream is read with fetch and behaves as
// an EventSource would: unnamed events reach onmessage, a dropped connection opens again after
// the server's retry delay, and a reply that is not a stream ends it for good.
import { client } from './client';

export interface SourceEvenements {
  onmessage: ((e: MessageEvent) => void) | null;
  close(): void;
}

export type FabriqueSource = (adresse: string) => SourceEvenements;

// The text of a stream, fed piece by piece: each event's data lines joined by a line feed,
// with its name ("message" when unnamed); comments skipped; "retry" gives the reconnection delay.
export class AnalyseFlux {
  private reste = '';
  private cr = false;
  private donnees: string[] = [];
  private nom = '';

  constructor(
    private evenement: (donnees: string, nom: string) => void,
    private delai: (ms: number) => void = () => {},
  ) {}

  ajouter(morceau: string): void {
    let t = this.reste + morceau;
    this.reste = '';
    // A CR at the end of the last piece and an LF at the start of this one end one line.
    if (this.cr && t.startsWith('\n')) t = t.slice(1);
    this.cr = false;
    let debut = 0;
    for (let i = 0; i < t.length; i++) {
      const c = t[i];
      if (c !== '\n' && c !== '\r') continue;
      this.ligne(t.slice(debut, i));
      if (c === '\r') {
        if (i + 1 === t.length) this.cr = true;
        else if (t[i + 1] === '\n') i++;
      }
      debut = i + 1;
    }
    this.reste = t.slice(debut);
  }

  private ligne(l: string): void {
    if (l === '') {
      if (this.donnees.length > 0) this.evenement(this.donnees.join('\n'), this.nom || 'message');
      this.donnees = [];
      this.nom = '';
      return;
    }
    if (l.startsWith(':')) return;
    const deux_points = l.indexOf(':');
    const champ = deux_points < 0 ? l : l.slice(0, deux_points);
    let valeur = deux_points < 0 ? '' : l.slice(deux_points + 1);
    if (valeur.startsWith(' ')) valeur = valeur.slice(1);
    if (champ === 'data') this.donnees.push(valeur);
    else if (champ === 'event') this.nom = valeur;
    else if (champ === 'retry' && /^[0-9]+$/.test(valeur)) this.delai(Number(valeur));
  }
}

export interface EnvironnementFlux {
  fetch: (adresse: string, init: RequestInit) => Promise<Response>;
  entetes: () => Record<string, string>;
  attendre: (ms: number, suite: () => void) => () => void;
}

const ENVIRONNEMENT: EnvironnementFlux = {
  fetch: (adresse, init) => globalThis.fetch(adresse, init),
  entetes: () => client.entetes(),
  attendre: (ms, suite) => {
    const t = setTimeout(suite, ms);
    return () => clearTimeout(t);
  },
};

// One stream, with the client's headers (language and session token).
export class SourceAvecJeton implements SourceEvenements {
  onmessage: ((e: MessageEvent) => void) | null = null;
  private arret = new AbortController();
  private delai = 3000;
  private annuler_attente: (() => void) | null = null;

  constructor(
    private adresse: string,
    private env: EnvironnementFlux = ENVIRONNEMENT,
  ) {
    void this.ouvrir();
  }

  close(): void {
    this.arret.abort();
    this.annuler_attente?.();
    this.annuler_attente = null;
  }

  private async ouvrir(): Promise<void> {
    let rep: Response;
    try {
      rep = await this.env.fetch(this.adresse, {
        headers: { ...this.env.entetes(), accept: 'text/event-stream' },
        cache: 'no-store',
        signal: this.arret.signal,
      });
    } catch {
      return this.reprendre();
    }
    if (!rep.ok || !rep.body || !(rep.headers.get('content-type') ?? '').startsWith('text/event-stream')) return;
    const analyse = new AnalyseFlux(
      (donnees, nom) => {
        if (nom === 'message' && !this.arret.signal.aborted) this.onmessage?.(new MessageEvent('message', { data: donnees }));
      },
      (ms) => (this.delai = ms),
    );
    const lecteur = rep.body.getReader();
    const decodeur = new TextDecoder();
    try {
      for (;;) {
        const { value, done } = await lecteur.read();
        if (done) break;
        analyse.ajouter(decodeur.decode(value, { stream: true }));
      }
    } catch {
      // Dropped: opened again below, unless closed.
    }
    this.reprendre();
  }

  private reprendre(): void {
    if (this.arret.signal.aborted) return;
    this.annuler_attente = this.env.attendre(this.delai, () => void this.ouvrir());
  }
}

// What a stream shared by the tabs needs of the browser: its locks, to choose the one tab that
// reads the stream, and a channel to the other tabs of this origin.
export interface EnvironnementPartage {
  verrous: Pick<LockManager, 'request'> | null;
  canal: (nom: string) => Pick<BroadcastChannel, 'postMessage' | 'close' | 'onmessage'> | null;
  source: FabriqueSource;
}

function environnement_partage(): EnvironnementPartage {
  let verrous: EnvironnementPartage['verrous'] = null;
  try {
    verrous = globalThis.navigator?.locks ?? null;
  } catch {
    verrous = null;
  }
  return {
    verrous,
    canal: (nom) => (typeof BroadcastChannel === 'undefined' ? null : new BroadcastChannel(nom)),
    source: (a) => new SourceAvecJeton(a),
  };
}

// One stream of an address for all the tabs of this browser. Over HTTP/1.1 the browser gives a
// site six connections at a time, and a stream each tab held open kept one of them for good: with
// two streams a tab, a third tab left no connection free, and every other call of every tab
// (a save, a page) waited, saying nothing, until a connection closed. The tab holding the address's
// lock reads the stream and passes each message to the others; when it closes or goes, the next
// tab waiting for the lock opens the stream again. Without locks or channels, each tab reads its own.
export class SourcePartagee implements SourceEvenements {
  onmessage: ((e: MessageEvent) => void) | null = null;
  private arret = new AbortController();
  private source: SourceEvenements | null = null;
  private canal: ReturnType<EnvironnementPartage['canal']>;

  constructor(adresse: string, env: EnvironnementPartage = environnement_partage()) {
    const nom = 'zarn-flux:' + adresse;
    this.canal = env.verrous ? env.canal(nom) : null;
    if (!env.verrous || !this.canal) {
      this.lire(env.source(adresse), false);
      return;
    }
    this.canal.onmessage = (e: MessageEvent) => {
      if (!this.source) this.onmessage?.(new MessageEvent('message', { data: e.data }));
    };
    env.verrous
      .request(nom, { signal: this.arret.signal }, () => {
        if (this.arret.signal.aborted) return undefined;
        this.lire(env.source(adresse), true);
        // Held until this tab closes its stream, or the tab goes (the browser lets the lock go).
        return new Promise<void>((fin) => this.arret.signal.addEventListener('abort', () => fin()));
      })
      .catch(() => undefined);
  }

  private lire(s: SourceEvenements, diffuser: boolean): void {
    this.source = s;
    s.onmessage = (e) => {
      this.onmessage?.(e);
      if (diffuser) this.canal?.postMessage(e.data);
    };
  }

  close(): void {
    this.arret.abort();
    this.source?.close();
    this.source = null;
    this.canal?.close();
    this.canal = null;
  }
}

export class Flux {
  private source: SourceEvenements | null = null;
  constructor(private fabrique: FabriqueSource = (a) => new SourcePartagee(a)) {}

  // Each message's data is one JSON value; a message that does not parse is skipped.
  ouvrir(chemin: string, sur_message: (donnee: unknown) => void): void {
    this.fermer();
    const s = this.fabrique('/api' + chemin);
    s.onmessage = (e) => {
      let v: unknown;
      try {
        v = JSON.parse(String(e.data));
      } catch {
        return;
      }
      sur_message(v);
    };
    this.source = s;
  }

  fermer(): void {
    this.source?.close();
    this.source = null;
  }

  ouvert(): boolean {
    return this.source !== null;
  }
}

// Rhythm events of the server, tagged by `t`: "etat" with a state name, or "bat" with a strength
// `f` (0.5 when absent) and `gros` for a strong beat.
export type EvenementRythme = { t: 'etat'; etat: string } | { t: 'bat'; f: number; gros: boolean };

export function evenement_rythme(v: unknown): EvenementRythme | null {
  if (typeof v !== 'object' || v === null) return null;
  const o = v as Record<string, unknown>;
  if (o.t === 'etat' && typeof o.etat === 'string') return { t: 'etat', etat: o.etat };
  if (o.t === 'bat') {
    const f = typeof o.f === 'number' && Number.isFinite(o.f) ? o.f : 0.5;
    return { t: 'bat', f, gros: o.gros === true };
  }
  return null;
}

const rythme = new Flux();

// "demander" asks the server to start its audio capture.
export function ouvrir_flux_rythme(demander: boolean, sur_evenement: (e: EvenementRythme) => void): void {
  rythme.ouvrir(demander ? '/rythme/flux?demander=1' : '/rythme/flux', (v) => {
    const e = evenement_rythme(v);
    if (e) sur_evenement(e);
  });
}

export function fermer_flux_rythme(): void {
  rythme.fermer();
}
