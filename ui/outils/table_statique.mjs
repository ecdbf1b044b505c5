// Writes the C++ table of the built interface files: node table_statique.mjs <dossier> <sortie.cpp>
// The paths are sorted in byte order so that the server can search them by halves.
import { createHash } from 'node:crypto';
import { existsSync, readFileSync, readdirSync, statSync, writeFileSync } from 'node:fs';
import { extname, join, relative, sep } from 'node:path';
import { brotliCompressSync, constants, gzipSync } from 'node:zlib';

const [dossier, sortie] = process.argv.slice(2);
if (!dossier || !sortie) {
  console.error('usage : node table_statique.mjs <dossier> <sortie.cpp>');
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

function litteral(octets) {
  const lignes = [];
  for (let i = 0; i < octets.length; i += 64) {
    let l = '"';
    for (const o of octets.subarray(i, i + 64)) l += '\\x' + o.toString(16).padStart(2, '0');
    lignes.push(l + '"');
  }
  return lignes.length ? lignes.join('\n') : '""';
}

// Text files are kept compressed beside their bytes, at the strongest settings (the build pays
// once), and served so to a browser that accepts it; already compressed kinds (fonts, sounds,
// pictures) are not. A variant that saves less than a tenth is left out.
const COMPRESSIBLES = new Set(['.html', '.css', '.js', '.mjs', '.json', '.map', '.svg', '.txt', '.wasm']);
function compresser(chemin, octets) {
  if (!COMPRESSIBLES.has(extname(chemin).toLowerCase()) || octets.length === 0) return { br: null, gz: null };
  const utile = (c) => (c.length < octets.length * 0.9 ? c : null);
  const br = brotliCompressSync(octets, {
    params: {
      [constants.BROTLI_PARAM_QUALITY]: constants.BROTLI_MAX_QUALITY,
      [constants.BROTLI_PARAM_MODE]: chemin.endsWith('.wasm') ? constants.BROTLI_MODE_GENERIC : constants.BROTLI_MODE_TEXT,
      [constants.BROTLI_PARAM_SIZE_HINT]: octets.length,
    },
  });
  // gzip writes no name and a zero time: the same bytes at every build.
  const gz = gzipSync(octets, { level: constants.Z_BEST_COMPRESSION, memLevel: 9 });
  return { br: utile(br), gz: utile(gz) };
}

const cpp = [
  '// Generated at build time from the interface files: do not edit.',
  '#include "serveur/interface/statique.hpp"',
  '',
  'namespace zarn {',
  'namespace {',
];
const entrees = [];
fichiers.forEach((f, i) => {
  const octets = readFileSync(f.p);
  const st = statSync(f.p);
  const empreinte = [...createHash('sha256').update(octets).digest()].map((o) => '0x' + o.toString(16)).join(',');
  cpp.push(`const char f${i}[] =\n${litteral(octets)};`);
  const { br, gz } = compresser(f.chemin, octets);
  const variante = (nom, c) => {
    if (!c) return 'std::string_view()';
    cpp.push(`const char f${i}_${nom}[] =\n${litteral(c)};`);
    return `std::string_view(f${i}_${nom}, ${c.length})`;
  };
  const vue_br = variante('br', br);
  const vue_gz = variante('gz', gz);
  const cree = st.birthtimeMs > 0 ? `std::int64_t{${Math.floor(st.birthtimeMs / 1000)}}` : 'std::nullopt';
  entrees.push(
    `  {${JSON.stringify(f.chemin)}, std::string_view(f${i}, ${octets.length}), {${empreinte}}, ` +
      `std::int64_t{${Math.floor(st.mtimeMs / 1000)}}, ${cree}, ${vue_br}, ${vue_gz}},`,
  );
});
if (entrees.length) {
  cpp.push('const FichierIntegre table[] = {', ...entrees, '};');
  cpp.push('}  // namespace', '', 'std::span<const FichierIntegre> fichiers_integres() { return table; }');
} else {
  cpp.push('}  // namespace', '', 'std::span<const FichierIntegre> fichiers_integres() { return {}; }');
}
cpp.push('', '}  // namespace zarn', '');
const texte = cpp.join('\n');
// Leave the file alone when nothing changed, so the library is not rebuilt for nothing.
if (!existsSync(sortie) || readFileSync(sortie, 'utf8') !== texte) writeFileSync(sortie, texte);
console.log(`table_statique : ${fichiers.length} fichiers`);
