// @vitest-environment node
// The rule of French punctuation's no-break spaces, and the texts it reads in each kind of file.
import { createRequire } from 'node:module';
import { describe, expect, it } from 'vitest';
import { corriger, examiner, fichiers, textes_cpp, textes_json, textes_md, textes_ts } from './espaces_francais.mjs';

const ts = createRequire(import.meta.url)('typescript');
// Written out, so that the cases read: `_` a no-break space, `~` a narrow one.
const vu = (t: string) => t.replace(/\u00a0/g, '_').replace(/\u202f/g, '~');

describe('the rule', () => {
  it.each<[string, string]>([
    ['Titre : la suite', 'Titre_: la suite'],
    ['Tu viens ? Oui ! Bien ; et toi', 'Tu viens~? Oui~! Bien~; et toi'],
    ['« Rin » court', '«~Rin~» court'],
    ['Quoi ?!', 'Quoi~?!'],
    ['{n} ? (ou {m} !)', '{n}~? (ou {m}~!)'],
    ['Écran « {} » : {}', 'Écran «~{}~»_: {}'],
    ['Dernière ligne :\\n', 'Dernière ligne_:\\n'],
    ['Voici :{texte}', 'Voici_:{texte}'],
    ["aide|D'où vient Rin ?|Il vient du port.", "aide|D'où vient Rin~?|Il vient du port."],
    ['`reperes[0]` : champ', '`reperes[0]`_: champ'],
    // A sign that ends a word: a plus, and any typographic sign outside ASCII.
    ['+ et − : zoom', '+ et −_: zoom'],
    ['Prix : 5 € ; 3 × ? → !', 'Prix_: 5 €~; 3 ×~? →~!'],
    ['un tiret — : puis', 'un tiret —_: puis'],
    // Pieces a sentence is joined from.
    [' : ', '_: '],
    [' »', '~»'],
    ['« ', '«~'],
    ['«  »', '«~~»'],
    // The wrong no-break space is the rule's too.
    ['Titre\u202f: x\u00a0? « y\u00a0»', 'Titre_: x~? «~y~»'],
    // Already right, or nothing French to mend.
    ['Titre\u00a0: x\u202f?', 'Titre_: x~?'],
    ['12:30, https://zarn.exemple/a?b=c', '12:30, https://zarn.exemple/a?b=c'],
    ['SELECT id FROM scene WHERE manga_id = ? AND rang = :rang', 'SELECT id FROM scene WHERE manga_id = ? AND rang = :rang'],
    ['{"cle" : 1}', '{"cle" : 1}'],
    ['désir=partir ; opposant=la nuit', 'désir=partir ; opposant=la nuit'],
    ['gzip ; q=1', 'gzip ; q=1'],
    ['animation: none !important', 'animation: none !important'],
    ['a = ? ', 'a = ? '],
    ['a < ? OU b > ? OU c - ? OU d | ? OU e ~ ?', 'a < ? OU b > ? OU c - ? OU d | ? OU e ~ ?'],
    ['`${a} $ : b`', '`${a} $ : b`'],
    [' IS ?', ' IS ?'],
    // A name not known shown as "?", an empty value between two separators.
    ['Rin, ? ; Mei', 'Rin, ?~; Mei'],
    ['effet :  ; coût : x', 'effet_: ~; coût_: x'],
    ['utilisateur : ? (palier 0)', 'utilisateur_: ? (palier 0)'],
    [' AND rang IS NOT ?', ' AND rang IS NOT ?'],
    ['x :id', 'x :id'],
    [' ?, ?)', ' ?, ?)'],
  ])('%j gives %j', (texte, attendu) => {
    expect(vu(corriger(texte))).toBe(attendu);
  });
});

describe('the texts of a file', () => {
  const textes = (l: Array<{ texte: string }>) => l.map((t) => t.texte);

  it('reads C++ string literals only', () => {
    const source = [
      '// Titre : un commentaire',
      '/* Quoi ? */ auto a = "Titre : x";',
      'auto b = R"x(Brut : "y")x"; char c = \'"\'; int n = 1\'000\'000;',
      'auto d = u8"Échappé \\" : z";',
    ].join('\n');
    expect(textes(textes_cpp(source))).toEqual(['Titre : x', 'Brut : "y"', 'Échappé \\" : z']);
  });

  it('reads the values of a JSON dictionary, not its keys', () => {
    expect(textes(textes_json('{\n  "a.b": "Titre : x",\n  "c \\" :": "Quoi ?"\n}'))).toEqual(['Titre : x', 'Quoi ?']);
  });

  it('reads every line of a skill document, its tables and fenced forms included', () => {
    const source = ['---', 'name: x', 'description: Quoi ; quand', '---', '| A | B : c |', '```', 'Règle : [nom]', '```'].join('\n');
    const lues = textes_md(source);
    expect(textes(lues)).toEqual(source.split('\n'));
    for (const t of lues) expect(source.slice(t.debut, t.debut + t.texte.length)).toBe(t.texte);
    const { corrige } = examiner(source, { chemin: 'x.md', sorte: 'md' }, ts);
    expect(vu(corrige)).toBe(source.replace('Quoi ;', 'Quoi~;').replace('B :', 'B_:').replace('Règle :', 'Règle_:'));
  });

  it('goes over the skill documents with the interface and the C++', () => {
    const lus = fichiers();
    expect(lus).toContainEqual({ chemin: 'serveur/memoire/competences/tovik-structure.md', sorte: 'md' });
    expect(lus).toContainEqual({ chemin: 'ui/src/langues/personnages/fr.json', sorte: 'json' });
    // Other Markdown (the guides) is not the agent's text.
    expect(lus.filter((f) => f.sorte === 'md').every((f) => f.chemin.startsWith('serveur/memoire/competences/'))).toBe(true);
  });

  it('reads TypeScript strings, template pieces, regular expressions and JSX text', () => {
    const source = 'const a = `Titre : ${x} ; fin`;\nconst b = /Quoi ?/;\nconst c = <p title="Oui !">Texte : {y} ?</p>;\n';
    expect(textes(textes_ts(source, 'a.tsx', ts))).toEqual(['Titre : ', ' ; fin', 'Quoi ?', 'Oui !', 'Texte : ', ' ?']);
  });

  it('says where each one is missing, puts them in place, and leaves a marked text alone', () => {
    const source = [
      'auto a = "Titre : x";',
      'auto b = "Quoi ?";  // garde l\'espace ordinaire : un programme attend cette ligne',
      "// garde l'espace ordinaire : lu tel quel",
      'auto c = "Oui !";',
      'auto d = "« Rin »";',
    ].join('\n');
    const { fautes, corrige } = examiner(source, { chemin: 'x.cpp', sorte: 'cpp' }, ts);
    expect(fautes.map((f) => f.split(' ')[0])).toEqual(['x.cpp:1:16:', 'x.cpp:5:12:', 'x.cpp:5:16:']);
    expect(vu(corrige)).toBe(source.replace('Titre : x', 'Titre_: x').replace('« Rin »', '«~Rin~»'));
    expect(examiner(corrige, { chemin: 'x.cpp', sorte: 'cpp' }, ts).fautes).toEqual([]);
  });
});
