/// <reference types="vitest/config" />
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { defineConfig } from 'vite';
import solid from 'vite-plugin-solid';
import { pluginZarn } from './outils/plugin-zarn';
import { pluginLangues } from './outils/langues';
import { mandataire_zarn } from './outils/mandataire';
import { version_zarn } from './outils/version';
import { pluginVocabulaire } from './outils/vocabulaire';

const racine = fileURLToPath(new URL('.', import.meta.url));

export default defineConfig({
  define: { __ZARN_VERSION__: JSON.stringify(version_zarn(join(racine, '..'))) },
  plugins: [solid(), pluginZarn(racine), pluginVocabulaire(racine), pluginLangues(racine)],
  build: {
    assetsDir: '',
    assetsInlineLimit: 0,
    target: 'es2022',
    modulePreload: { polyfill: false },
    // Sizes after gzip are left out of the report: measuring them compresses every chunk again.
    reportCompressedSize: false,
    rollupOptions: {
      // The page's first script (asks for the projects list) is an entry of its own: the page runs
      // it before the application's module, which imports it.
      input: { index: join(racine, 'index.html'), premiere: join(racine, 'src', 'premiere.ts') },
      output: {
        // Hashed names may be cached for good; the server relies on the "-<16 hex>." form.
        hashCharacters: 'hex',
        entryFileNames: (c) => (c.name === 'premiere' ? 'premiere-[hash:16].js' : 'zarn-ui-[hash:16].js'),
        // A language's texts beyond the first screen's: "<langue>-suite-…".
        chunkFileNames: (c) => {
          const suite = /^\0virtual:zarn-langue\/([a-z]+)\/suite$/.exec(c.facadeModuleId ?? '');
          return suite ? `${suite[1]}-suite-[hash:16].js` : '[name]-[hash:16].js';
        },
        assetFileNames: '[name]-[hash:16][extname]',
      },
    },
  },
  // ../rendu is part of the interface's sources; `npm run dev` passes /api to the zarn at ZARN_ADRESSE.
  server: { fs: { allow: ['..'] }, proxy: mandataire_zarn(process.env.ZARN_ADRESSE) },
  // The computed map styles run in a Worker whose code lives in ../rendu; hashed like every chunk.
  worker: {
    format: 'es',
    rollupOptions: { output: { hashCharacters: 'hex', entryFileNames: '[name]-[hash:16].js', chunkFileNames: '[name]-[hash:16].js' } },
  },
  test: {
    environment: 'jsdom',
    setupFiles: ['src/preparation_tests.ts'],
    include: ['src/**/*.test.ts', 'scripts/**/*.test.ts', 'outils/**/*.test.ts'],
    // Screens load their modules on demand: on a busy machine that takes seconds.
    testTimeout: 30_000,
  },
});
