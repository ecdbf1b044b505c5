// Server-sent event streams. One source at a time: opening a new one closes the previous.
// Reconnection after a drop is the browser's own; nothing is added here.

export interface SourceEvenements {
  onmessage: ((e: MessageEvent) => void) | null;
  close(): void;
}

export type FabriqueSource = (adresse: string) => SourceEvenements;

export class Flux {
  private source: SourceEvenements | null = null;
  constructor(private fabrique: FabriqueSource = (a) => new EventSource(a)) {}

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
