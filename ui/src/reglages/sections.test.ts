import { describe, expect, it } from 'vitest';
import { LANGUES } from '../langue';
import { construire_dictionnaire, groupes_langue, traduire_si } from '../traduction';
import { date_sauvegarde } from './sauvegardes';
import { chercher, ENTREES, SECTIONS_BATIES, titre_section } from './sections';

const fr = (cle: string) => traduire_si(cle, 'fr') ?? cle;

describe('settings search', () => {
  it('reads section titles, entry titles and help texts, whatever the case', () => {
    const sections = (q: string) => chercher(q, fr).map((e) => `${e.section}:${e.titre}`);
    expect(sections('PLEIN JOUR')).toEqual(['apparence:rg.theme']);
    expect(sections('confidentialité')).toEqual([
      'confidentialite:rg.conf.chez_toi',
      'confidentialite:rg.conf.coffre',
      'confidentialite:rg.conf.en_ligne',
      'confidentialite:rg.conf.pistage',
    ]);
    expect(sections('clé mistral')).toEqual(['dictee:rg.dictee.moteur', 'dictee:rg.dictee.cle']);
    expect(sections('SILENCE')).toEqual(['dictee:rg.dictee.arret', 'dictee:rg.dictee.silence']);
    // The Google entry's help text says "Drive"; the section's own description too.
    expect(sections('drive')).toContain('compte:rg.compte.google');
    expect(sections('https://')).toEqual(['compte:compte.adresse']);
    expect(sections('QR')).toEqual(['compte:compte.relier']);
    // Before French punctuation, an ordinary space and a no-break one find the same text.
    expect(sections('le soir ; clair')).toEqual(['apparence:rg.theme']);
    expect(sections('le soir\u202f; clair')).toEqual(['apparence:rg.theme']);
    expect(sections('   ')).toEqual([]);
    expect(sections('licorne')).toEqual([]);
  });

  // Each language's own dictionary, without the French fallback that would hide a missing text.
  it.each(LANGUES)('has a %s text for every section and entry it lists', async (l) => {
    const d = construire_dictionnaire(await groupes_langue(l), l);
    for (const s of SECTIONS_BATIES) expect(d.get(titre_section(s)), `${l} ${s}`).toBeDefined();
    for (const e of ENTREES) {
      expect(d.get(e.titre), `${l} ${e.titre}`).toBeDefined();
      expect(d.get(e.aide), `${l} ${e.aide}`).toBeDefined();
    }
  });
});

describe('date_sauvegarde', () => {
  it.each([
    ['2026-03-04 09:05', 'fr', '4 mars 2026 à 09:05'],
    ['2026-03-04 09:05', 'en', 'March 4, 2026 at 9:05 AM'],
    ['pas une date', 'fr', 'pas une date'],
  ])('%s in %s reads %s', (texte, l, attendu) => {
    expect(date_sauvegarde(texte, l)).toBe(attendu);
  });
});
