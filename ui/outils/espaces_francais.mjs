// French punctuation never opens a line: a no-break space (U+00A0) before ":", a narrow no-break
// space (U+202F) before ";", "!" and "?" and inside « ». The rule runs over every French text of
// the repository: the interface's French dictionaries, the string literals of the interface's
// code and tests, those of the C++ (messages, refusals, prompts, and the tests that compare
// them), and the agent's skill documents (Markdown). SQL, code, times ("12:30"), addresses and parameters (":id") have no space before their
// colon, or are left out as SQL.
//
//   node ui/outils/espaces_francais.mjs             each missing one as file:line:column, exit 1
//   node ui/outils/espaces_francais.mjs --corriger  puts them in place, then formats the files
//                                                   it changed (clang-format, Prettier)
import { execFileSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { createRequire } from 'node:module';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';

export const INSECABLE = '\u00a0';
export const FINE = '\u202f';

// The space each sign wants before it.
const AVANT = { ':': INSECABLE, ';': FINE, '!': FINE, '?': FINE, '»': FINE };
// The spaces a French text may hold where the rule asks for one of its own.
const ESPACES = ' \u00a0\u202f';
// What may stand before the space: the end of a word, a number, a closing mark, a placeholder,
// an ellipsis, a sign ("Rin, ? ; Mei", a name not known shown as "?"), a quoted name's closing
// backtick ("`reperes[0]` : champ"), a plus ("+ et − : zoom") or any typographic sign outside
// ASCII (minus, times, arrows, currencies, dashes). An ASCII operator ("a = ?", "a < ?") is
// code, and so is a straight double quote ("\"cle\" : 1" is JSON, whose only spaces are
// ordinary ones).
const AVANT_ESPACE = /[\p{L}\p{N}\p{M}\p{So})\]}»'’…*%.?!`+]|[^\0-\x7f](?<=[\p{Sm}\p{Sc}\p{Pd}])/u;
// What may follow ":;!?": the end of the text or of a word group, an escape ("\n"), a closing
// mark, another sign ("?!"), a placeholder or the bar between the columns of a row ("Rin ?|oui").
// A letter or digit right after is code (":id", "a ?b", "!important").
const APRES_SIGNE = /[\s"'’»)\]{}.,…!?;:\\|]/u;
// SQL in upper case, down to a piece of a condition (" IS ?"): its "?" and ":" are parameters.
const SQL =
  /\b(SELECT|INSERT|UPDATE|DELETE|WHERE|VALUES|FROM|JOIN|PRAGMA|RETURNING|COALESCE|ON CONFLICT|ORDER BY|GROUP BY|IS|AND|OR|NOT|NULL|LIKE)\b/;

// A word of a key=value list ("désir=partir ; opposant=la nuit", "gzip ; q=1"): code.
const CLE_VALEUR = /^[\p{L}\p{N}_-]+=|=[^\s=]*$/u;

// The corrections a text needs: for each, where it stands (in UTF-16 units), the space found and
// the one wanted. A piece that begins with the space (" : ", " »") is a separator put after a
// word by the code that joins a sentence, so it is French too.
export function corrections(texte) {
  const fautes = [];
  if (SQL.test(texte)) return fautes;
  const car = [...texte];
  const positions = [];
  let pos = 0;
  for (const c of car) {
    positions.push(pos);
    pos += c.length;
  }
  const mot_avant = (i) => texte.slice(0, positions[i]).split(/\s/).at(-1) ?? '';
  const mot_apres = (i) => texte.slice(positions[i] ?? texte.length).split(/\s/)[0] ?? '';
  for (let i = 0; i < car.length; i++) {
    const c = car[i];
    if (!ESPACES.includes(c)) continue;
    const precedent = car[i - 1];
    const suivant = car[i + 1];
    let voulu = null;
    let signe = suivant;
    if (precedent === '«') {
      voulu = FINE;
      signe = '«';
    } else if (suivant === '»') voulu = FINE;
    else if (suivant !== undefined && ':;!?'.includes(suivant)) {
      const apres = car[i + 2];
      // Two blanks where an empty value was joined in ("effet :  ; coût") stand for one.
      const double = ESPACES.includes(precedent ?? 'x') && car[i - 2] !== undefined;
      const avant = double ? car[i - 2] : precedent;
      const avant_ok =
        avant === undefined ? apres === undefined || ESPACES.includes(apres) : AVANT_ESPACE.test(avant) || (double && ':;'.includes(avant));
      const apres_ok = apres === undefined || APRES_SIGNE.test(apres);
      const code = CLE_VALEUR.test(mot_avant(i)) || CLE_VALEUR.test(mot_apres(i + 3));
      if (avant_ok && apres_ok && !code) voulu = AVANT[suivant];
    }
    if (voulu !== null && c !== voulu) fautes.push({ index: positions[i], trouve: c, voulu, signe });
  }
  return fautes;
}

export function corriger(texte) {
  let sortie = texte;
  for (const f of corrections(texte).reverse()) sortie = sortie.slice(0, f.index) + f.voulu + sortie.slice(f.index + f.trouve.length);
  return sortie;
}

// ---- The texts of a file: each as its place in the file and its source text.

// Every string literal of C++ source, raw ones included; comments and character literals are
// skipped (and the digit separator of 1'000).
export function textes_cpp(source) {
  const textes = [];
  const n = source.length;
  let i = 0;
  while (i < n) {
    const c = source[i];
    if (c === '/' && source[i + 1] === '/') {
      i = source.indexOf('\n', i);
      if (i < 0) break;
    } else if (c === '/' && source[i + 1] === '*') {
      const f = source.indexOf('*/', i + 2);
      i = f < 0 ? n : f + 2;
    } else if (c === '"') {
      const prefixe = /(?:^|[^\w])(u8R|uR|UR|LR|R)$/.exec(source.slice(Math.max(0, i - 4), i));
      if (prefixe) {
        const ouvre = source.indexOf('(', i);
        const delim = source.slice(i + 1, ouvre);
        const fin = source.indexOf(')' + delim + '"', ouvre);
        textes.push({ debut: ouvre + 1, texte: source.slice(ouvre + 1, fin) });
        i = fin + delim.length + 2;
      } else {
        let j = i + 1;
        while (j < n && source[j] !== '"' && source[j] !== '\n') j += source[j] === '\\' ? 2 : 1;
        textes.push({ debut: i + 1, texte: source.slice(i + 1, j) });
        i = j + 1;
      }
    } else if (c === "'") {
      // A digit separator sits inside a number: its token began with a digit.
      const m = /[\w.']*$/.exec(source.slice(Math.max(0, i - 40), i));
      if (m && /^\d/.test(m[0])) {
        i++;
        continue;
      }
      let j = i + 1;
      while (j < n && source[j] !== "'" && source[j] !== '\n') j += source[j] === '\\' ? 2 : 1;
      i = j + 1;
    } else i++;
  }
  return textes;
}

// Every value of a JSON object file (keys are names, not text).
export function textes_json(source) {
  const textes = [];
  const chaine = /"((?:[^"\\]|\\.)*)"(\s*:)?/g;
  for (const m of source.matchAll(chaine)) if (!m[2]) textes.push({ debut: m.index + 1, texte: m[1] });
  return textes;
}

