// Home, new project, project files and the project sheet, against the real zarn.
import { mkdtempSync, rmSync, statSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { afterAll, describe } from 'vitest';
import { capturer, expect, ouvrir, test, type Serveur } from './harnais';

const dossier = mkdtempSync(join(tmpdir(), 'zarn-e2e-fichiers-'));
afterAll(() => rmSync(dossier, { recursive: true, force: true }));

interface MangaLu {
  id: number;
  titre: string;
  profil: { genre: string | null; tons: string[]; monde: string | null; theme: string | null; heros: string | null } | null;
}

async function mangas(page: Page, s: Serveur): Promise<MangaLu[]> {
  const r = await page.request.get(s.base + '/api/mangas');
  expect(r.status()).toBe(200);
  return (await r.json()) as MangaLu[];
}

const PROFIL = { genre: 'seinen', tons: ['sombre', 'mysterieux'], monde: 'fantasy', theme: 'amitie', heros: 'groupe' };

async function creer_projet(page: Page, s: Serveur, titre: string, profil: object = PROFIL): Promise<MangaLu> {
  const r = await page.request.post(s.base + '/api/mangas/nouveau', { data: { titre, profil } });
  expect(r.status()).toBe(200);
  return (await r.json()) as MangaLu;
}

const TITRE = 'Les Ombres de Kiri';
const pressee = (page: Page, cle: string) => page.getAttribute(`[data-cle="${cle}"]`, 'aria-pressed');
const suivant = (page: Page) => page.getByRole('button', { name: 'Suivant', exact: true }).click();

describe('home and new project', () => {
  test('goes from an empty home through the questions to the created project, a reload keeping the answers', async ({ page, zarn }) => {
    await ouvrir(page, zarn, '#/');
    await page.getByText('Ton co-scénariste pour écrire ton manga.').waitFor();
    await capturer(page, 'accueil', 'accueil-vide');
    await page.getByRole('button', { name: 'Créer une histoire' }).click();
    await page.getByText('Question 1 sur 5').waitFor();
    expect(page.url()).toMatch(/#\/nouvelle$/);

    await page.click('[data-cle="seinen"]');
    await capturer(page, 'accueil', 'nouvelle-question');
    await suivant(page);
    await page.getByText('Aucun ton choisi').waitFor();
    for (const ton of ['sombre', 'leger', 'epique']) await page.click(`[data-cle="${ton}"]`);
    // A third tone is not taken; touching a chosen one removes it.
    expect(await page.textContent('.compte-tons')).toBe('2 tons choisis');
    expect([await pressee(page, 'sombre'), await pressee(page, 'leger'), await pressee(page, 'epique')]).toEqual(['true', 'true', 'false']);
    await page.click('[data-cle="leger"]');
    expect(await page.textContent('.compte-tons')).toBe('1 ton choisi');
    await page.click('[data-cle="mysterieux"]');
    await suivant(page);
    await page.click('[data-cle="fantasy"]');

    // Closing the page in the middle loses nothing.
    await page.reload();
    await page.getByText('Question 3 sur 5').waitFor();
    expect(await pressee(page, 'fantasy')).toBe('true');
    await page.getByRole('button', { name: '← Question précédente' }).click();
    expect([await pressee(page, 'sombre'), await pressee(page, 'mysterieux')]).toEqual(['true', 'true']);
    await suivant(page);
    await suivant(page);
    await page.click('[data-cle="amitie"]');
    await suivant(page);
    await page.click('[data-cle="groupe"]');
    await suivant(page);
    await page.getByText('Un titre ?').waitFor();
    await page.fill('#parcours-titre', TITRE);
    await capturer(page, 'accueil', 'nouvelle-titre');
    await suivant(page);
    expect(await page.textContent('.couverture-titre')).toBe(TITRE);
    await capturer(page, 'accueil', 'nouvelle-couverture');
    await page.getByRole('button', { name: "C'est parti" }).click();

    await page.getByText('Ton manga est créé. À toi de jouer.').waitFor();
    const liste = await mangas(page, zarn);
    expect(liste).toHaveLength(1);
    expect(liste[0]).toMatchObject({ titre: TITRE, profil: PROFIL });
    // The new project lands on its dashboard.
    expect(new URL(page.url()).hash).toBe(`#/m/${liste[0].id}`);
    await page.getByRole('heading', { name: 'Prochaine étape' }).waitFor();
    expect(await page.evaluate(() => localStorage.getItem('zarn-nouvelle-brouillon'))).toBeNull();
    expect(await page.evaluate(() => localStorage.getItem('zarn-dernier-manga'))).toBe(String(liste[0].id));
    await capturer(page, 'accueil', 'profil-cree');
  });

  test('moves back and forward between screens', async ({ page, zarn }) => {
    const m = await creer_projet(page, zarn, TITRE);
    await ouvrir(page, zarn, '#/', { 'zarn-dernier-manga': String(m.id) });
    await page.getByText('Ouvert en dernier').waitFor();
    await capturer(page, 'accueil', 'accueil-projets');
    // A project opens on its dashboard.
    await page.locator('.carte-projet-lien', { hasText: TITRE }).click();
    await page.getByRole('heading', { name: 'Prochaine étape' }).waitFor();
    const projet = page.url();
    expect(new URL(projet).hash).toBe(`#/m/${m.id}`);
    await page.goBack();
    await page.getByText('Ouvert en dernier').waitFor();
    await page.goForward();
    await page.getByRole('heading', { name: 'Prochaine étape' }).waitFor();
    expect(page.url()).toBe(projet);
    await page.getByRole('button', { name: '← Retour' }).click();
    await page.getByText('Tes mangas').waitFor();
    await page.goBack();
    await page.getByRole('heading', { name: 'Prochaine étape' }).waitFor();
    // An address whose element does not exist shows the not-found screen.
    await page.evaluate((id) => (location.hash = `#/m/${id}/histoire/987654`), m.id);
    await page.getByText("Cette page n'existe plus : elle a peut-être été retirée.").waitFor();
    await capturer(page, 'accueil', 'introuvable');
  });
});

describe('project files', () => {
  test('exports a .zarn and opens it again as a copy', async ({ page, zarn }) => {
    await creer_projet(page, zarn, TITRE);
    await ouvrir(page, zarn, '#/');
    await page.getByRole('button', { name: `Options du projet ${TITRE}` }).click();
    await capturer(page, 'accueil', 'menu-projet');
    const [telechargement] = await Promise.all([
      page.waitForEvent('download'),
      page.getByRole('button', { name: 'Exporter en .zarn' }).click(),
    ]);
    expect(telechargement.suggestedFilename()).toBe(`${TITRE}.zarn`);
    const chemin = join(dossier, 'export.zarn');
    await telechargement.saveAs(chemin);
    expect(statSync(chemin).size).toBeGreaterThan(0);

    await page.setInputFiles('.accueil input[type="file"]', chemin);
    await page.getByText(`« ${TITRE} (copie) » est ouvert : c'est un nouveau projet, rien n'a été écrasé.`).waitFor();
    await page.locator('.carte-projet-titre', { hasText: `${TITRE} (copie)` }).waitFor();
    expect((await mangas(page, zarn)).map((m) => m.titre)).toEqual([TITRE, `${TITRE} (copie)`]);
  });

  test('shows the damaged-file text for a file that is not a project', async ({ page, zarn }) => {
    await ouvrir(page, zarn, '#/');
    await page.setInputFiles('.accueil input[type="file"]', {
      name: 'faux.zarn',
      mimeType: 'application/octet-stream',
      buffer: Buffer.from('pas un projet'),
    });
    await page.getByText("Ce fichier .zarn est abîmé ou n'en est pas un. Rien n'a été changé.").waitFor();
    expect(await mangas(page, zarn)).toHaveLength(0);
  });

  test('opens a file named by the address only after the author confirms', async ({ page, zarn }) => {
    const m = await creer_projet(page, zarn, TITRE);
    const fichier = await page.request.get(`${zarn.base}/api/mangas/${m.id}/fichier-zarn`);
    expect(fichier.status()).toBe(200);
    const chemin = join(dossier, 'adresse.zarn');
    writeFileSync(chemin, await fichier.body());
    const fragment = '#/ouvrir-zarn?f=' + encodeURIComponent(chemin);

    await ouvrir(page, zarn, fragment);
    await page.getByRole('dialog').getByText(chemin).waitFor();
    await capturer(page, 'accueil', 'dialogue-zarn');
    expect(await mangas(page, zarn)).toHaveLength(1);
    await page.getByRole('button', { name: 'Annuler' }).click();
    expect(await page.getByRole('dialog').count()).toBe(0);
    expect(page.url()).not.toContain('ouvrir-zarn');
    expect(await mangas(page, zarn)).toHaveLength(1);

    await ouvrir(page, zarn, fragment);
    await page.getByRole('dialog').getByRole('button', { name: 'Ouvrir' }).click();
    await page.getByText(`« ${TITRE} (copie) » est ouvert`).waitFor();
    expect(await mangas(page, zarn)).toHaveLength(2);
  });
});

describe('project sheet', () => {
  test('saves the title and the main ideas, and shows the sentence of a refused answer', async ({ page, zarn }) => {
    const m = await creer_projet(page, zarn, TITRE);
    await ouvrir(page, zarn, `#/m/${m.id}/profil`);
    await page.locator('#profil-titre').waitFor();
    expect(await page.inputValue('#profil-titre')).toBe(TITRE);
    await page.fill('#profil-titre', '  Kiri  ');
    await page.getByRole('button', { name: 'Enregistrer le titre' }).click();
    await page.getByText('Titre enregistré.').waitFor();
    await page.reload();
    await page.locator('#profil-titre').waitFor();
    expect(await page.inputValue('#profil-titre')).toBe('Kiri');
    expect(await page.textContent('dd[data-question="genre"]')).toBe('Seinen');
    await capturer(page, 'accueil', 'profil');

    await page.getByRole('button', { name: 'Modifier les idées principales' }).click();
    await page.click('[data-cle="josei"]');
    for (let i = 0; i < 5; i++) await suivant(page);
    await page.getByRole('button', { name: 'Enregistrer', exact: true }).click();
    await page.getByText('Idées principales enregistrées.').waitFor();
    expect(await page.textContent('dd[data-question="genre"]')).toBe('Josei');
    expect((await mangas(page, zarn))[0].profil).toMatchObject({ genre: 'josei', tons: ['sombre', 'mysterieux'], heros: 'groupe' });

    // The server's own refusal, for an answer its tables do not know, reaches the screen as it is.
    const { version } = (await (await page.request.get(`${zarn.base}/api/mangas/${m.id}/profil`)).json()) as { version: string };
    const direct = await page.request.post(`${zarn.base}/api/mangas/${m.id}/profil`, {
      data: { titre: '', profil: { genre: 'inconnu' }, version },
    });
    expect(direct.status()).toBe(422);
    const refus = (await direct.json()) as { code: string; message: string };
    expect(refus.code).toBe('refuse');
    await page.route('**/api/mangas/*/profil', async (route) => {
      if (route.request().method() !== 'POST') return route.continue();
      const corps = JSON.parse(route.request().postData() ?? '{}');
      corps.profil.genre = 'inconnu';
      await route.continue({ postData: JSON.stringify(corps) });
    });
    await page.fill('#profil-titre', 'Kiri 2');
    await page.getByRole('button', { name: 'Enregistrer le titre' }).click();
    await page.getByRole('alert').filter({ hasText: refus.message }).waitFor();
    await page.unroute('**/api/mangas/*/profil');
    // What the author typed stays; nothing was saved.
    expect(await page.inputValue('#profil-titre')).toBe('Kiri 2');
    expect((await mangas(page, zarn))[0].titre).toBe('Kiri');
  });
});

describe('drafts and saves on the project sheet', () => {
  const sheet = async (page: Page) => {
    await page.locator('#profil-titre').waitFor();
  };
  const au_titre = async (page: Page) => {
    for (let i = 0; i < 5; i++) await suivant(page);
    await page.locator('#parcours-titre').waitFor();
  };

  test('a title draft never undoes a later rename, and "Annuler" leaves the path without keeping anything', async ({ page, zarn }) => {
    const m = await creer_projet(page, zarn, 'Kiri');
    await ouvrir(page, zarn, `#/m/${m.id}/profil`);
    await sheet(page);

    // The path's title field is typed in, then saved with the main ideas.
    await page.getByRole('button', { name: 'Modifier les idées principales' }).click();
    await page.click('[data-cle="josei"]');
    await au_titre(page);
    await page.locator('#parcours-titre').press('End');
    await page.locator('#parcours-titre').pressSequentially(' bis');
    await page.getByRole('button', { name: 'Enregistrer', exact: true }).click();
    await page.getByText('Idées principales enregistrées.').waitFor();

    // A rename from the sheet, then the path again, changing only the hero.
    await page.fill('#profil-titre', 'Kiri 2');
    await page.getByRole('button', { name: 'Enregistrer le titre' }).click();
    await page.getByText('Titre enregistré.').waitFor();
    await page.getByRole('button', { name: 'Modifier les idées principales' }).click();
    for (let i = 0; i < 4; i++) await suivant(page);
    await page.click('[data-cle="anti"]');
    await suivant(page);
    // No draft of the path's title is left for the drafts script to put back over the new title.
    expect(await page.evaluate(() => Object.keys(localStorage).filter((k) => k.includes('parcours-titre')))).toEqual([]);
    expect(await page.inputValue('#parcours-titre')).toBe('Kiri 2');
    await page.getByRole('button', { name: 'Enregistrer', exact: true }).click();
    await page.getByText('Idées principales enregistrées.').waitFor();
    expect((await mangas(page, zarn))[0]).toMatchObject({ titre: 'Kiri 2', profil: { genre: 'josei', heros: 'anti' } });

    // Leaving the path with "Annuler" keeps neither the answers nor the typed title.
    await page.getByRole('button', { name: 'Modifier les idées principales' }).click();
    await page.click('[data-cle="kodomo"]');
    await au_titre(page);
    await page.locator('#parcours-titre').press('End');
    await page.locator('#parcours-titre').pressSequentially(' perdu');
    await capturer(page, 'accueil', 'modifier-titre');
    await page.getByRole('button', { name: 'Annuler' }).click();
    await sheet(page);
    expect(await page.textContent('dd[data-question="genre"]')).toBe('Josei');
    expect(await page.evaluate(() => Object.keys(localStorage).filter((k) => k.startsWith('zarn-brouillon:')))).toEqual([]);
    expect((await mangas(page, zarn))[0].titre).toBe('Kiri 2');
  });

  test('a blank or unchanged title is never announced as saved', async ({ page, zarn }) => {
    const m = await creer_projet(page, zarn, 'Kiri');
    await ouvrir(page, zarn, `#/m/${m.id}/profil`);
    await sheet(page);
    // The project's own writes only: the calls started after the first screen may land now.
    const envois: string[] = [];
    page.on('request', (q) => q.method() === 'POST' && q.url().includes('/api/mangas') && envois.push(q.url()));

    await page.fill('#profil-titre', '   ');
    await page.getByRole('button', { name: 'Enregistrer le titre' }).click();
    await page.getByRole('alert').filter({ hasText: 'Le titre ne peut pas être vide : écris-en un.' }).waitFor();
    await page.fill('#profil-titre', ' Kiri ');
    await page.getByRole('button', { name: 'Enregistrer le titre' }).click();
    await page.getByText("Rien n'a changé : il n'y avait rien à enregistrer.").waitFor();
    expect(await page.getByText('Titre enregistré.').count()).toBe(0);
    expect(envois).toEqual([]);
    expect((await mangas(page, zarn))[0].titre).toBe('Kiri');
  });

  test('a long title without spaces wraps instead of widening the page', async ({ page, zarn }) => {
    const long = 'Ж'.repeat(42) + 'Kiri'.repeat(10) + 'ZZ';
    expect(long).toHaveLength(84);
    const m = await creer_projet(page, zarn, long);
    await ouvrir(page, zarn, `#/m/${m.id}/profil`, { 'zarn-barre-ouverte': '1', 'zarn-dernier-manga': String(m.id) });
    await sheet(page);
    // capturer fails when the page scrolls sideways.
    await capturer(page, 'accueil', 'titre-long-profil');
    await ouvrir(page, zarn, '#/');
    await page.locator('.carte-projet-titre').waitFor();
    await page.getByRole('button', { name: `Options du projet ${long}` }).click();
    await capturer(page, 'accueil', 'titre-long-accueil');
  });

  test('the draft mark sits beside its field instead of stretching across the page', async ({ page, zarn }) => {
    const m = await creer_projet(page, zarn, 'Kiri');
    await ouvrir(page, zarn, `#/m/${m.id}/profil`);
    await sheet(page);
    await page.locator('#profil-titre').press('End');
    await page.locator('#profil-titre').pressSequentially(' non enregistré');
    await page.reload();
    const signe = page.locator('.brouillon-signe');
    await signe.waitFor();
    expect(await page.inputValue('#profil-titre')).toBe('Kiri non enregistré');
    const [largeur_signe, largeur_champ] = await Promise.all([
      signe.evaluate((e) => e.getBoundingClientRect().width),
      page.locator('#profil-titre').evaluate((e) => e.getBoundingClientRect().width),
    ]);
    expect(largeur_signe).toBeLessThan(largeur_champ / 2);
    await capturer(page, 'accueil', 'brouillon-garde');
  });
});

describe('English', () => {
  test('shows these screens in English', async ({ page, zarn }) => {
    const m = await creer_projet(page, zarn, TITRE);
    await ouvrir(page, zarn, '#/', { 'zarn-langue': 'en' });
    await page.getByText('Your manga', { exact: true }).waitFor();
    expect(await page.textContent('#ecran')).toContain('Open a .zarn file');
    await page.getByRole('button', { name: 'New story' }).click();
    await page.getByText('Who is it for?').waitFor();
    expect(await page.textContent('[data-cle="seinen"]')).toContain('For adults, darker, more nuanced');
    await page.getByRole('button', { name: 'Next', exact: true }).click();
    await page.getByText('No tone chosen').waitFor();
    await page.evaluate((id) => (location.hash = `#/m/${id}/profil`), m.id);
    await page.getByRole('heading', { name: 'Project sheet' }).waitFor();
    expect(await page.textContent('#ecran')).toContain('Main ideas');
    // The project sheet leads back to the project's dashboard.
    expect(await page.getAttribute('.bandeau-retour', 'title')).toBe('Go up to Dashboard');
  });
});
