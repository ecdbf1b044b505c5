// The dashboard against the real zarn: a new project's dashboard, then a chapter, an idea in an
// open session and the session filed, each changing the counters and the next step; the advice
// of the day from the keyboard; both themes at both sizes.
import type { Page } from 'playwright-core';
import { describe } from 'vitest';
import { capturer, expect, ouvrir, test, type Serveur } from './harnais';

async function api<T>(page: Page, s: Serveur, chemin: string, data?: unknown): Promise<T> {
  const r =
    data === undefined ? await page.request.get(s.base + '/api' + chemin) : await page.request.post(s.base + '/api' + chemin, { data });
  expect(r.status(), `${chemin} : ${await r.text()}`).toBe(200);
  return (await r.json()) as T;
}

async function creer_projet(page: Page, s: Serveur, titre: string): Promise<string> {
  const profil = { genre: null, tons: [], monde: null, theme: null, heros: null };
  return String((await api<{ id: number }>(page, s, '/mangas/nouveau', { titre, profil })).id);
}

// Each counter tile's number, by its key.
async function chiffres(page: Page): Promise<Record<string, string>> {
  return page.$$eval('.bord-chiffres li', (tuiles) =>
    Object.fromEntries(tuiles.map((t) => [t.getAttribute('data-chiffre') ?? '', t.querySelector('.bord-nombre')?.textContent ?? ''])),
  );
}

const prochaine = (page: Page) => page.locator('.bord-prochaine');

