// Size of what the page loads at start (scripts and style sheets it names), raw and gzip.
// node outils/taille.mjs [dossier du build]
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';

const dossier = process.argv[2] ?? '../build/ui/dist';
const page = readFileSync(join(dossier, 'index.html'), 'utf8');
const noms = [...page.matchAll(/(?:href|src)="\/([^"]+\.(?:js|css))"/g)].map((m) => m[1]);
const total = { js: [0, 0], css: [0, 0] };
for (const n of noms) {
  const o = readFileSync(join(dossier, n));
  const g = gzipSync(o, { level: 9 }).length;
  const t = n.endsWith('.js') ? total.js : total.css;
  t[0] += o.length;
  t[1] += g;
  console.log(`${n.padEnd(40)} ${(o.length / 1024).toFixed(1).padStart(7)} KiB  gzip ${(g / 1024).toFixed(1).padStart(6)} KiB`);
}
const ko = (x) => (x / 1024).toFixed(1);
console.log(`JS  ${ko(total.js[0])} KiB, gzip ${ko(total.js[1])} KiB`);
console.log(`CSS ${ko(total.css[0])} KiB, gzip ${ko(total.css[1])} KiB`);
console.log(`ensemble gzip ${ko(total.js[1] + total.css[1])} KiB`);
