import { createRoot } from 'solid-js';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { autosauvegarde, CONFLIT } from './sauvegarde';

// A server whose answers the test gives one by one.
function serveur() {
  const recus: string[] = [];
  const reponses: Array<(r: string | null | typeof CONFLIT) => void> = [];
  return {
    recus,
    envoyer: (t: string) =>
      new Promise<string | null | typeof CONFLIT>((ok) => {
        recus.push(t);
        reponses.push(ok);
      }),
    repondre: async (r: string | null | typeof CONFLIT) => {
      reponses.shift()!(r);
      await vi.runAllTimersAsync();
    },
  };
}

describe('autosave', () => {
  beforeEach(() => vi.useFakeTimers());
  afterEach(() => vi.useRealTimers());

  const preparer = (garde = '') => {
    let texte = garde;
    const s = serveur();
    const gardes: string[] = [];
    const a = createRoot(() =>
      autosauvegarde({ delai: 1000, garde, lire: () => texte, envoyer: s.envoyer, gardee: (t) => gardes.push(t) }),
    );
    const taper = (t: string) => {
      texte = t;
      a.changer();
    };
    return { a, s, taper, gardes };
  };

  it('sends once the typing pauses, not at each key', async () => {
    const { a, s, taper, gardes } = preparer();
    taper('R');
    taper('Ri');
    await vi.advanceTimersByTimeAsync(999);
    expect(s.recus).toEqual([]);
    expect(a.etat().genre).toBe('attente');
    taper('Rin');
    await vi.advanceTimersByTimeAsync(1000);
    expect(s.recus).toEqual(['Rin']);
    expect(a.etat().genre).toBe('envoi');
    await s.repondre(null);
    expect(a.etat().genre).toBe('garde');
    expect(gardes).toEqual(['Rin']);
  });

  it('keeps one save at a time and sends what was typed during it', async () => {
    const { a, s, taper } = preparer();
    taper('Rin');
    await vi.advanceTimersByTimeAsync(1000);
    taper('Rin entre');
    await vi.advanceTimersByTimeAsync(1000);
    expect(s.recus).toEqual(['Rin']);
    await s.repondre(null);
    expect(s.recus).toEqual(['Rin', 'Rin entre']);
    await s.repondre(null);
    expect(a.etat().genre).toBe('garde');
  });

  it('keeps a refusal on screen until the next try, and sends nothing unchanged', async () => {
    const { a, s, taper, gardes } = preparer('Rin');
    taper('Rin');
    await vi.advanceTimersByTimeAsync(1000);
    expect(s.recus).toEqual([]);
    taper('Rin sort');
    await vi.advanceTimersByTimeAsync(1000);
    await s.repondre('Hors ligne.');
    expect(a.etat()).toEqual({ genre: 'refus', texte: 'Hors ligne.' });
    expect(gardes).toEqual([]);
    // Still refused while waiting for the next try.
    taper('Rin sort.');
    expect(a.etat().genre).toBe('refus');
    await vi.advanceTimersByTimeAsync(1000);
    await s.repondre(null);
    expect(s.recus).toEqual(['Rin sort', 'Rin sort.']);
    expect(a.etat().genre).toBe('garde');
  });

  it('sends nothing more once the text changed elsewhere, until the author chose what to keep', async () => {
    const { a, s, taper, gardes } = preparer('Rin');
    taper('Rin, tab B');
    await vi.advanceTimersByTimeAsync(1000);
    await s.repondre(CONFLIT);
    expect(a.etat().genre).toBe('conflit');
    // Typing on, leaving ("envoyer") or waiting: nothing goes.
    taper('Rin, tab B, encore');
    await a.envoyer();
    await vi.advanceTimersByTimeAsync(5000);
    expect(s.recus).toEqual(['Rin, tab B']);
    expect(a.etat().genre).toBe('conflit');
    // Keeping the text on screen: sent over the text stored now.
    const envoi = a.reprendre('Rin, tab A');
    expect(s.recus).toEqual(['Rin, tab B', 'Rin, tab B, encore']);
    await s.repondre(null);
    await envoi;
    expect(a.etat().genre).toBe('garde');
    expect(gardes).toEqual(['Rin, tab B, encore']);
  });

  it('sends nothing for a text typed over another stored one, until the author chose what to keep', async () => {
    const { a, s, taper, gardes } = preparer('Rin, tab A');
    // A draft typed over an older text comes back: asked without a send.
    taper('Rin, tab B');
    a.attendre_choix();
    taper('Rin, tab B, encore');
    await a.envoyer();
    await vi.advanceTimersByTimeAsync(5000);
    expect(s.recus).toEqual([]);
    expect(a.etat().genre).toBe('conflit');
    const envoi = a.reprendre('Rin, tab A');
    await s.repondre(null);
    await envoi;
    expect(s.recus).toEqual(['Rin, tab B, encore']);
    expect(gardes).toEqual(['Rin, tab B, encore']);
  });

  it('sends nothing when the text taken is the one stored', async () => {
    const { a, s, taper } = preparer('Rin');
    taper('Rin, tab B');
    await vi.advanceTimersByTimeAsync(1000);
    await s.repondre(CONFLIT);
    taper('Rin, tab A');
    await a.reprendre('Rin, tab A');
    expect(s.recus).toEqual(['Rin, tab B']);
    expect(a.etat().genre).toBe('garde');
    // The next change is saved as before.
    taper('Rin, tab A, puis B');
    await vi.advanceTimersByTimeAsync(1000);
    expect(s.recus).toEqual(['Rin, tab B', 'Rin, tab A, puis B']);
  });
});
