// Build steps Vite does not do on its own: the role-named style sheets joined in page order into
// three sheets (see TROIS_FEUILLES), the fonts under polices/, the icon bank under symboles/, an
// integrity digest on every link and script of the page (the font preloads aside), one in the
// import map for every module loaded later, and a preload of the fonts the first screen draws
// with. The sounds (public/sons/) are copied as they are by Vite.
import { createHash } from 'node:crypto';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { transform } from 'esbuild';
import type { Plugin } from 'vite';
import { dossier_collection, generer_symboles, traductions_par_defaut } from './symboles.mjs';

// The roles in page order (the cascade's), in three runs: those the first screen draws with come
// first and last; those of the other screens, and of what the shell draws after the first screen,
// between them. Each run is a sheet: the first paint waits for the first and the last; the page
// puts the middle one between them after the first screen (src/coquille/feuille_suite.ts). A role
// whose file does not exist yet is left out.
export const TROIS_FEUILLES = [
  ['polices', 'jetons', 'zarn', 'animations', 'effets-ui', 'composants'],
  [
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
    'bord',
    'parcours',
    'atelier',
    'idees',
    'reseau',
    'compte-auto',
  ],
  ['accueil', 'musique', 'mobile', 'finitions'],
];
export const FEUILLES = TROIS_FEUILLES.flat();

const POLICES: Array<[string, string, number]> = [
  ['@fontsource/dela-gothic-one', 'dela-gothic-one', 400],
  ['@fontsource/zen-kaku-gothic-new', 'zen-kaku-gothic-new', 500],
  ['@fontsource/zen-kaku-gothic-new', 'zen-kaku-gothic-new', 700],
  ['@fontsource/zen-kaku-gothic-new', 'zen-kaku-gothic-new', 900],
];

// The faces the first screen draws with (titles, text, bold), Latin half.
export const PRECHARGEES = ['dela-gothic-one-400-latin', 'zen-kaku-gothic-new-500-latin', 'zen-kaku-gothic-new-700-latin'];

export function empreinte16(octets: string | Uint8Array): string {
  return createHash('sha256').update(octets).digest('hex').slice(0, 16);
}

export function integrite(octets: string | Uint8Array): string {
  return 'sha384-' + createHash('sha384').update(octets).digest('base64');
}

export function pluginZarn(racine: string): Plugin {
  let feuilles: string[] = [];
  return {
    name: 'zarn',
    apply: 'build',
    async buildStart() {
      feuilles = [];
      const noms = ['styles', 'styles-suite', 'styles-fin'];
      for (const [i, roles] of TROIS_FEUILLES.entries()) {
        const parties: string[] = [];
        for (const role of roles) {
          const chemin = join(racine, 'styles', role + '.css');
          if (!existsSync(chemin)) continue;
          this.addWatchFile(chemin);
          // Each sheet on its own, so that a fault in one reads with its role's name.
          const { code } = await transform(readFileSync(chemin, 'utf8'), { loader: 'css', minify: true, sourcefile: role + '.css' });
          parties.push(code);
        }
        const code = parties.join('');
        feuilles.push(`${noms[i]}-${empreinte16(code)}.css`);
        this.emitFile({ type: 'asset', fileName: feuilles[i], source: code });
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
        // The fonts' Latin halves are asked for with the page rather than once the sheet is read,
        // so that the first screen is drawn in its own letters. No integrity: a preload matches
        // only a later request of the same integrity, and the sheet's font requests carry none.
        const polices = PRECHARGEES.map(
          (f) => `<link rel="preload" href="/polices/${f}.woff2" as="font" type="font/woff2" crossorigin>`,
        ).join('\n    ');
        // The other screens' sheet waits in a template: the page inserts it, in its place between
        // the two others, once the application runs.
        const [debut, suite, fin] = feuilles;
        const lien =
          `${polices}\n    <link rel="stylesheet" href="/${debut}">` +
          `\n    <template id="feuille-suite"><link rel="stylesheet" href="/${suite}"></template>` +
          `\n    <link rel="stylesheet" href="/${fin}">`;
        return html.replace('<!-- zarn:feuilles -->', lien);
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
          if (/\bintegrity=/.test(tout) || /\brel="preload"/.test(tout)) return tout;
          const o = octets(chemin);
          if (o === undefined) throw new Error(`page : fichier inconnu ${chemin}`);
          return `<${balise}${avant} ${attr}="/${chemin}" integrity="${integrite(o)}"${apres}>`;
        });
        // Modules the page imports later (screens, dictionaries) are checked through the import map.
        const modules: Record<string, string> = {};
        for (const [nom, e] of Object.entries(bundle))
          if (e.type === 'chunk' && (!e.isEntry || e.name === 'premiere')) modules['/' + nom] = integrite(e.code);
        const carte = `<script type="importmap">${JSON.stringify({ integrity: modules })}</script>`;
        if (html.indexOf('<script type="module"') < 0) throw new Error('page : module de l’application absent');
        // The first script runs on its own, as soon as it is there (async: neither the style sheet
        // nor the application's module holds it); after the import map, which must come first. Both
        // come before the page's links: asked for first, the script takes the connection the page
        // came on, and the projects list is on its way before the application is there.
        const debut = html.indexOf('<link');
        if (debut < 0) throw new Error('page : liens de la page absents');
        const premiere = Object.values(bundle).find((e) => e.type === 'chunk' && e.isEntry && e.name === 'premiere');
        if (!premiere || premiere.type !== 'chunk') throw new Error('page : premier script absent');
        const script = `<script type="module" async crossorigin src="/${premiere.fileName}" integrity="${integrite(premiere.code)}"></script>`;
        html = html.slice(0, debut) + carte + '\n    ' + script + '\n    ' + html.slice(debut);
        page.source = html;
      },
    },
  };
}
