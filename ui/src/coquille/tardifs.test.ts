import { describe, expect, it, vi } from 'vitest';
import { apres_premier_ecran } from './tardifs';
import { garder_raccourci_dictee } from './tardifs_dictee';

type Fen = Window & typeof globalThis;

const attendre = () => new Promise<void>((ok) => setTimeout(ok, 0));
const appui = (fen: Window, init: KeyboardEventInit) => {
  const e = new KeyboardEvent('keydown', { cancelable: true, ...init });
  fen.dispatchEvent(e);
  return e;
};

describe('after the first screen', () => {
  it.each([
    ['the first screen settles', 'promesse'],
    ['the first screen fails to read its list', 'echec'],
    ['a key comes first', 'keydown'],
    ['a press comes first', 'pointerdown'],
    ['a field takes the focus first', 'focusin'],
  ])('starts once when %s', async (_nom, declencheur) => {
    let fin!: (v: unknown) => void;
    let rate!: (e: unknown) => void;
    const premier = new Promise((ok, ko) => ((fin = ok), (rate = ko)));
    const demarrer = vi.fn();
    apres_premier_ecran(premier, window, demarrer);
    await attendre();
    expect(demarrer).not.toHaveBeenCalled();
    if (declencheur === 'promesse') fin(undefined);
    else if (declencheur === 'echec') rate(new Error('réseau'));
    else window.dispatchEvent(new Event(declencheur));
    await attendre();
    await attendre();
    expect(demarrer).toHaveBeenCalledTimes(1);
    // Whatever comes next starts nothing again.
    fin(undefined);
    window.dispatchEvent(new Event('keydown'));
    window.dispatchEvent(new Event('focusin'));
    await attendre();
    await attendre();
    expect(demarrer).toHaveBeenCalledTimes(1);
  });
});

describe('the dictation shortcut before the dictation is there', () => {
  it('is kept, loads the dictation and starts it once it knows its engines', async () => {
    const fen = window as Fen;
    delete fen.zarnDictee;
    const commencer = vi.fn();
    let installee!: () => void;
    const demarrer = vi.fn(
      () =>
        new Promise<void>((ok) => {
          installee = () => {
            fen.zarnDictee = { etape: () => '', moteur: () => '', commencer, finir: vi.fn(), annuler: vi.fn() };
            ok();
          };
        }),
    );
    garder_raccourci_dictee(fen, demarrer);
    // Other keys pass through.
    expect(appui(fen, { key: 'm' }).defaultPrevented).toBe(false);
    expect(appui(fen, { key: 'M', ctrlKey: true, shiftKey: true }).defaultPrevented).toBe(false);
    expect(demarrer).not.toHaveBeenCalled();

    expect(appui(fen, { key: 'm', ctrlKey: true }).defaultPrevented).toBe(true);
    expect(demarrer).toHaveBeenCalledTimes(1);
    expect(commencer).not.toHaveBeenCalled();
    installee();
    await attendre();
    expect(commencer).toHaveBeenCalledTimes(1);

    // Once the dictation is there, its own listener answers: the keeper steps aside.
    expect(appui(fen, { key: 'm', metaKey: true }).defaultPrevented).toBe(false);
    expect(appui(fen, { key: 'm', ctrlKey: true }).defaultPrevented).toBe(false);
    await attendre();
    expect([demarrer.mock.calls.length, commencer.mock.calls.length]).toEqual([1, 1]);
    delete fen.zarnDictee;
  });
});
