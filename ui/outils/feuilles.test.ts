// @vitest-environment node
// House rules of the style sheets: what moves, for how long, and where colours come from.
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, it } from 'vitest';
import { FEUILLES } from './plugin-zarn';

const dossier = join(__dirname, '..', 'styles');
const presentes = readdirSync(dossier)
  .filter((f) => f.endsWith('.css'))
  .map((f) => f.slice(0, -4));

interface Regle {
  selecteur: string; // with the enclosing at-rules, as "@keyframes x > from"
  decls: Array<[string, string]>;
}

// Enough of CSS for these sheets: comments, nested blocks, declarations.
function regles(css: string, parent = ''): Regle[] {
  const texte = css.replace(/\/\*[\s\S]*?\*\//g, '');
  const r: Regle[] = [];
  let i = 0;
  while (i < texte.length) {
    const ouvre = texte.indexOf('{', i);
    if (ouvre < 0) break;
    const selecteur = texte.slice(i, ouvre).trim();
    let profondeur = 1;
    let j = ouvre + 1;
    while (j < texte.length && profondeur > 0) {
      if (texte[j] === '{') profondeur++;
      else if (texte[j] === '}') profondeur--;
      j++;
    }
    const corps = texte.slice(ouvre + 1, j - 1);
    const nom = parent ? `${parent} > ${selecteur}` : selecteur;
    if (corps.includes('{')) r.push(...regles(corps, nom));
    else {
      const decls = corps
        .split(';')
        .map((d) => d.trim())
        .filter(Boolean)
        .map((d): [string, string] => [d.slice(0, d.indexOf(':')).trim(), d.slice(d.indexOf(':') + 1).trim()]);
      r.push({ selecteur: nom, decls });
    }
    i = j;
  }
  return r;
}

const lire = (role: string) => regles(readFileSync(join(dossier, role + '.css'), 'utf8'));
const secondes = (t: string) => (t.endsWith('ms') ? parseFloat(t) / 1000 : parseFloat(t));
const TEMPS = /^-?(?:\d+\.?\d*|\.\d+)m?s$/;

// The movements allowed inside keyframes: compositor-only properties.
const MOUVEMENTS = new Set(['transform', 'translate', 'scale', 'rotate', 'opacity', 'clip-path', 'filter', 'animation-timing-function']);
// Longest single run per sheet; only waiting marks may loop.
const DUREE_MAX: Record<string, number> = { animations: 0.45 };
const ATTENTE = /attente|aria-busy/;

describe('style sheets', () => {
  it('exist only for known roles', () => {
    for (const p of presentes) expect(FEUILLES, p).toContain(p);
  });

  describe.each(presentes.filter((p) => p !== 'polices'))('%s', (role) => {
    const r = lire(role);

    it('moves only transform, opacity, clip-path and filter in its keyframes', () => {
      for (const regle of r.filter((x) => x.selecteur.startsWith('@keyframes'))) {
        for (const [prop] of regle.decls) expect(MOUVEMENTS.has(prop), `${regle.selecteur}: ${prop}`).toBe(true);
      }
    });

    it('runs each animation once and briefly, except the waiting marks', () => {
      const max = DUREE_MAX[role] ?? 0.8;
      for (const regle of r) {
        for (const [prop, val] of regle.decls) {
          if (prop === 'animation') {
            const mots = val.split(/\s+/);
            if (mots.includes('none')) continue;
            if (mots.includes('infinite')) {
              expect(regle.selecteur, `${regle.selecteur} boucle`).toMatch(ATTENTE);
              continue;
            }
            const temps = mots.filter((m) => TEMPS.test(m)).map(secondes);
            expect(temps.length, regle.selecteur).toBeGreaterThan(0);
            expect(temps[0], regle.selecteur).toBeLessThanOrEqual(max);
            expect(temps[0] + (temps[1] ?? 0), regle.selecteur).toBeLessThanOrEqual(max);
          }
          if (prop === 'animation-iteration-count') expect(regle.selecteur).toMatch(ATTENTE);
          if (prop === 'animation-delay' && TEMPS.test(val)) expect(secondes(val), regle.selecteur).toBeLessThanOrEqual(0.4);
          if (prop === 'animation-duration' && TEMPS.test(val)) expect(secondes(val), regle.selecteur).toBeLessThanOrEqual(max);
        }
      }
    });
  });

  // The token sheet is where colours are written; every other sheet only names them.
  describe.each(presentes.filter((p) => p !== 'polices' && p !== 'jetons'))('%s', (role) => {
    const r = lire(role);
    it('takes its colours from the tokens', () => {
      const litteral =
        /#[0-9a-f]{3,8}\b|\b(?:rgba?|hsla?|oklch|oklab|lab|lch|color)\(|\b(?:white|black|red|green|blue|yellow|gray|grey|orange|purple|pink)\b/i;
      for (const regle of r) {
        for (const [prop, val] of regle.decls) {
          // Masks use colours only for their alpha.
          if (prop.startsWith('mask') || prop.startsWith('--')) continue;
          expect(val, `${regle.selecteur} { ${prop} }`).not.toMatch(litteral);
        }
      }
    });
  });

  it('animate only transform, opacity, clip-path and filter in transitions of the motion sheets', () => {
    for (const role of ['animations', 'effets-ui', 'composants', 'chasse']) {
      for (const regle of lire(role)) {
        for (const [prop, val] of regle.decls) {
          if (prop !== 'transition' && prop !== 'transition-property') continue;
          for (const partie of val.split(',')) {
            const nom = partie.trim().split(/\s+/)[0];
            if (prop === 'transition' && TEMPS.test(nom)) continue;
            expect(['transform', 'opacity', 'clip-path', 'filter'], `${role} ${regle.selecteur}`).toContain(nom);
          }
        }
      }
    }
  });

  it('are all cut by calm mode and by the reduced-motion preference', () => {
    // The last sheet of the page turns every animation and transition off, whatever their source.
    const fin = readFileSync(join(dossier, 'finitions.css'), 'utf8').replace(/\s+/g, ' ');
    expect(fin).toContain(
      ':root[data-calme] *, :root[data-calme] *::before, :root[data-calme] *::after { animation: none !important; transition: none !important;',
    );
    expect(fin).toMatch(
      /@media \(prefers-reduced-motion: reduce\) \{ \*, \*::before, \*::after \{ animation: none !important; transition: none !important;/,
    );
    expect(FEUILLES.at(-1)).toBe('finitions');
  });
});
