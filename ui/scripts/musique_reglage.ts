// The settings the application gives the generated music, apart from the music itself: the page
// keeps them from its start, and the music's own chunk comes only when it is first asked to play.

export const PISTES = [
  { id: 'plume', cle: 'musique.piste.plume' },
  { id: 'heros', cle: 'musique.piste.heros' },
  { id: 'brume', cle: 'musique.piste.brume' },
  { id: 'matin', cle: 'musique.piste.matin' },
  { id: 'crepuscule', cle: 'musique.piste.crepuscule' },
] as const;

export interface Reglage {
  actif?: unknown;
  piste?: unknown;
  volume?: unknown;
}

export interface EtatMusique {
  actif: boolean;
  piste: number;
  volume: number;
  joue: boolean;
}

// Where the music starts, before any setting.
export const ETAT_INITIAL: EtatMusique = { actif: false, piste: 0, volume: 0.5, joue: false };

export const borner_piste = (v: unknown, avant: number): number => {
  const n = Number(v);
  if (!Number.isFinite(n)) return avant;
  return Math.min(PISTES.length - 1, Math.max(0, Math.trunc(n)));
};

export const borner_volume = (v: unknown, avant: number): number => {
  const n = Number(v);
  if (!Number.isFinite(n)) return avant;
  return Math.min(1, Math.max(0, n));
};

// A setting applied to a state, as the music applies it.
export function appliquer_reglage(e: EtatMusique, o: Reglage): EtatMusique {
  if (!o || typeof o !== 'object') return e;
  return {
    actif: 'actif' in o ? Boolean(o.actif) : e.actif,
    piste: 'piste' in o ? borner_piste(o.piste, e.piste) : e.piste,
    volume: 'volume' in o ? borner_volume(o.volume, e.volume) : e.volume,
    joue: e.joue,
  };
}
