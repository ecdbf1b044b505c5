// @vitest-environment node
// The icon bank made at build time from the installed icon collection.
import { join } from 'node:path';
import { beforeAll, describe, expect, it } from 'vitest';
import {
  CATEGORIES,
  LETTRES,
  categorie,
  dossier_collection,
  fusionner_chemins,
  generer_symboles,
  lire_traductions,
  mots_francais,
  traductions_par_defaut,
} from './symboles.mjs';

const ui = join(__dirname, '..');

type Icone = [string, number, string, string, string];
let fichiers: Map<string, string>;
let index: { auteurs: string[]; icones: Icone[] };

beforeAll(() => {
  fichiers = generer_symboles(dossier_collection(ui), traductions_par_defaut(ui)).fichiers;
  index = JSON.parse(fichiers.get('index.json')!);
});

describe('icon bank files', () => {
  it('are the index, the credits and one paths file per first character', () => {
    const attendus = ['index.json', 'credits.json', ...LETTRES.map((c) => `chemins-${c}.json`)];
    expect(LETTRES).toHaveLength(27);
    expect([...fichiers.keys()].sort()).toEqual(attendus.sort());
  });

  // Faults are gathered and compared once: thousands of separate expectations are slow.
  it('index every icon as a five-element array', () => {
    expect(Object.keys(index)).toEqual(['auteurs', 'icones']);
    expect(index.auteurs.length).toBeGreaterThan(0);
    expect(index.icones.length).toBeGreaterThan(4000);
    const fautes: string[] = [];
    const vus = new Set<string>();
    for (const ic of index.icones) {
      const [id, auteur, en, fr, cat] = ic;
      if (ic.length !== 5) fautes.push(`${id} : ${ic.length} éléments`);
      if (!/^[a-z0-9]+(-[a-z0-9]+)*$/.test(id)) fautes.push(`${id} : identifiant`);
      if (vus.has(id)) fautes.push(`${id} : deux fois`);
      vus.add(id);
      if (!Number.isInteger(auteur) || auteur < 0 || auteur >= index.auteurs.length) fautes.push(`${id} : auteur ${auteur}`);
      // The words of the name are always searchable, in English at least.
      const mots = en.split(' ');
      for (const m of id.split('-')) if (!mots.includes(m)) fautes.push(`${id} : mot anglais ${m}`);
      if (!fr.trim()) fautes.push(`${id} : pas de mot français`);
      if (!CATEGORIES.includes(cat)) fautes.push(`${id} : catégorie ${cat}`);
    }
    expect(fautes).toEqual([]);
    // Every category is used.
    expect(new Set(index.icones.map((i) => i[4]))).toEqual(new Set(CATEGORIES));
  });

  it('give each icon its path in the file of its first character, and nothing else', () => {
    const fautes: string[] = [];
    let total = 0;
    const parLettre = new Map<string, Record<string, string>>();
    for (const c of LETTRES) {
      const chemins: Record<string, string> = JSON.parse(fichiers.get(`chemins-${c}.json`)!);
      parLettre.set(c, chemins);
      for (const [id, d] of Object.entries(chemins)) {
        if (!(c === '0' ? /^[0-9]/.test(id) : id[0] === c)) fautes.push(`${id} dans ${c}`);
        if (!/^[Mm][0-9MmLlHhVvCcSsQqTtAaZz.,\s+-]+$/.test(d)) fautes.push(`${id} : chemin ${d.slice(0, 20)}`);
        total++;
      }
    }
    for (const [id] of index.icones) {
      const c = /^[0-9]/.test(id) ? '0' : id[0];
      if (typeof parLettre.get(c)![id] !== 'string') fautes.push(`${id} : sans chemin`);
    }
    expect(fautes).toEqual([]);
    expect(total).toBe(index.icones.length);
  });

  it('carry the licence and the number of icons of each author', () => {
    const credits = JSON.parse(fichiers.get('credits.json')!);
    expect(Object.keys(credits)).toEqual(['licence', 'auteurs']);
    expect(credits.licence).toContain('CC BY 3.0');
    expect(credits.licence).toMatch(/https:\/\/\S+license/);
    expect(credits.auteurs.map((a: [string, number]) => a[0])).toEqual(index.auteurs);
    const parAuteur = index.auteurs.map((_, i) => index.icones.filter((ic) => ic[1] === i).length);
    expect(credits.auteurs.map((a: [string, number]) => a[1])).toEqual(parAuteur);
  });

  it('translate the common words into French', () => {
    const fr = new Map(index.icones.map((i) => [i[0], i[3]]));
    expect(fr.get('broadsword')).toBeDefined();
    expect(fr.get('crossed-swords')).toBe('croisé épées');
    expect(fr.get('dragon-head')).toBe('dragon tête');
  });
});

