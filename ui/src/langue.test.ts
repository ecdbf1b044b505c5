import { afterEach, describe, expect, it } from 'vitest';
import { choisir_langue, detecter_langue, langue_courante, langue_depuis, oublier_langue } from './langue';

const stocke = (v?: string) => ({ getItem: (k: string) => (k === 'zarn-langue' && v !== undefined ? v : null) });

describe('langue_depuis', () => {
  it.each([
    ['fr', 'fr'],
    ['en-US', 'en'],
    ['EN', 'en'],
    ['De-ch', 'de'],
    ['pt_BR', 'pt'],
    ['it', 'it'],
    ['es-419', 'es'],
    ['ja', null],
    ['e', null],
    ['', null],
    ['zh-Hant', null],
    ['fra', 'fr'],
  ])('%s gives %s', (texte, attendu) => {
    expect(langue_depuis(texte)).toBe(attendu);
  });
});

describe('detecter_langue', () => {
  it.each<[string | undefined, string[] | undefined, string | undefined, string]>([
    ['en-US', ['fr'], 'fr', 'en'],
    ['EN', undefined, undefined, 'en'],
    ['xx', ['de-DE', 'fr'], 'fr', 'de'],
    [undefined, ['ja', 'it-IT'], 'ja', 'it'],
    [undefined, ['ja'], 'ja', 'en'],
    [undefined, [], 'pt-BR', 'pt'],
    [undefined, undefined, undefined, 'en'],
  ])('stored %s, browser %j / %s gives %s', (stockee, languages, language, attendu) => {
    expect(detecter_langue(stocke(stockee), { languages, language })).toBe(attendu);
  });

  it('falls back to the browser when storage throws', () => {
    const bloque = {
      getItem: () => {
        throw new Error('bloqué');
      },
    };
    expect(detecter_langue(bloque, { languages: ['es'] })).toBe('es');
  });
});

describe('choisir_langue', () => {
  afterEach(() => {
    localStorage.clear();
    oublier_langue();
  });

  it('stores the code and writes it into the root element', () => {
    localStorage.setItem('zarn-langue', 'de');
    oublier_langue();
    expect(langue_courante()).toBe('de');
    expect(document.documentElement.lang).toBe('de');
    choisir_langue('pt');
    expect(localStorage.getItem('zarn-langue')).toBe('pt');
    expect(document.documentElement.lang).toBe('pt');
    expect(langue_courante()).toBe('pt');
  });
});
