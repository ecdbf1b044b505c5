import { describe, expect, it, vi } from 'vitest';
import { attendre_musique, regler_musique } from './ponts';

type Fen = Window & typeof globalThis;
const attendre = () => new Promise<void>((ok) => setTimeout(ok, 0));

// The generated music's chunk stood in for: what it was told once installed.
function musique() {
  const recus: unknown[] = [];
  let livrer!: () => void;
  let refuser!: (e: Error) => void;
  const installer = vi.fn((f: Fen) => {
    f.zarnMusique = { regler: (o) => void recus.push(o), etat: () => ({ actif: true, piste: 9, volume: 9, joue: true }) };
  });
  const charger = vi.fn(
    () =>
      new Promise<{ installer: (f: Fen) => void }>((ok, ko) => {
        livrer = () => ok({ installer });
        refuser = ko;
      }),
  );
  return { recus, installer, charger, livrer: () => livrer(), refuser: (e: Error) => refuser(e) };
}

describe('the generated music before its first use', () => {
  it('keeps the settings it is given, says nothing plays, and loads nothing while it is off', () => {
    const m = musique();
    attendre_musique(window as Fen, m.charger);
    expect(window.zarnMusique?.etat?.()).toEqual({ actif: false, piste: 0, volume: 0.5, joue: false });
    regler_musique(false, 3, 80);
    // Held to the tracks and volumes that exist, as the music holds them.
    window.zarnMusique?.regler({ piste: 42, volume: -1 });
    window.zarnMusique?.regler({ piste: 'rien', volume: 'fort' });
    expect(window.zarnMusique?.etat?.()).toEqual({ actif: false, piste: 4, volume: 0, joue: false });
    expect(m.charger).not.toHaveBeenCalled();
  });

  it('loads once when first asked to play, and hands the music the last settings', async () => {
    const m = musique();
    attendre_musique(window as Fen, m.charger);
    regler_musique(true, 1, 40);
    regler_musique(true, 2, 60);
    expect(m.charger).toHaveBeenCalledTimes(1);
    expect(window.zarnMusique?.etat?.()).toMatchObject({ actif: true, piste: 2, joue: false });
    m.livrer();
    await attendre();
    expect(m.installer).toHaveBeenCalledTimes(1);
    expect(m.recus).toEqual([{ actif: true, piste: 2, volume: 0.6, joue: false }]);
    // From then on the music answers itself.
    regler_musique(false, 2, 60);
    expect(m.recus.at(-1)).toEqual({ actif: false, piste: 2, volume: 0.6 });
    expect(window.zarnMusique?.etat?.()).toMatchObject({ joue: true });
  });

  it('tries again on the next use after a failed load', async () => {
    const m = musique();
    const erreur = vi.spyOn(console, 'error').mockImplementation(() => {});
    try {
      attendre_musique(window as Fen, m.charger);
      regler_musique(true, 0, 50);
      m.refuser(new Error('réseau'));
      await attendre();
      expect(erreur).toHaveBeenCalledTimes(1);
      regler_musique(true, 0, 50);
      expect(m.charger).toHaveBeenCalledTimes(2);
      m.livrer();
      await attendre();
      expect(m.installer).toHaveBeenCalledTimes(1);
    } finally {
      erreur.mockRestore();
    }
  });
});
