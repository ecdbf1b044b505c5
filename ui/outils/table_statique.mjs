// Writes the C++ table of the built interface files:
//   node table_statique.mjs <dossier> <sortie.cpp> [<cache des compressions>]
// The paths are sorted in byte order so that the server can search them by halves. The table holds
// only what the files' bytes decide, so the same files always give the same table (and the
// compiler's cache its object).
import { createHash } from 'node:crypto';
import { existsSync, mkdirSync, readFileSync, readdirSync, renameSync, rmSync, writeFileSync } from 'node:fs';
import { extname, join, relative, resolve, sep } from 'node:path';
import { brotliCompressSync, constants, gzipSync } from 'node:zlib';

const [dossier, sortie, cache] = process.argv.slice(2);
if (!dossier || !sortie) {
  console.error('usage : node table_statique.mjs <dossier> <sortie.cpp> [<cache des compressions>]');
  process.exit(2);
}

function parcourir(d) {
  const r = [];
  for (const e of readdirSync(d, { withFileTypes: true })) {
    const p = join(d, e.name);
    if (e.isDirectory()) r.push(...parcourir(p));
    else if (e.isFile()) r.push(p);
  }
  return r;
}

const fichiers = existsSync(dossier) ? parcourir(dossier).map((p) => ({ p, chemin: relative(dossier, p).split(sep).join('/') })) : [];
fichiers.sort((a, b) => Buffer.compare(Buffer.from(a.chemin), Buffer.from(b.chemin)));

// Text files are kept compressed beside their bytes, at the strongest settings (the build pays
// once), and served so to a browser that accepts it; already compressed kinds (fonts, sounds,
// pictures) are not. A variant that saves less than a tenth is left out.
const COMPRESSIBLES = new Set(['.html', '.css', '.js', '.mjs', '.json', '.map', '.svg', '.txt', '.wasm']);
function compresser(octets, wasm) {
  const utile = (c) => (c.length < octets.length * 0.9 ? c : null);
  const br = brotliCompressSync(octets, {
    params: {
      [constants.BROTLI_PARAM_QUALITY]: constants.BROTLI_MAX_QUALITY,
      [constants.BROTLI_PARAM_MODE]: wasm ? constants.BROTLI_MODE_GENERIC : constants.BROTLI_MODE_TEXT,
      [constants.BROTLI_PARAM_SIZE_HINT]: octets.length,
    },
  });
  // gzip writes no name and a zero time: the same bytes at every build.
  const gz = gzipSync(octets, { level: constants.Z_BEST_COMPRESSION, memLevel: 9 });
  return { br: utile(br), gz: utile(gz) };
}

// Each content is compressed once: the variants are kept under its digest (and the brotli mode),
// so a build that changes one file compresses that file alone. An empty file stands for "no gain".
// The cache keeps only the contents of the last table.
const gardees = new Set();
function compresser_une_fois(chemin, octets, empreinte) {
  if (!COMPRESSIBLES.has(extname(chemin).toLowerCase()) || octets.length === 0) return { br: null, gz: null };
  const wasm = chemin.endsWith('.wasm');
  if (!cache) return compresser(octets, wasm);
  const cle = empreinte + (wasm ? '-g' : '-t');
  const [f_br, f_gz] = [join(cache, cle + '.br'), join(cache, cle + '.gz')];
  gardees.add(cle + '.br').add(cle + '.gz');
  if (existsSync(f_br) && existsSync(f_gz)) {
    const lire = (f) => {
      const c = readFileSync(f);
      return c.length ? c : null;
    };
    return { br: lire(f_br), gz: lire(f_gz) };
  }
  const c = compresser(octets, wasm);
  mkdirSync(cache, { recursive: true });
  // Each written whole under another name, then renamed: a stopped run leaves no half file.
  for (const [f, v] of [
    [f_br, c.br],
    [f_gz, c.gz],
  ]) {
    writeFileSync(f + '.part', v ?? '');
    renameSync(f + '.part', f);
  }
  return c;
}

// The bytes go to one file beside the table, which the assembler copies into the object
// (`.incbin`): the compiler never parses them, so an interface edit costs no long compile. The
// table holds each file's place in it.
const morceaux = [];
let taille = 0;
function placer(octets) {
  const debut = taille;
  morceaux.push(octets);
  taille += octets.length;
  return debut;
}
const entrees = [];
const vue = (c) => (c ? `std::string_view(octets + ${placer(c)}, ${c.length})` : 'std::string_view()');
for (const f of fichiers) {
  const octets = readFileSync(f.p);
  const digest = createHash('sha256').update(octets).digest();
  const empreinte = [...digest].map((o) => '0x' + o.toString(16)).join(',');
  const { br, gz } = compresser_une_fois(f.chemin, octets, digest.toString('hex'));
  const bruts = vue(octets);
  entrees.push(`  {${JSON.stringify(f.chemin)}, ${bruts}, {${empreinte}}, ${vue(br)}, ${vue(gz)}},`);
}
const blob = Buffer.concat(morceaux);
const fichier_blob = resolve(sortie.replace(/\.cpp$/, '') + '.bin');
if (/["\\\n]/.test(fichier_blob)) {
  console.error(`table_statique : chemin inutilisable pour l'assembleur : ${fichier_blob}`);
  process.exit(1);
}

const cpp = ['// Generated at build time from the interface files: do not edit.', '#include "serveur/interface/fichier_integre.hpp"', ''];
if (entrees.length) {
  // The digest of the bytes file is part of the source: a new file is a new source to the
  // compiler's cache, the same file the same object.
  cpp.push(
    `static_assert(sizeof("${createHash('sha256').update(blob).digest('hex')}") == 65);`,
    'asm(R"(',
    '  .pushsection .rodata.zarn_interface, "a"',
    '  .balign 16',
    '  .type zarn_octets_integres, @object',
    '  .hidden zarn_octets_integres',
    'zarn_octets_integres:',
    `  .incbin "${fichier_blob}"`,
    `  .size zarn_octets_integres, ${blob.length}`,
    '  .popsection',
    ')");',
    `extern "C" const char zarn_octets_integres[${Math.max(blob.length, 1)}];`,
    '',
    'namespace zarn {',
    'namespace {',
    'constexpr const char* octets = zarn_octets_integres;',
    'constinit const FichierIntegre table[] = {',
    ...entrees,
    '};',
    '}  // namespace',
    '',
    'std::span<const FichierIntegre> fichiers_integres() { return table; }',
  );
} else {
  cpp.push('namespace zarn {', '', 'std::span<const FichierIntegre> fichiers_integres() { return {}; }');
}
cpp.push('', '}  // namespace zarn', '');
const texte = cpp.join('\n');
if (cache && existsSync(cache)) for (const nom of readdirSync(cache)) if (!gardees.has(nom)) rmSync(join(cache, nom), { force: true });
// Each file left alone when nothing changed, so the library is not rebuilt for nothing; the bytes
// written whole under another name first, so the table never names a half file.
if (!existsSync(fichier_blob) || !readFileSync(fichier_blob).equals(blob)) {
  writeFileSync(fichier_blob + '.part', blob);
  renameSync(fichier_blob + '.part', fichier_blob);
}
if (!existsSync(sortie) || readFileSync(sortie, 'utf8') !== texte) writeFileSync(sortie, texte);
console.log(`table_statique : ${fichiers.length} fichiers`);
