import { describe, expect, it, vi } from 'vitest';
import { LANGUES } from './langue';
import { construire_dictionnaire, GROUPES, remplir, Traducteur, traduire_nombre, type Groupe } from './traduction';

const groupe = (nom: string, textes: Groupe['textes']): Groupe => ({ nom, textes });

describe('Traducteur', () => {
  const principal = groupe('', {
    fr: JSON.stringify({ 'a.b': 'FR ab', 'seul.fr': 'seulement en français', 'ecrase': 'principal' }),
    de: JSON.stringify({ 'a.b': 'DE ab' }),
  });
  const suite = groupe('atelier', { fr: JSON.stringify({ ecrase: 'atelier' }), de: '{pas du json' });
  const t = new Traducteur([principal, suite], { error: () => {} });

  it.each([
    ['a.b', 'de', 'DE ab'],
    ['seul.fr', 'de', 'seulement en français'],
    ['nulle.part', 'de', 'nulle.part'],
    ['ecrase', 'fr', 'atelier'],
    ['ecrase', 'en', 'atelier'],
  ] as const)('%s in %s gives %s', (cle, l, attendu) => {
    expect(t.traduire(cle, l)).toBe(attendu);
  });

  it('gives nothing for traduire_si when neither the language nor French has the key', () => {
    expect(t.traduire_si('nulle.part', 'it')).toBeUndefined();
    expect(t.traduire_si('seul.fr', 'it')).toBe('seulement en français');
  });

  it('skips a group that does not parse and reports it with its folder', () => {
    const erreur = vi.fn();
    const d = construire_dictionnaire([principal, suite], 'de', { error: erreur });
    expect(d.get('a.b')).toBe('DE ab');
    expect(erreur).toHaveBeenCalledTimes(1);
    expect(erreur.mock.calls[0][0]).toMatch(/^langues\/atelier\/de\.json illisible : /);
  });
});

describe('remplir', () => {
  it('replaces named placeholders as plain text and leaves unknown ones', () => {
    expect(remplir('{n} arcs pour {titre}', { n: 3, titre: '<b>x</b>' })).toBe('3 arcs pour <b>x</b>');
    expect(remplir('{inconnu} reste', { n: 1 })).toBe('{inconnu} reste');
  });
  it('picks the plural key by count', () => {
    expect(traduire_nombre('cle.absente', 0, {}, 'fr')).toBe('cle.absente.zero');
    expect(traduire_nombre('cle.absente', 1, {}, 'fr')).toBe('cle.absente.un');
    expect(traduire_nombre('cle.absente', 7, {}, 'fr')).toBe('cle.absente.plusieurs');
  });
});

// Every text of the interface exists in every language, with the same placeholders.
describe('dictionaries', () => {
  for (const g of GROUPES) {
    const nom = g.nom || '(principal)';
    const cles = (l: (typeof LANGUES)[number]) => JSON.parse(g.textes[l] ?? 'null') as Record<string, string>;
    it(`${nom}: every language has exactly the French keys`, () => {
      const fr = cles('fr');
      expect(Object.keys(fr).length).toBeGreaterThan(0);
      for (const l of LANGUES) {
        expect(g.textes[l], `${nom}/${l}.json`).toBeDefined();
        expect(Object.keys(cles(l)).sort(), `${nom}/${l}.json`).toEqual(Object.keys(fr).sort());
      }
    });
    it(`${nom}: texts are non-empty and keep their placeholders`, () => {
      const fr = cles('fr');
      const marques = (s: string) => (s.match(/\{[a-z_]+\}/g) ?? []).sort();
      for (const l of LANGUES) {
        for (const [k, v] of Object.entries(cles(l))) {
          expect(v.trim(), `${l}:${k}`).not.toBe('');
          expect(marques(v), `${l}:${k}`).toEqual(marques(fr[k]));
        }
      }
    });
  }
});
