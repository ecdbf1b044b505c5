// Build steps Vite does not do on its own: role-named style sheets, the plain scripts beside the
// bundle, the fonts under polices/, the icon bank under symboles/, and an integrity digest on every
// link and script of the page. The sounds (public/sons/) are copied as they are by Vite.
import { createHash } from 'node:crypto';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { build as esbuild, transform } from 'esbuild';
import type { Plugin } from 'vite';
import { dossier_collection, generer_symboles, traductions_par_defaut } from './symboles.mjs';

// Page order of the sheets. A role whose file does not exist yet is left out.
export const FEUILLES = [
  'polices',
  'jetons',
  'zarn',
  'animations',
  'effets-ui',
  'composants',
  'personnages',
  'aide',
  'cartes',
  'longues',
  'nouvelle',
  'monde',
  'memoire',
  'reglages',
  'dictee',
  'univers',
  'pouvoir',
  'pouvoir-libre',
  'pouvoirs',
  'chasse',
  'importer',
  'campagne',
  'atelier',
  'reseau',
  'compte-auto',
  'accueil',
  'musique',
  'mobile',
  'finitions',
];

// Classic scripts, in page order; they run before the application module.
export const SCRIPTS = ['brouillons', 'dictee', 'musique'];

const POLICES: Array<[string, string, number]> = [
  ['@fontsource/dela-gothic-one', 'dela-gothic-one', 400],
  ['@fontsource/zen-kaku-gothic-new', 'zen-kaku-gothic-new', 500],
  ['@fontsource/zen-kaku-gothic-new', 'zen-kaku-gothic-new', 700],
  ['@fontsource/zen-kaku-gothic-new', 'zen-kaku-gothic-new', 900],
];

export function empreinte16(octets: string | Uint8Array): string {
  return createHash('sha256').update(octets).digest('hex').slice(0, 16);
}

export function integrite(octets: string | Uint8Array): string {
  return 'sha384-' + createHash('sha384').update(octets).digest('base64');
}

export function pluginZarn(racine: string): Plugin {
  const feuilles: string[] = [];
  const scripts: string[] = [];
  return {
    name: 'zarn',
    apply: 'build',
    async buildStart() {
      feuilles.length = 0;
      scripts.length = 0;
      for (const role of FEUILLES) {
        const chemin = join(racine, 'styles', role + '.css');
        if (!existsSync(chemin)) continue;
        this.addWatchFile(chemin);
        const { code } = await transform(readFileSync(chemin, 'utf8'), { loader: 'css', minify: true });
        const nom = `${role}-${empreinte16(code)}.css`;
        this.emitFile({ type: 'asset', fileName: nom, source: code });
        feuilles.push(nom);
      }
      for (const nom of SCRIPTS) {
        const chemin = join(racine, 'scripts', nom + '.ts');
        if (!existsSync(chemin)) continue;
        // The module exports an installer; the classic script calls it on the page's window.
        const r = await esbuild({
          stdin: {
            contents: `import { installer } from './${nom}.ts'; installer(window);`,
            resolveDir: join(racine, 'scripts'),
            loader: 'ts',
          },
          bundle: true,
          format: 'iife',
          minify: true,
          write: false,
          target: 'es2020',
        });
        const code = r.outputFiles[0].text;
        const fichier = `${nom}-${empreinte16(code)}.js`;
        this.emitFile({ type: 'asset', fileName: fichier, source: code });
        scripts.push(fichier);
      }
      for (const [paquet, id, poids] of POLICES) {
        for (const sous of ['latin', 'latin-ext']) {
          const source = readFileSync(join(racine, 'node_modules', paquet, 'files', `${id}-${sous}-${poids}-normal.woff2`));
          this.emitFile({ type: 'asset', fileName: `polices/${id}-${poids}-${sous}.woff2`, source });
        }
      }
      this.addWatchFile(join(racine, 'outils', 'symboles-fr.txt'));
      const { fichiers } = generer_symboles(dossier_collection(racine), traductions_par_defaut(racine));
      for (const [nom, texte] of fichiers) this.emitFile({ type: 'asset', fileName: `symboles/${nom}`, source: texte });
    },
    transformIndexHtml: {
      order: 'post',
      handler(html) {
        const liens = feuilles.map((f) => `<link rel="stylesheet" href="/${f}">`).join('\n    ');
        const classiques = scripts.map((s) => `<script src="/${s}"></script>`).join('\n    ');
        return html.replace('<!-- zarn:feuilles -->', liens).replace('<!-- zarn:scripts -->', classiques);
      },
    },
    generateBundle: {
      order: 'post',
      handler(_options, bundle) {
        const page = bundle['index.html'];
        if (!page || page.type !== 'asset') return;
        const octets = (nom: string): string | Uint8Array | undefined => {
          const e = bundle[nom];
          if (!e) return undefined;
          return e.type === 'chunk' ? e.code : e.source;
        };
        let html = String(page.source);
        html = html.replace(/<(link|script)\b([^>]*?)\s(href|src)="\/([^"]+)"([^>]*)>/g, (tout, balise, avant, attr, chemin, apres) => {
          if (/\bintegrity=/.test(tout)) return tout;
          const o = octets(chemin);
          if (o === undefined) throw new Error(`page : fichier inconnu ${chemin}`);
          return `<${balise}${avant} ${attr}="/${chemin}" integrity="${integrite(o)}"${apres}>`;
        });
        page.source = html;
      },
    },
  };
}
