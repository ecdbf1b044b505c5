import { JSDOM } from 'jsdom';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { degre, gain_cible, generateur, installer, melodie, PIECES, type ApiMusique, type NoteJouee, type Scene } from './musique';

type Fen = Window & typeof globalThis;

// Audio nodes that only remember what was asked of their parameters.
class Parametre {
  value = 0;
  appels: Array<[string, number, number]> = [];
  setValueAtTime(v: number, t: number) {
    this.appels.push(['valeur', v, t]);
    return this;
  }
  linearRampToValueAtTime(v: number, t: number) {
    this.appels.push(['lineaire', v, t]);
    return this;
  }
  exponentialRampToValueAtTime(v: number, t: number) {
    this.appels.push(['exponentielle', v, t]);
    return this;
  }
  setTargetAtTime(v: number, t: number) {
    this.appels.push(['cible', v, t]);
    return this;
  }
  cancelScheduledValues() {
    return this;
  }
}
class Noeud {
  gain = new Parametre();
  frequency = new Parametre();
  detune = new Parametre();
  Q = new Parametre();
  threshold = new Parametre();
  ratio = new Parametre();
  delayTime = new Parametre();
  buffer: unknown = null;
  type = '';
  loop = false;
  demarre = 0;
  connect<T>(n: T): T {
    return n;
  }
  disconnect() {}
  start() {
    this.demarre++;
  }
  stop() {}
}

// A context that, like a browser before any gesture, does not run until it is allowed to.
let autorise = false;
let contextes: FauxContexte[] = [];
class FauxContexte {
  state: AudioContextState = 'suspended';
  currentTime = 0;
  sampleRate = 800;
  destination = new Noeud();
  gains: Noeud[] = [];
  oscillateurs: Noeud[] = [];
  constructor() {
    contextes.push(this);
  }
  resume() {
    if (!autorise) return new Promise<void>(() => {});
    this.state = 'running';
    return Promise.resolve();
  }
  suspend() {
    this.state = 'suspended';
    return Promise.resolve();
  }
  createGain() {
    const n = new Noeud();
    this.gains.push(n);
    return n;
  }
  createOscillator() {
    const n = new Noeud();
    this.oscillateurs.push(n);
    return n;
  }
  createDynamicsCompressor = () => new Noeud();
  createConvolver = () => new Noeud();
  createDelay = () => new Noeud();
  createBiquadFilter = () => new Noeud();
  createBufferSource = () => new Noeud();
  createBuffer(_c: number, n: number) {
    return { getChannelData: () => new Float32Array(n) };
  }
}

let fen: Fen;
let musique: ApiMusique;
const maitre = () => contextes[0].gains[0].gain;
const derniere_cible = () =>
  maitre()
    .appels.filter((a) => a[0] === 'cible')
    .at(-1)?.[1];

beforeEach(() => {
  vi.useFakeTimers();
  autorise = false;
  contextes = [];
  fen = new JSDOM('<!doctype html><body></body>', { url: 'http://127.0.0.1/' }).window as unknown as Fen;
  (fen as unknown as { AudioContext: unknown }).AudioContext = FauxContexte;
  installer(fen);
  musique = (fen as unknown as { zarnMusique: ApiMusique }).zarnMusique;
});
afterEach(() => {
  vi.useRealTimers();
});