describe('dashboard', () => {
  test('follows the project from new to its first filed session', async ({ page, zarn }) => {
    const m = await creer_projet(page, zarn, 'Le Sabre de Kiri');
    await ouvrir(page, zarn, `#/m/${m}`);
    await page.getByRole('heading', { name: 'Le Sabre de Kiri' }).waitFor();
    await prochaine(page).getByText('Lance ta première séance').waitFor();
    expect(await prochaine(page).textContent()).toContain('Dis tes idées en vrac. Le rangement vient après.');
    expect(await chiffres(page)).toEqual({ idees: '0', fiches: '0', seances: '0', chapitres: '0', a_ranger: '0', a_verifier: '0' });
    expect(await page.locator('.bord-chapitre').count()).toBe(5);
    expect(await page.locator('.bord-chapitre h3').first().textContent()).toContain('Le héros');
    await page.getByText('Pas encore de séance terminée.').waitFor();
    // Only the first step is open, so it is the one open question.
    const questions = page.getByRole('region', { name: 'Questions ouvertes' });
    expect(await questions.locator('li').allTextContents()).toEqual(["Sa faiblesseQu'est-ce qui ne va pas chez ton héros au début ?"]);
    // The project bar opens on the dashboard.
    const barre = page.getByRole('navigation', { name: 'Sections du projet' });
    expect(await barre.locator('a[aria-current="page"]').getAttribute('href')).toBe(`#/m/${m}`);
    await capturer(page, 'bord', 'nouveau');

    // The advice of the day, from the keyboard. Without a model (and until its route lands) the
    // request fails, and the failure is said.
    const demander = page.getByRole('button', { name: 'Demander le conseil du jour' });
    await demander.focus();
    await page.keyboard.press('Enter');
    const refus = page.locator('.bord-conseil [role="alert"]');
    await refus.waitFor();
    expect((await refus.textContent())?.trim()).not.toBe('');
    await capturer(page, 'bord', 'conseil-refuse');

    // A chapter, then an idea in an open session.
    const carte = await api<{ chronologie: Array<{ id: number }> }>(page, zarn, `/mangas/${m}/arcs`, { titre: 'Arc du port' });
    await api(page, zarn, `/mangas/${m}/chapitres`, { arc_id: carte.chronologie[0].id, titre: 'Le départ' });
    const carnet = await api<{ seance: { id: number } }>(page, zarn, `/mangas/${m}/seance`, {});
    const seance = carnet.seance.id;
    const idee = await api<{ id: number }>(page, zarn, `/mangas/${m}/seance/${seance}/idees`, { texte: 'Un sabre qui parle la nuit.' });
    await page.reload();
    await prochaine(page).getByText('Fais le récap de ta séance').waitFor();
    expect(await prochaine(page).textContent()).toContain("1 idée attend d'être rangée.");
    await page.getByText('Ta séance est restée ouverte : 1 idée attend ton récap.').waitFor();
    expect(await chiffres(page)).toEqual({ idees: '1', fiches: '0', seances: '0', chapitres: '1', a_ranger: '1', a_verifier: '0' });
    await capturer(page, 'bord', 'seance-ouverte');

    // Filed to the reserve, the session closes: the path's first step comes next.
    expect(
      await api(page, zarn, `/mangas/${m}/seance/${seance}/rangement`, [{ idee_id: idee.id, rangement: { vers: 'reserve' } }]),
    ).toEqual({ rangees: 1, sauvegarde_impossible: null });
    await page.reload();
    await prochaine(page).getByText('Mode Histoire : sa faiblesse').waitFor();
    expect(await prochaine(page).textContent()).toContain("Qu'est-ce qui ne va pas chez ton héros au début ?");
    expect(await page.getByText('Ta séance est restée ouverte', { exact: false }).count()).toBe(0);
    expect(await chiffres(page)).toEqual({ idees: '1', fiches: '0', seances: '1', chapitres: '1', a_ranger: '0', a_verifier: '0' });
    await page.getByText('1 idée notée', { exact: false }).waitFor();
    await page.getByText('1 idée attend sa place.').waitFor();
    expect(await page.getByText('Un sabre qui parle la nuit.').count()).toBeGreaterThanOrEqual(2);
    for (const theme of ['sombre', 'clair']) {
      await ouvrir(page, zarn, `#/m/${m}`, { 'zarn-theme': theme });
      await prochaine(page).getByText('Mode Histoire : sa faiblesse').waitFor();
      await capturer(page, 'bord', `apres-seance-${theme}`);
    }

    // The step's target opens the guided path on that step, from the keyboard.
    const aller = prochaine(page).getByRole('link', { name: 'Répondre à cette étape' });
    await aller.focus();
    await page.keyboard.press('Enter');
    await expect.poll(() => new URL(page.url()).hash).toBe(`#/m/${m}/histoire/parcours/1`);
  });

  test('reads in the author language and shows a gone project as such', async ({ page, zarn }) => {
    const m = await creer_projet(page, zarn, 'Kiri');
    await ouvrir(page, zarn, `#/m/${m}`, { 'zarn-langue': 'de' });
    await prochaine(page).getByText('Starte deine erste Sitzung').waitFor();
    await page.getByText('Noch kein Abschnitt von 5 fertig.').waitFor();
    await capturer(page, 'bord', 'deutsch');
    await ouvrir(page, zarn, '#/m/987654', { 'zarn-langue': null });
    await page.getByText("Cette page n'existe plus : elle a peut-être été retirée.").waitFor();
  });

  test('leads to a scene in two steps, from its writing block or the project bar', async ({ page, zarn }) => {
    const m = await creer_projet(page, zarn, 'Le Sabre de Kiri');
    const scene = (await api<{ id: number }>(page, zarn, `/mangas/${m}/scenes`, { titre: 'Le dojo interdit' })).id;
    await ouvrir(page, zarn, `#/m/${m}`);
    await page.getByRole('heading', { name: 'Le Sabre de Kiri' }).waitFor();
    const ecrire = page.getByRole('region', { name: 'Écrire' });
    await capturer(page, 'bord', 'ecrire');
    // One: the writing block to the scenes.
    await ecrire.getByRole('link', { name: 'Écrire une scène' }).click();
    await page.getByRole('heading', { name: 'Scènes', level: 1 }).waitFor();
    const barre = page.getByRole('navigation', { name: 'Sections du projet' });
    expect(await barre.locator('a[aria-current="page"]').getAttribute('href')).toBe(`#/m/${m}/histoire/scenes`);
    // Two: the scene itself.
    await page.locator('.sc-carte', { hasText: 'Le dojo interdit' }).getByRole('button', { name: 'Écrire' }).click();
    await page.waitForURL(new RegExp(`#/m/${m}/histoire/scene/${scene}$`));
    // The scene lies in the scenes, which "← Retour" leads back to.
    expect(await barre.locator('a[aria-current="location"]').getAttribute('href')).toBe(`#/m/${m}/histoire/scenes`);
    await page.locator('header.bandeau .bandeau-retour').click();
    await page.waitForURL(new RegExp(`#/m/${m}/histoire/scenes$`));

    // The project bar has the same way, from any screen of the project.
    await ouvrir(page, zarn, `#/m/${m}/personnages`);
    await barre.getByRole('link', { name: 'Scènes' }).click();
    await page.getByRole('heading', { name: 'Scènes', level: 1 }).waitFor();
    await capturer(page, 'bord', 'scenes-barre');
  });
});
