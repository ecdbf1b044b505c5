// Time from the last keystroke to the drawn results of the project search, over the long story
// with about two million indexed words, in Debian's Chromium. Each measure opens the search with
// Ctrl+K on the project's dashboard, types a word at a person's pace, and stops at the first frame
// whose status line counts the results of the whole word. Prints the median and every measure.
// node outils/recherche_longue.mjs <adresse de départ avec sa session> <manga> [mesures]
import { chromium } from 'playwright-core';
import { CHROMIUM, DRAPEAUX } from './chromium.mjs';

const [adresse, manga] = process.argv.slice(2, 4);
const nombre = Number(process.argv[4] ?? 5);
if (!adresse || !manga) {
  console.error('usage : node outils/recherche_longue.mjs <adresse> <manga> [mesures]');
  process.exit(2);
}
const mediane = (t) => [...t].sort((a, b) => a - b)[Math.floor(t.length / 2)];
// A rare word, common words and a common prefix, in turn.
const MOTS = ['obsidienne', 'lanterne', 'sabre brisé', 'marchand', 'sil'];
// Milliseconds between two keys, as a person types.
const FRAPPE_MS = 90;

const navigateur = await chromium.launch({ executablePath: CHROMIUM, headless: true, args: DRAPEAUX });
try {
  const page = await navigateur.newPage({ locale: 'fr-FR', viewport: { width: 1280, height: 820 } });
  await page.goto(adresse);
  await page.locator('header.bandeau').waitFor();
  await page.evaluate((m) => (location.hash = `#/m/${m}`), manga);
  await page.locator('#ecran h1').first().waitFor();

  const mesures = [];
  const details = [];
  for (let i = 0; i < nombre; i++) {
    const mot = MOTS[i % MOTS.length];
    await page.keyboard.press('Control+k');
    const champ = page.getByRole('combobox');
    await champ.waitFor();
    // The page notes the time of the last keystroke, and of the first frame after it that shows a count
    // (the search waits after each key: the count of an earlier word is never taken).
    await page.evaluate(() => {
      const w = window;
      w.__derniere_touche = 0;
      w.__resultats = 0;
      let attente = false;
      // Input, not keydown: a letter with an accent may come without a key event.
      document.addEventListener(
        'input',
        () => {
          w.__derniere_touche = performance.now();
          w.__resultats = 0;
          attente = false;
        },
        { capture: true },
      );
      const etat = document.querySelector('.bi-recherche-etat');
      const voir = () => {
        const texte = etat?.textContent ?? '';
        if (texte === 'Je cherche…') attente = true;
        else if (attente && w.__resultats === 0 && /résultat|Rien ne parle/.test(texte)) w.__resultats = performance.now();
        if (etat?.isConnected) requestAnimationFrame(voir);
      };
      requestAnimationFrame(voir);
    });
    await champ.pressSequentially(mot, { delay: FRAPPE_MS });
    await page.waitForFunction(() => window.__resultats > window.__derniere_touche, undefined, { timeout: 10_000 });
    const [t, texte] = await page.evaluate(() => [
      window.__resultats - window.__derniere_touche,
      document.querySelector('.bi-recherche-etat')?.textContent ?? '',
    ]);
    mesures.push(t);
    details.push(`${mot} : ${t.toFixed(0)} ms (${texte})`);
    await page.keyboard.press('Escape');
    await champ.waitFor({ state: 'detached' });
  }
  for (const d of details) console.log(d);
  console.log(
    `recherche (${manga}) : médiane ${mediane(mesures).toFixed(0)} ms après la dernière touche ; mesures ${mesures.map((x) => x.toFixed(0)).join(', ')} ms`,
  );
} finally {
  await navigateur.close();
}