// Every line of a French Markdown document (the agent's skill documents, shown whole on the
// know-how page): the whole text is prose, tables and the forms of its fenced blocks included.
export function textes_md(source) {
  const textes = [];
  let debut = 0;
  for (const ligne of source.split('\n')) {
    textes.push({ debut, texte: ligne });
    debut += ligne.length + 1;
  }
  return textes;
}

// Every string, template piece, regular expression and JSX text of TypeScript source, read by the
// compiler's own parser.
export function textes_ts(source, nom, ts) {
  const fichier = ts.createSourceFile(nom, source, ts.ScriptTarget.Latest, false, nom.endsWith('x') ? ts.ScriptKind.TSX : ts.ScriptKind.TS);
  const K = ts.SyntaxKind;
  const bornes = {
    [K.StringLiteral]: [1, 1],
    [K.NoSubstitutionTemplateLiteral]: [1, 1],
    [K.TemplateHead]: [1, 2],
    [K.TemplateMiddle]: [1, 2],
    [K.TemplateTail]: [1, 1],
    [K.RegularExpressionLiteral]: [1, null],
    [K.JsxText]: [0, 0],
  };
  const textes = [];
  const visiter = (noeud) => {
    const b = bornes[noeud.kind];
    if (b) {
      const debut = noeud.kind === K.JsxText ? noeud.pos : noeud.getStart(fichier);
      const brut = source.slice(debut, noeud.end);
      const fin = b[1] === null ? brut.lastIndexOf('/') : brut.length - b[1];
      textes.push({ debut: debut + b[0], texte: brut.slice(b[0], fin) });
    }
    ts.forEachChild(noeud, visiter);
  };
  // Template pieces are tokens the tree keeps under their template.
  const visiter_tout = (noeud) => {
    if (noeud.kind === K.TemplateExpression) {
      visiter(noeud.head);
      for (const s of noeud.templateSpans) {
        visiter_tout(s.expression);
        visiter(s.literal);
      }
      return;
    }
    const b = bornes[noeud.kind];
    if (b) visiter(noeud);
    else ts.forEachChild(noeud, visiter_tout);
  };
  visiter_tout(fichier);
  return textes;
}

