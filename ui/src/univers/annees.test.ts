import { describe, expect, it } from 'vitest';
import { lire_annee } from './annees';

describe('years', () => {
  it.each([
    ['-250', { ok: true, annee: -250 }],
    ['1024', { ok: true, annee: 1024 }],
    [' 12 ', { ok: true, annee: 12 }],
    ['−40', { ok: true, annee: -40 }],
    ['-0', { ok: true, annee: 0 }],
    ['', { ok: true, annee: null }],
    ['300 ap. J.-C.', { ok: false }],
    ['250av', { ok: false }],
    ['1e3', { ok: false }],
    ['12.5', { ok: false }],
    ['--3', { ok: false }],
    ['1234567890123456', { ok: false }],
  ])('%j', (texte, attendu) => {
    expect(lire_annee(texte)).toEqual(attendu);
  });
});
