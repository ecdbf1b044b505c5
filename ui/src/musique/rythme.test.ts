import { describe, expect, it } from 'vitest';
import { etat_sans_musique, suivi_rythme } from './rythme';

const gros = { f: 0.8, gros: true };

describe('rhythm effect', () => {
  it.each([
    // mode, beat, frame strength, flash
    ['doux', { f: 0.5, gros: false }, 0.35, null],
    ['doux', { f: 1, gros: true }, 0.5, 0.5],
    ['doux', { f: 0.9, gros: false }, 0.47, null],
    ['fort', { f: 0.3, gros: false }, 0.6, null],
    ['fort', { f: 0.36, gros: false }, 0.63, 0.85],
    ['fort', { f: 0, gros: true }, 0.45, 0.85],
  ] as const)('%s %o pulses at %f with flash %s', (mode, b, impulsion, eclair) => {
    const e = suivi_rythme().battement(mode, b, 100_000);
    expect(e.impulsion).toBeCloseTo(impulsion, 5);
    expect(e.eclair).toBe(eclair);
  });

  it('while typing, strong beats only pulse the frame, gently', () => {
    const s = suivi_rythme();
    s.frappe(10_000);
    expect(s.battement('fort', gros, 12_000)).toEqual({ impulsion: 0.16, eclair: null, onomatopee: null });
    // 2.5 s after the last key, the author no longer counts as typing.
    expect(s.battement('fort', gros, 12_500).onomatopee).toBe('BOUM');
  });

  it.each([
    ['fort', 3000, ['BOUM', null]],
    ['fort', 6000, ['BOUM', 'BAM']],
    ['doux', 6000, ['BOUM', null]],
    ['doux', 13000, ['BOUM', 'BAM']],
  ] as const)('%s: two strong beats %i ms apart give %o', (mode, ecart, mots) => {
    const s = suivi_rythme();
    expect([s.battement(mode, gros, 50_000).onomatopee, s.battement(mode, gros, 50_000 + ecart).onomatopee]).toEqual(mots);
  });

  it('alternates the words and ignores weak beats for them', () => {
    const s = suivi_rythme();
    const mots = [0, 1000, 7000, 14000, 21000].map((t, i) => s.battement('fort', i === 1 ? { f: 0.9, gros: false } : gros, t).onomatopee);
    expect(mots).toEqual(['BOUM', null, 'BAM', 'BOUM', 'BAM']);
  });

  it.each([
    ['refuse', true],
    ['indisponible', true],
    ['permission', false],
    ['ecoute', false],
    [null, false],
  ] as const)('state %s beats at the fixed pace: %s', (etat, fixe) => {
    expect(etat_sans_musique(etat)).toBe(fixe);
  });
});
