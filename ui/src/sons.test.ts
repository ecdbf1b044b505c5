import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';

const attendre = () => new Promise<void>((ok) => setTimeout(ok, 0));

// A stand-in audio context that names what it starts, and sound files the test hands over one by
// one (or refuses); the engine is made afresh for each test.
function banc() {
  const joues: string[] = [];
  const demandes: string[] = [];
  const livraisons = new Map<string, (ok: boolean) => void>();
  const noeud = (): Record<string, unknown> => {
    const n: Record<string, unknown> = {
      gain: { value: 0, setValueAtTime() {}, linearRampToValueAtTime() {}, exponentialRampToValueAtTime() {} },
      threshold: { value: 0 },
      knee: { value: 0 },
      ratio: { value: 0 },
      attack: { value: 0 },
      release: { value: 0 },
      frequency: { value: 0 },
      Q: { value: 0 },
      connect: (cible: unknown) => cible,
    };
    return n;
  };
  class Contexte {
    state = 'running';
    currentTime = 0;
    sampleRate = 8000;
    destination = noeud();
    createWaveShaper = noeud;
    createGain = noeud;
    createDynamicsCompressor = noeud;
    createBiquadFilter = noeud;
    createBuffer = (_c: number, n: number) => ({ nom: 'bruit', getChannelData: () => new Float32Array(n) });
    decodeAudioData = (o: ArrayBuffer) => Promise.resolve({ nom: new TextDecoder().decode(o) });
    createBufferSource = () => {
      const s = { ...noeud(), buffer: null as { nom: string } | null, playbackRate: { value: 0 }, stop() {} };
      return {
        ...s,
        start: () => joues.push(s.buffer?.nom ?? '?'),
        set buffer(b: { nom: string }) {
          s.buffer = b;
        },
      };
    };
    resume = () => Promise.resolve();
  }
  vi.stubGlobal('AudioContext', Contexte);
  vi.stubGlobal(
    'fetch',
    vi.fn(
      (url: string) =>
        new Promise((ok) => {
          const nom = url.replace(/^\/sons\/|\.ogg$/g, '');
          demandes.push(nom);
          livraisons.set(nom, (bon) =>
            ok({ ok: bon, status: bon ? 200 : 404, arrayBuffer: () => Promise.resolve(new TextEncoder().encode(nom).buffer) }),
          );
        }),
    ),
  );
  const livrer = async (nom: string, bon = true) => {
    livraisons.get(nom)?.(bon);
    await attendre();
  };
  return { joues, demandes, livrer };
}

// The first choice of every gesture.
const CHOIX = [0, 0, 0, 0, 0, 0, 0, 0, 0];

describe('interface sounds', () => {
  beforeEach(() => vi.resetModules());
  afterEach(() => vi.unstubAllGlobals());

  it('plays a sound asked for before its file arrived once it arrives, unless a later one was asked for', async () => {
    const b = banc();
    const { jouer_son } = await import('./sons');
    jouer_son(5, true, 80, CHOIX);
    expect(b.joues).toEqual([]);
    await b.livrer('reussite-carillon');
    expect(b.joues).toEqual(['reussite-carillon']);

    // The success is overtaken by the error asked for after it: only the error plays.
    jouer_son(1, true, 80, CHOIX);
    jouer_son(6, true, 80, CHOIX);
    await b.livrer('impact-poing-lourd');
    await b.livrer('erreur-sourde');
    expect(b.joues).toEqual(['reussite-carillon', 'erreur-sourde']);
    // An arrived file plays at once; the page sounds need no file.
    jouer_son(5, true, 80, CHOIX);
    jouer_son(7, true, 80, CHOIX);
    expect(b.joues).toEqual(['reussite-carillon', 'erreur-sourde', 'reussite-carillon', 'bruit']);
    // A file that cannot be read stays silent; sound off plays nothing.
    jouer_son(8, true, 80, CHOIX);
    await b.livrer('pop-bulle', false);
    jouer_son(5, false, 80, CHOIX);
    expect(b.joues).toHaveLength(4);
  });

  it('fetches every file on the first press or key that finds the sound on, once', async () => {
    const b = banc();
    const { GESTES, preparer_sons_au_premier_geste } = await import('./sons');
    let actif = false;
    preparer_sons_au_premier_geste(window, () => actif);
    window.dispatchEvent(new Event('pointerdown'));
    expect(b.demandes).toEqual([]);
    actif = true;
    window.dispatchEvent(new Event('keydown'));
    const fichiers = new Set(GESTES.flatMap((g) => g.choix.flatMap((c) => (c.fichier ? [c.fichier] : []))));
    expect(new Set(b.demandes)).toEqual(fichiers);
    expect(b.demandes).toHaveLength(fichiers.size);
    window.dispatchEvent(new Event('pointerdown'));
    expect(b.demandes).toHaveLength(fichiers.size);
  });
});
