// Keystroke latency in the focused field, for the benchmarks: for each key, the time from the key
// event to the end of its input handlers, and to the next frame after them.
import type { Page } from 'playwright-core';
import { expect } from '../e2e/harnais';

export interface Frappe {
  traitement: number;
  seuls: number; // the input handlers alone, from the first to the last listener
  image: number;
}

export const quantile = (t: number[], q: number) => [...t].sort((a, b) => a - b)[Math.min(t.length - 1, Math.floor(q * t.length))];
export const ms = (x: number) => `${x.toFixed(1)} ms`;
export const resume = (t: number[]) => `médiane ${ms(quantile(t, 0.5))}, p95 ${ms(quantile(t, 0.95))}, max ${ms(Math.max(...t))}`;

// Types `touches` keys of `mots` (repeated), one every `pause_ms`, into the field that has the focus.
export async function mesurer_frappe(page: Page, mots: string, touches: number, pause_ms: number): Promise<Frappe[]> {
  // Listeners added after the application's: they run once its handlers are done.
  await page.evaluate(() => {
    const w = window as unknown as { mesures: Frappe[] };
    w.mesures = [];
    let debut = 0;
    let entree = 0;
    document.addEventListener('keydown', (e) => (debut = e.timeStamp), true);
    window.addEventListener('input', () => (entree = performance.now()), true);
    window.addEventListener('input', () => {
      const fin = performance.now();
      const traitement = fin - debut;
      const d = debut;
      requestAnimationFrame(() => setTimeout(() => w.mesures.push({ traitement, seuls: fin - entree, image: performance.now() - d }), 0));
    });
  });
  for (let i = 0; i < touches; i++) {
    await page.keyboard.type(mots[i % mots.length]);
    await page.waitForTimeout(pause_ms);
  }
  await expect.poll(() => page.evaluate(() => (window as unknown as { mesures: unknown[] }).mesures.length)).toBe(touches);
  return page.evaluate(() => (window as unknown as { mesures: Frappe[] }).mesures);
}
