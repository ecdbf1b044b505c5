// Typing at the end of a 200,000-character scene in headless Chromium, against the real zarn:
// for each key, the time from the key event to the end of its input handlers, and to the next
// frame after them. The drafts script and autosave run as they do for the author. Two texts:
// prose in paragraphs, and the worst case of one single paragraph (the browser lays the whole
// paragraph out again at each key).
// bash ../bench/saisie_scene.sh (or npx vitest run --config vitest.mesures.config.ts)
import type { Page } from 'playwright-core';
import { expect, ouvrir, test, type Serveur } from '../e2e/harnais';
import { creer_projet } from '../e2e/projet';

const TOUCHES = Number(process.env.TOUCHES ?? 300);
// Between two keys: a fast typist, about twelve keys a second.
const PAUSE_MS = Number(process.env.PAUSE_MS ?? 80);
const TAILLE = 200_000;
const quantile = (t: number[], q: number) => [...t].sort((a, b) => a - b)[Math.min(t.length - 1, Math.floor(q * t.length))];

const PHRASE = 'Rin pousse la porte du dojo et le vent froid entre avec elle. ';
const TEXTES: Record<string, string> = {
  paragraphes: (PHRASE.repeat(9) + '\n\n').repeat(Math.ceil(TAILLE / (PHRASE.length * 9 + 2))).slice(0, TAILLE),
  'un seul paragraphe': PHRASE.repeat(Math.ceil(TAILLE / PHRASE.length)).slice(0, TAILLE),
};

async function mesurer(page: Page, zarn: Serveur, m: string, texte: string) {
  const r = await page.request.post(`${zarn.base}/api/mangas/${m}/scenes`, { data: { titre: 'Longue' } });
  const scene = (await r.json()) as { id: number };
  const ecrit = await page.request.post(`${zarn.base}/api/mangas/${m}/scenes/${scene.id}/texte`, { data: { texte, jour: '2026-01-01' } });
  expect(ecrit.status()).toBe(200);

  await ouvrir(page, zarn, `#/m/${m}/histoire/scene/${scene.id}`);
  const champ = page.getByRole('textbox', { name: 'Le texte de la scène' });
  await expect.poll(() => champ.evaluate((e: HTMLTextAreaElement) => e.value.length)).toBe(TAILLE);
  await champ.focus();
  await champ.evaluate((e: HTMLTextAreaElement) => e.setSelectionRange(e.value.length, e.value.length));

  // Listeners added after the application's: they run once its handlers are done.
  await page.evaluate(() => {
    const w = window as unknown as { mesures: Array<{ traitement: number; image: number }> };
    w.mesures = [];
    let debut = 0;
    document.addEventListener('keydown', (e) => (debut = e.timeStamp), true);
    window.addEventListener('input', () => {
      const traitement = performance.now() - debut;
      const d = debut;
      requestAnimationFrame(() => setTimeout(() => w.mesures.push({ traitement, image: performance.now() - d }), 0));
    });
  });
  const mots = 'la lame brisée revient ';
  for (let i = 0; i < TOUCHES; i++) {
    await page.keyboard.type(mots[i % mots.length]);
    await page.waitForTimeout(PAUSE_MS);
  }
  await expect.poll(() => page.evaluate(() => (window as unknown as { mesures: unknown[] }).mesures.length)).toBe(TOUCHES);
  await page.getByText('Gardé automatiquement.').waitFor();
  return page.evaluate(() => (window as unknown as { mesures: Array<{ traitement: number; image: number }> }).mesures);
}

test('typing in a 200,000-character scene', async ({ page, zarn }) => {
  const m = await creer_projet(page, zarn, 'Mesure');
  const lignes = [`${TOUCHES} touches, une toutes les ${PAUSE_MS} ms, à la fin d'une scène de 200 000 caractères`];
  const ms = (x: number) => `${x.toFixed(1)} ms`;
  const resume = (t: number[]) => `médiane ${ms(quantile(t, 0.5))}, p95 ${ms(quantile(t, 0.95))}, max ${ms(Math.max(...t))}`;
  for (const [nom, texte] of Object.entries(TEXTES)) {
    const mesures = await mesurer(page, zarn, m, texte);
    const image = mesures.map((x) => x.image);
    lignes.push(
      `${nom} :`,
      `  jusqu'à la fin des gestionnaires : ${resume(mesures.map((x) => x.traitement))}`,
      `  jusqu'à l'image suivante         : ${resume(image)} ; au-delà de 16 ms : ${image.filter((x) => x > 16).length}`,
    );
  }
  console.log(lignes.join('\n'));
});