describe('merging the paths of an icon', () => {
  const p = (attrs: string) => `<path ${attrs}/>`;
  it.each([
    ['one path', p('fill="currentColor" d="M1 2h3z"'), 'M1 2h3z'],
    ['two absolute paths', p('fill="currentColor" d="M1 2h3z"') + p('fill="currentColor" d="M5 5v1z"'), 'M1 2h3zM5 5v1z'],
    // A leading relative move is absolute; it must stay so once it follows another path.
    ['a relative start', p('d="M0 0h1z"') + p('d="m10 20h2z"'), 'M0 0h1zM10 20h2z'],
    ['a relative start with line pairs', p('d="M0 0h1z"') + p('d="m10,20 5 5-1-1z"'), 'M0 0h1zM10 20l5 5-1-1z'],
    ['closing tags', '<path d="M0 0h1z"></path><path d="M2 2h1z"></path>', 'M0 0h1zM2 2h1z'],
  ])('%s', (_nom, corps, attendu) => {
    expect(fusionner_chemins(corps)).toBe(attendu);
  });

  it.each([
    ['different fills', p('fill="#000" d="M0 0h1z"') + p('fill="#fff" d="M2 2h1z"')],
    ['a stroke', p('fill="currentColor" stroke="#000" d="M0 0h1z"')],
    ['a transform', p('transform="rotate(45)" d="M0 0h1z"')],
    ['an unfilled path', p('fill="none" d="M0 0h1z"')],
    ['another element', p('d="M0 0h1z"') + '<circle cx="1" cy="1" r="1"/>'],
    ['a group', '<g>' + p('d="M0 0h1z"') + '</g>'],
    ['nothing', ''],
  ])('refuses %s', (_nom, corps) => {
    expect(fusionner_chemins(corps)).toBeNull();
  });
});

describe('categories', () => {
  it.each([
    ['fire-axe', 'armes'],
    ['kitchen-knives', 'armes'],
    ['dragon-head', 'creatures'], // a weak last word gives way
    ['palm-tree', 'nature'],
    ['open-palm', 'corps'],
    ['abstract-001', 'symboles'],
    ['castle', 'lieux'],
    ['crossed-swords', 'armes'],
    ['zzz-unknown', 'autres'],
  ])('%s is %s', (id, cat) => {
    expect(categorie(id)).toBe(cat);
  });
});

describe('French search words', () => {
  const table = lire_traductions(
    '# note\nfireball boule de feu\nsword épée\ncastle château\nknife couteau\ncrystal cristal\nthe\nball balle boule\n',
  );
  it.each([
    [['sword'], 'épée'],
    [['swords'], 'épées'],
    [['castles'], 'châteaux'],
    [['knives'], 'couteaux'],
    [['crystals'], 'cristaux'],
    [['the', 'sword'], 'épée'],
    [['ball', 'balls'], 'balle boule balles'],
    [['zorblax'], 'zorblax'],
    [['fireball'], 'boule feu'],
  ])('%j gives "%s"', (mots, attendu) => {
    expect(mots_francais(mots, table)).toBe(attendu);
  });

  it('come from a table with one line per English word', () => {
    const lignes = traductions_par_defaut(ui)
      .split('\n')
      .filter((l) => l.trim() && !l.startsWith('#'));
    const mots = lignes.map((l) => l.split(/\s+/)[0]);
    expect(new Set(mots).size).toBe(mots.length);
    for (const m of mots) expect(m).toMatch(/^[a-z0-9]+$/);
  });
});