describe('regler', () => {
  it.each([
    [9, 4],
    [-1, 0],
    [2.7, 2],
    [Number.NaN, 0],
    ['3', 3],
  ])('piste %s selects track %i', (piste, attendue) => {
    musique.regler({ piste });
    expect(musique.etat().piste).toBe(attendue);
  });

  it('clamps the volume and creates no audio while the music is off', () => {
    musique.regler({ volume: 1.5 });
    expect(musique.etat().volume).toBe(1);
    musique.regler({ volume: -2 });
    expect(musique.etat().volume).toBe(0);
    expect(contextes).toHaveLength(0);
  });

  it.each([
    [1, 0.9],
    [0.5, 0.297],
    [0, 0],
  ])('volume %s sets the master target to %s', async (volume, cible) => {
    autorise = true;
    musique.regler({ actif: true, piste: 0, volume });
    await vi.advanceTimersByTimeAsync(0);
    expect(derniere_cible()).toBeCloseTo(cible, 3);
    expect(gain_cible(volume, false)).toBe(0);
  });

  it('waits for the first gesture before the piece starts, then plays until turned off', async () => {
    musique.regler({ actif: true, piste: 1, volume: 0.5 });
    await vi.advanceTimersByTimeAsync(500);
    expect(musique.etat()).toEqual({ actif: true, piste: 1, volume: 0.5, joue: false });
    expect(contextes).toHaveLength(1);

    autorise = true;
    fen.dispatchEvent(new fen.KeyboardEvent('keydown', { key: 'a' }));
    await vi.advanceTimersByTimeAsync(0);
    expect(musique.etat().joue).toBe(true);
    expect(contextes[0].oscillateurs.length).toBeGreaterThan(0);

    musique.regler({ actif: false });
    expect(derniere_cible()).toBe(0);
    await vi.advanceTimersByTimeAsync(1300);
    expect(contextes[0].state).toBe('suspended');
    expect(musique.etat().joue).toBe(false);
    // Never closed: the next start reuses it.
    musique.regler({ actif: true });
    await vi.advanceTimersByTimeAsync(0);
    expect(contextes).toHaveLength(1);
    expect(musique.etat().joue).toBe(true);
  });

  it('schedules steps ahead on its timer and keeps going after a step that fails', async () => {
    autorise = true;
    const pas = PIECES[3].pas;
    let appels = 0;
    PIECES[3].pas = function (s, p, m) {
      appels++;
      if (appels === 2) throw new Error('pas raté');
      pas.call(this, s, p, m);
    };
    try {
      musique.regler({ actif: true, piste: 3 });
      await vi.advanceTimersByTimeAsync(0);
      const au_depart = appels;
      contextes[0].currentTime = 2;
      await vi.advanceTimersByTimeAsync(60);
      // 2 s at 126 beats per minute is about 16 more steps of 0.119 s.
      expect(appels - au_depart).toBeGreaterThan(14);
    } finally {
      PIECES[3].pas = pas;
    }
  });
});

// The notes one pass of a piece's steps asks for, on a recording scene.
function notes(i: number, pas_total: number): Array<NoteJouee | string> {
  const piece = PIECES[i];
  const duree = 60 / piece.tempo / 4;
  const sortie: Array<NoteJouee | string> = [];
  for (let n = 0; n < pas_total; n++) {
    const t = n * duree;
    const s: Scene = {
      piece,
      t,
      pas: duree,
      note: (t0, midi, d) => sortie.push({ temps: t0, midi, duree: d }),
      souffle: (t0, d, v) => sortie.push(`souffle ${t0} ${d} ${v}`),
      grosse_caisse: (t0, v) => sortie.push(`caisse ${t0} ${v}`),
      caisse_claire: (t0, v) => sortie.push(`claire ${t0} ${v}`),
      charleston: (t0, v, l) => sortie.push(`charleston ${t0} ${v} ${l}`),
      claquement: (t0, v) => sortie.push(`clap ${t0} ${v}`),
    };
    piece.pas.call(piece, s, n % 16, Math.floor(n / 16));
  }
  return sortie;
}

describe('pieces', () => {
  it.each([0, 1, 2, 3, 4])('track %i plays the same notes in the same order each time', (i) => {
    const a = notes(i, 16 * 8);
    expect(a.length).toBeGreaterThan(16);
    expect(notes(i, 16 * 8)).toEqual(a);
  });

  it.each([0, 1, 2, 3, 4])('track %i repeats its melody every two passes through its chords', (i) => {
    const p = PIECES[i];
    const periode = 2 * p.duree_accord * p.accords.length;
    for (let k = 0; k < periode; k++) expect(melodie(p, k + periode, 0.7, 7)).toEqual(melodie(p, k, 0.7, 7));
  });

  it('reads degrees below the tonic an octave down, and seeds the same numbers', () => {
    const penta = { tonique: 57, gamme: [0, 2, 4, 7, 9] };
    expect([degre(penta, 0), degre(penta, 5), degre(penta, -1), degre(penta, -5), degre(penta, -6)]).toEqual([57, 69, 54, 45, 42]);
    const a = generateur(7);
    const b = generateur(7);
    const x = [a(), a(), a()];
    expect([b(), b(), b()]).toEqual(x);
    expect(x.every((v) => v >= 0 && v < 1)).toBe(true);
  });
});
