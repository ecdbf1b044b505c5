// Time of each computed map style on a 4096×4096 picture (the largest the page computes), in
// Node on the same functions the Worker runs: node outils/styles_temps.mjs [côté].
import { build } from 'esbuild';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

const cote = Number(process.argv[2] ?? 4096);
const dossier = mkdtempSync(join(tmpdir(), 'zarn-styles-'));
try {
  const sortie = join(dossier, 'styles.mjs');
  await build({ entryPoints: [new URL('../../rendu/styles.ts', import.meta.url).pathname], bundle: true, format: 'esm', outfile: sortie });
  const { appliquer_style, STYLES_CALCULES } = await import(pathToFileURL(sortie).href);
  // A picture with shapes and edges, the same for every style.
  const modele = new Uint8ClampedArray(cote * cote * 4);
  for (let y = 0; y < cote; y++)
    for (let x = 0; x < cote; x++) {
      const i = (y * cote + x) * 4;
      const terre = (x - cote / 2) ** 2 / 4 + (y - cote / 2) ** 2 < (cote / 3) ** 2;
      modele.set(terre ? [200, 180, 120, 255] : [90, 140, 210, 255], i);
    }
  const zones = Array.from({ length: 300 }, (_, k) => {
    const cx = ((k * 97) % 100) * (cote / 100);
    const cy = ((k * 61) % 100) * (cote / 100);
    return {
      biome: ['foret', 'mer', 'montagne', 'desert'][k % 4],
      points: [
        [cx, cy],
        [cx + cote / 20, cy],
        [cx + cote / 20, cy + cote / 20],
        [cx, cy + cote / 20],
      ],
    };
  });
  for (const style of STYLES_CALCULES) {
    const pixels = { data: new Uint8ClampedArray(modele), width: cote, height: cote };
    const debut = performance.now();
    appliquer_style(style, pixels, { zones, terrains: [] });
    console.log(`${style.padEnd(11)} ${cote}×${cote} : ${((performance.now() - debut) / 1000).toFixed(2)} s`);
  }
} finally {
  rmSync(dossier, { recursive: true, force: true });
}