// ---- The repository's files.

const ici = dirname(fileURLToPath(import.meta.url));
export const RACINE = resolve(ici, '..', '..');

// This file and its tests hold the wrong forms on purpose. Manuscripts are the author's texts,
// not Zarn's: the import and the texts made up for it (its tests read them as they are written).
const EXCLUS = [/^ui\/outils\/espaces_francais\.(mjs|test\.ts)$/, /^import\//, /^kit_test\/roman\.hpp$/, /^bench\/manuscrit_genere\./];
// A text that a program reads back as it is (a line another program waits for) keeps its ordinary
// space: this comment on its line or the line before says so and why.
export const MARQUE = "garde l'espace ordinaire";

export function fichiers(racine = RACINE) {
  const tous = execFileSync('git', ['ls-files', '-z'], { cwd: racine, encoding: 'utf8' }).split('\0').filter(Boolean);
  return tous
    .filter((f) => !EXCLUS.some((e) => e.test(f)))
    .flatMap((f) => {
      if (/^ui\/src\/langues\/(.+\/)?fr\.json$/.test(f)) return [{ chemin: f, sorte: 'json' }];
      if (/^(ui|rendu)\/.*\.(ts|tsx|mts|mjs)$/.test(f) && !f.endsWith('.d.mts') && !f.endsWith('.d.ts'))
        return [{ chemin: f, sorte: 'ts' }];
      if (/\.(cpp|hpp|h)$/.test(f)) return [{ chemin: f, sorte: 'cpp' }];
      if (/^serveur\/memoire\/competences\/[^/]+\.md$/.test(f)) return [{ chemin: f, sorte: 'md' }];
      return [];
    });
}

function textes_de(source, f, ts) {
  if (f.sorte === 'json') return textes_json(source);
  if (f.sorte === 'cpp') return textes_cpp(source);
  if (f.sorte === 'md') return textes_md(source);
  return textes_ts(source, f.chemin, ts);
}

const NOMS = { [INSECABLE]: 'espace insécable U+00A0', [FINE]: 'espace fine insécable U+202F', ' ': 'espace ordinaire' };

// Each missing one of a file, as "file:line:column: …", and the file with them in place.
export function examiner(source, f, ts) {
  const debuts = [0];
  for (let i = source.indexOf('\n'); i >= 0; i = source.indexOf('\n', i + 1)) debuts.push(i + 1);
  // The line of an offset, counted from 0.
  const ligne_de = (index) => {
    let [bas, haut] = [0, debuts.length - 1];
    while (bas < haut) {
      const milieu = (bas + haut + 1) >> 1;
      if (debuts[milieu] <= index) bas = milieu;
      else haut = milieu - 1;
    }
    return bas;
  };
  const ligne = (n) => source.slice(debuts[n], (debuts[n + 1] ?? source.length + 1) - 1);
  const marque = (debut) => {
    const n = ligne_de(debut);
    return ligne(n).includes(MARQUE) || (n > 0 && ligne(n - 1).includes(MARQUE));
  };
  const toutes = textes_de(source, f, ts)
    .filter((t) => !marque(t.debut))
    .flatMap((t) => corrections(t.texte).map((c) => ({ ...c, index: t.debut + c.index })));
  const fautes = toutes.map((c) => {
    const n = ligne_de(c.index);
    const extrait = source.slice(Math.max(debuts[n], c.index - 30), Math.min(c.index + 12, debuts[n + 1] ?? source.length)).trim();
    return `${f.chemin}:${n + 1}:${c.index - debuts[n] + 1}: ${NOMS[c.trouve]} avant « ${c.signe} », ${NOMS[c.voulu]} attendue : ${extrait}`;
  });
  let corrige = source;
  for (const c of [...toutes].sort((a, b) => b.index - a.index))
    corrige = corrige.slice(0, c.index) + c.voulu + corrige.slice(c.index + c.trouve.length);
  return { fautes, corrige };
}

// The files the fixer changed, formatted as the checks want them: a no-break space counts wider
// than a space for clang-format, and a line at its limit moves. A Markdown document keeps its
// own layout: no formatter goes over it.
async function formater(changes, ts_ou_json, cpp) {
  if (cpp.length > 0) execFileSync('clang-format', ['-i', ...cpp], { cwd: RACINE });
  if (ts_ou_json.length > 0) {
    const prettier = createRequire(join(RACINE, 'ui', 'package.json'))('prettier');
    const options = await prettier.resolveConfig(join(RACINE, 'ui', '.prettierrc.json'));
    for (const f of ts_ou_json) {
      const chemin = join(RACINE, f);
      writeFileSync(chemin, await prettier.format(readFileSync(chemin, 'utf8'), { ...options, filepath: chemin }));
    }
  }
  console.log(`espaces français : ${changes} fichier(s) changé(s) et remis en forme`);
}

async function principal() {
  const corriger_aussi = process.argv.includes('--corriger');
  const ts = createRequire(join(RACINE, 'ui', 'package.json'))('typescript');
  let total = 0;
  const [ts_ou_json, cpp, md] = [[], [], []];
  for (const f of fichiers()) {
    const chemin = join(RACINE, f.chemin);
    const { fautes, corrige } = examiner(readFileSync(chemin, 'utf8'), f, ts);
    if (fautes.length === 0) continue;
    total += fautes.length;
    if (corriger_aussi) {
      writeFileSync(chemin, corrige);
      (f.sorte === 'cpp' ? cpp : f.sorte === 'md' ? md : ts_ou_json).push(f.chemin);
    } else for (const l of fautes) console.log(l);
  }
  if (corriger_aussi) {
    console.log(`espaces français : ${total} mise(s) en place`);
    await formater(ts_ou_json.length + cpp.length + md.length, ts_ou_json, cpp);
  } else if (total > 0) {
    console.log(`espaces français : ${total} à mettre en place (node ui/outils/espaces_francais.mjs --corriger)`);
    process.exit(1);
  } else console.log('espaces français : la ponctuation française a ses espaces insécables');
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) await principal();
