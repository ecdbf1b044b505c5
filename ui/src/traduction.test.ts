// @vitest-environment node
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it, vi } from 'vitest';
import { fichiers_langue, groupes_fonctions, GROUPES_PREMIERS } from '../outils/langues';
import { LANGUES, type LangueInterface } from './langue';
import { textes_francais } from './profil/choix';
import {
  construire_dictionnaire,
  groupes_langue,
  groupes_partie,
  remplir,
  Traducteur,
  traduire_nombre,
  type GroupeTexte,
  type Partie,
} from './traduction';

const textes: Record<string, GroupeTexte[]> = {
  fr: [
    { nom: '', texte: JSON.stringify({ 'a.b': 'FR ab', 'seul.fr': 'seulement en français' }) },
    { nom: 'atelier', texte: JSON.stringify({ 'at.titre': 'atelier' }) },
  ],
  de: [
    { nom: '', texte: JSON.stringify({ 'a.b': 'DE ab' }) },
    { nom: 'atelier', texte: '{pas du json' },
  ],
};
// The first screen's part is the main group, the rest its feature groups.
const partie = (l: LangueInterface, p: Partie) => (textes[l] ?? []).filter((g) => (g.nom === '') === (p === 'premiers'));

describe('Traducteur', () => {
  const chargeur = vi.fn(async (l: LangueInterface, p: Partie) => partie(l, p));
  const completee = vi.fn();
  const t = new Traducteur(chargeur, { error: () => {} }, completee);

  it('reads a language only once it is loaded, then falls back to French and to the key', async () => {
    expect(t.traduire('a.b', 'de')).toBe('a.b');
    await Promise.all([t.charger('de'), t.charger('de'), t.charger('fr')]);
    expect(chargeur.mock.calls).toEqual([
      ['de', 'premiers'],
      ['fr', 'premiers'],
    ]);
    expect([t.traduire('a.b', 'de'), t.traduire('seul.fr', 'de'), t.traduire('nulle.part', 'de')]).toEqual([
      'DE ab',
      'seulement en français',
      'nulle.part',
    ]);
    // The feature groups come with the rest, added to what was read; a language never loaded reads as French.
    expect([t.traduire_si('at.titre', 'fr'), t.entiere('fr'), completee.mock.calls.length]).toEqual([undefined, false, 0]);
    await Promise.all([t.charger('fr', 'suite'), t.charger('fr', 'suite')]);
    expect(chargeur).toHaveBeenCalledTimes(3);
    expect([t.traduire('at.titre', 'fr'), t.traduire('at.titre', 'en'), t.entiere('fr'), completee.mock.calls.length]).toEqual([
      'atelier',
      'atelier',
      true,
      1,
    ]);
    expect(t.traduire_si('nulle.part', 'it')).toBeUndefined();
  });

  it('loads the first groups before the rest when the rest is asked for first', async () => {
    const u = new Traducteur(async (l, p) => partie(l, p));
    await u.charger('fr', 'suite');
    expect([u.traduire('a.b', 'fr'), u.traduire('at.titre', 'fr')]).toEqual(['FR ab', 'atelier']);
  });

  it('may try a failed load again', async () => {
    let essais = 0;
    const u = new Traducteur(async () => {
      if (essais++ === 0) throw new Error('réseau');
      return textes.fr;
    });
    await expect(u.charger('fr')).rejects.toThrow('réseau');
    await u.charger('fr');
    expect(u.traduire('a.b', 'fr')).toBe('FR ab');
  });

  it('skips a group that does not parse and reports it with its folder, once, when it is first read', () => {
    const erreur = vi.fn();
    const d = construire_dictionnaire(textes.de, 'de', { error: erreur });
    expect(d.get('a.b')).toBe('DE ab');
    expect(erreur).not.toHaveBeenCalled();
    expect([d.get('at.titre'), d.get('nulle.part'), [...d.entrees()]]).toEqual([undefined, undefined, [['a.b', 'DE ab']]]);
    expect(erreur).toHaveBeenCalledTimes(1);
    expect(erreur.mock.calls[0][0]).toMatch(/^langues\/atelier\/de\.json illisible : /);
  });

  it('parses a group only when a text is looked for past the groups already read', () => {
    const lu = vi.spyOn(JSON, 'parse');
    try {
      const d = construire_dictionnaire(textes.fr, 'fr');
      expect(lu).not.toHaveBeenCalled();
      expect(d.get('a.b')).toBe('FR ab');
      expect(lu).toHaveBeenCalledTimes(1);
      expect([d.get('seul.fr'), d.get('at.titre'), d.get('at.titre')]).toEqual(['seulement en français', 'atelier', 'atelier']);
      expect(lu).toHaveBeenCalledTimes(2);
      // A value that is no text is no text.
      expect(construire_dictionnaire([{ nom: '', texte: '{"n": 3, "t": "x"}' }], 'fr').get('n')).toBeUndefined();
    } finally {
      lu.mockRestore();
    }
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

// Every text of the interface exists in every language, with the same placeholders; a key lives
// in one group only, so the order of the groups never decides a text.
describe('dictionaries', () => {
  const dossier = join(__dirname, 'langues');
  const lire = (chemin: string) => JSON.parse(readFileSync(chemin, 'utf8')) as Record<string, string>;
  const groupe = (nom: string, l: LangueInterface): Record<string, string> | undefined => {
    if (nom === 'profil' && l === 'fr') return textes_francais();
    const f = fichiers_langue(dossier, l).find((x) => x.nom === nom);
    return f && lire(f.chemin);
  };
  const noms = ['', ...groupes_fonctions(dossier)];

  it.each(noms.map((n) => [n || '(principal)', n]))('%s: every language has exactly the French keys and placeholders', (_, nom) => {
    const fr = groupe(nom, 'fr')!;
    expect(Object.keys(fr).length).toBeGreaterThan(0);
    const marques = (s: string) => (s.match(/\{[a-z_]+\}/g) ?? []).sort();
    for (const l of LANGUES) {
      const d = groupe(nom, l);
      expect(d, `${nom}/${l}.json`).toBeDefined();
      expect(Object.keys(d!).sort(), `${nom}/${l}.json`).toEqual(Object.keys(fr).sort());
      for (const [k, v] of Object.entries(d!)) {
        expect(v.trim(), `${l}:${k}`).not.toBe('');
        expect(marques(v), `${l}:${k}`).toEqual(marques(fr[k]));
      }
    }
  });

  it('gives each key to one group only', () => {
    const vus = new Map<string, string>();
    for (const nom of noms)
      for (const k of Object.keys(groupe(nom, 'fr')!)) {
        expect(vus.get(k), `${k} dans ${nom || '(principal)'}`).toBeUndefined();
        vus.set(k, nom);
      }
  });

  it("loads each language as its own modules, the first screen's groups apart, French with the vocabulary words", async () => {
    const suite = noms.filter((n) => !GROUPES_PREMIERS.includes(n));
    for (const l of ['fr', 'de'] as const) {
      expect((await groupes_partie(l, 'premiers')).map((g) => g.nom)).toEqual(GROUPES_PREMIERS);
      expect((await groupes_partie(l, 'suite')).map((g) => g.nom)).toEqual(suite);
    }
    const de = await groupes_langue('de');
    expect(de.map((g) => g.nom)).toEqual([...GROUPES_PREMIERS, ...suite]);
    expect(construire_dictionnaire(de, 'de').get('accueil.titre')).toBe('Deine Mangas');
  });
});
