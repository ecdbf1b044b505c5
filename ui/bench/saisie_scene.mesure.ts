// Typing at the end of a 200,000-character scene in headless Chromium, against the real zarn:
// for each key, the time from the key event to the end of its input handlers, and to the next
// frame after them. The drafts script and autosave run as they do for the author. Two texts:
// prose in paragraphs, and the worst case of one single paragraph (the browser lays the whole
// paragraph out again at each key).
// bash ../bench/saisie_scene.sh (or npx vitest run --config vitest.mesures.config.ts)
import type { Page } from 'playwright-core';
import { expect, ouvrir, test, type Serveur } from '../e2e/harnais';
import { creer_projet } from '../e2e/projet';
import { mesurer_frappe, resume } from './frappe';

const TOUCHES = Number(process.env.TOUCHES ?? 300);
// Between two keys: a fast typist, about twelve keys a second.
const PAUSE_MS = Number(process.env.PAUSE_MS ?? 80);
const TAILLE = 200_000;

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

  const mesures = await mesurer_frappe(page, 'la lame brisée revient ', TOUCHES, PAUSE_MS);
  await page.getByText('Gardé automatiquement.').waitFor();
  return mesures;
}

test('typing in a 200,000-character scene', async ({ page, zarn }) => {
  const m = await creer_projet(page, zarn, 'Mesure');
  const lignes = [`${TOUCHES} touches, une toutes les ${PAUSE_MS} ms, à la fin d'une scène de 200 000 caractères`];
  for (const [nom, texte] of Object.entries(TEXTES)) {
    const mesures = await mesurer(page, zarn, m, texte);
    const image = mesures.map((x) => x.image);
    lignes.push(
      `${nom} :`,
      `  jusqu'à la fin des gestionnaires : ${resume(mesures.map((x) => x.traitement))}`,
      `  jusqu'à l'image suivante         : ${resume(image)} ; au-delà de 16 ms : ${image.filter((x) => x > 16).length}`,
    );
  }
  console.log(lignes.join('\n'));
});
