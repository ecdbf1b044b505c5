import { describe, expect, it } from 'vitest';
import { basculer_ton, cles, QUESTIONS, reponses_sures, TONS_MAX } from '../profil/choix';
import { ecrire_brouillon, idees_titres, lire_brouillon, oublier_brouillon, PAGE_TITRE } from './etat';

function stock(initial: Record<string, string> = {}) {
  const m = new Map(Object.entries(initial));
  return {
    getItem: (k: string) => m.get(k) ?? null,
    setItem: (k: string, v: string) => void m.set(k, v),
    removeItem: (k: string) => void m.delete(k),
    m,
  };
}

describe('profile choices', () => {
  it('come from the exported tables in their order', () => {
    expect(QUESTIONS).toEqual(['genre', 'tons', 'monde', 'theme', 'heros']);
    expect(cles('genre')).toEqual(['shonen', 'seinen', 'shojo', 'josei', 'kodomo']);
    expect(cles('tons')).toEqual(['epique', 'sombre', 'leger', 'mysterieux', 'emouvant']);
    expect(TONS_MAX).toBe(2);
  });

  it.each([
    [[], 'sombre', ['sombre']],
    [['sombre'], 'leger', ['sombre', 'leger']],
    [['sombre', 'leger'], 'epique', ['sombre', 'leger']],
    [['sombre', 'leger'], 'sombre', ['leger']],
  ])('tones %j, touching %s, give %j', (avant, ton, apres) => {
    expect(basculer_ton(avant, ton)).toEqual(apres);
  });

  it('keeps only known answers from a stored draft', () => {
    expect(
      reponses_sures({ genre: 'seinen', tons: ['sombre', 'x', 'sombre', 'leger', 'epique'], monde: 'Fantasy', theme: 3, heros: 'anti' }),
    ).toEqual({ genre: 'seinen', tons: ['sombre', 'leger'], monde: null, theme: null, heros: 'anti' });
  });
});

describe('draft of the new-project path', () => {
  it('survives a round trip and is forgotten on creation', () => {
    const s = stock();
    const e = {
      page: PAGE_TITRE,
      reponses: { genre: 'josei', tons: ['emouvant'], monde: null, theme: 'amour', heros: null },
      titre: 'Deux lunes',
    };
    ecrire_brouillon(e, s);
    expect(lire_brouillon(s)).toEqual(e);
    oublier_brouillon(s);
    expect(s.m.size).toBe(0);
    expect(lire_brouillon(s).page).toBe(0);
  });

  it.each(['{pas du json', '[]', '{"page":99,"titre":5}', 'null'])('reads %s as a fresh start', (texte) => {
    const e = lire_brouillon(stock({ 'zarn-nouvelle-brouillon': texte }));
    expect(e.page).toBe(0);
    expect(e.titre).toBe('');
    expect(e.reponses.tons).toEqual([]);
  });
});

describe('idees_titres', () => {
  it('turns three at a time and wraps', () => {
    const t = 'a|b|c|d|e';
    expect(idees_titres(t, 0)).toEqual(['a', 'b', 'c']);
    expect(idees_titres(t, 1)).toEqual(['d', 'e', 'a']);
    expect(idees_titres('', 0)).toEqual([]);
  });
});
