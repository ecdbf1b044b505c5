// Home, new project, project files and the project sheet, against the real zarn.
import { mkdtempSync, rmSync, statSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { demarrer_zarn, ouvrir_navigateur, type Navigateur, type Serveur } from './harnais';

let serveur: Serveur | undefined;
let nav: Navigateur | undefined;
let raison = '';
// The project-file routes may land after the project routes.
let raison_fichiers = '';
const dossier = mkdtempSync(join(tmpdir(), 'zarn-e2e-fichiers-'));

beforeAll(async () => {
  const d = await demarrer_zarn();
  if ('raison' in d) {
    raison = d.raison;
    console.warn(`Tests navigateur sautés : ${raison}`);
    return;
  }
  serveur = d.serveur;
  nav = await ouvrir_navigateur();
  await nav.page.goto(serveur.adresse);
  // These screens need the project routes: until the server has them, say so and skip.
  const liste = await nav.page.request.get(serveur.base + '/api/mangas');
  if (!(liste.headers()['content-type'] ?? '').startsWith('application/json')) {
    raison = `GET /api/mangas ne répond pas en JSON (${liste.status()}, ${liste.headers()['content-type']}) : routes des projets absentes`;
    console.warn(`Tests navigateur sautés : ${raison}`);
    return;
  }
  const fichier = await nav.page.request.post(serveur.base + '/api/fichier-zarn', { data: Buffer.from('sonde') });
  if (!(fichier.headers()['content-type'] ?? '').startsWith('application/json')) {
    raison_fichiers = `POST /api/fichier-zarn ne répond pas en JSON (${fichier.status()}) : routes des fichiers .zarn absentes`;
    console.warn(`Tests des fichiers .zarn sautés : ${raison_fichiers}`);
  }
});

afterAll(async () => {
  await nav?.fermer();
  await serveur?.arreter();
  rmSync(dossier, { recursive: true, force: true });
});

function prets(ctx: { skip: (note?: string) => void }, fichiers = false): { s: Serveur; n: Navigateur } {
  if (!serveur || !nav || raison) ctx.skip(raison);
  if (fichiers && raison_fichiers) ctx.skip(raison_fichiers);
  return { s: serveur!, n: nav! };
}

// A fresh start of the page at an address, with the given local settings.
async function ouvrir(n: Navigateur, s: Serveur, fragment: string, reglages: Record<string, string | null> = {}) {
  await n.page.goto(s.base + '/' + fragment);
  await n.page.evaluate((r) => {
    for (const [k, v] of Object.entries(r)) {
      if (v === null) localStorage.removeItem(k);
      else localStorage.setItem(k, v);
    }
  }, reglages);
  await n.page.reload();
  await n.page.waitForSelector('header.bandeau');
}

interface MangaLu {
  id: number;
  titre: string;
  profil: { genre: string | null; tons: string[]; monde: string | null; theme: string | null; heros: string | null } | null;
}

async function mangas(n: Navigateur, s: Serveur): Promise<MangaLu[]> {
  const r = await n.page.request.get(s.base + '/api/mangas');
  expect(r.status()).toBe(200);
  return (await r.json()) as MangaLu[];
}

const TITRE = 'Les Ombres de Kiri';
const pressee = (n: Navigateur, cle: string) => n.page.getAttribute(`[data-cle="${cle}"]`, 'aria-pressed');
const suivant = (n: Navigateur) => n.page.getByRole('button', { name: 'Suivant', exact: true }).click();

describe('home and new project', () => {
  it('goes from an empty home through the questions to the created project, a reload keeping the answers', async (ctx) => {
    const { s, n } = prets(ctx);
    await ouvrir(n, s, '#/', { 'zarn-langue': 'fr', 'zarn-nouvelle-brouillon': null, 'zarn-dernier-manga': null });
    await n.page.getByText('Ton co-scénariste pour écrire ton manga.').waitFor();
    await n.page.getByRole('button', { name: 'Créer une histoire' }).click();
    await n.page.getByText('Question 1 sur 5').waitFor();
    expect(n.page.url()).toMatch(/#\/nouvelle$/);

    await n.page.click('[data-cle="seinen"]');
    await suivant(n);
    await n.page.getByText('Aucun ton choisi').waitFor();
    for (const ton of ['sombre', 'leger', 'epique']) await n.page.click(`[data-cle="${ton}"]`);
    // A third tone is not taken; touching a chosen one removes it.
    expect(await n.page.textContent('.compte-tons')).toBe('2 tons choisis');
    expect([await pressee(n, 'sombre'), await pressee(n, 'leger'), await pressee(n, 'epique')]).toEqual(['true', 'true', 'false']);
    await n.page.click('[data-cle="leger"]');
    expect(await n.page.textContent('.compte-tons')).toBe('1 ton choisi');
    await n.page.click('[data-cle="mysterieux"]');
    await suivant(n);
    await n.page.click('[data-cle="fantasy"]');

    // Closing the page in the middle loses nothing.
    await n.page.reload();
    await n.page.getByText('Question 3 sur 5').waitFor();
    expect(await pressee(n, 'fantasy')).toBe('true');
    await n.page.getByRole('button', { name: '← Question précédente' }).click();
    expect([await pressee(n, 'sombre'), await pressee(n, 'mysterieux')]).toEqual(['true', 'true']);
    await suivant(n);
    await suivant(n);
    await n.page.click('[data-cle="amitie"]');
    await suivant(n);
    await n.page.click('[data-cle="groupe"]');
    await suivant(n);
    await n.page.getByText('Un titre ?').waitFor();
    await n.page.fill('#parcours-titre', TITRE);
    await suivant(n);
    expect(await n.page.textContent('.couverture-titre')).toBe(TITRE);
    await n.page.getByRole('button', { name: "C'est parti" }).click();

    await n.page.getByText('Ton manga est créé. À toi de jouer.').waitFor();
    const liste = await mangas(n, s);
    expect(liste).toHaveLength(1);
    expect(liste[0]).toMatchObject({
      titre: TITRE,
      profil: { genre: 'seinen', tons: ['sombre', 'mysterieux'], monde: 'fantasy', theme: 'amitie', heros: 'groupe' },
    });
    expect(n.page.url()).toContain(`#/m/${liste[0].id}`);
    expect(await n.page.evaluate(() => localStorage.getItem('zarn-nouvelle-brouillon'))).toBeNull();
    expect(await n.page.evaluate(() => localStorage.getItem('zarn-dernier-manga'))).toBe(String(liste[0].id));
  });

  it('moves back and forward between screens', async (ctx) => {
    const { n } = prets(ctx);
    const projet = n.page.url();
    // The finished path was replaced in the history: back leads home.
    await n.page.goBack();
    await n.page.getByText('Ouvert en dernier').waitFor();
    expect(await n.page.textContent('.projets')).toContain(TITRE);
    await n.page.goForward();
    await n.page.locator('#profil-titre').waitFor();
    expect(n.page.url()).toBe(projet);
    await n.page.getByRole('button', { name: '← Retour' }).click();
    await n.page.getByText('Tes mangas').waitFor();
    await n.page.goBack();
    await n.page.locator('#profil-titre').waitFor();
    // An address whose screen does not exist shows the not-found screen.
    await n.page.evaluate(() => (location.hash = '#/m/1/histoire/etoiles'));
    await n.page.getByText("Cette page n'existe plus : elle a peut-être été retirée.").waitFor();
  });

  it('exports a .zarn and opens it again as a copy', async (ctx) => {
    const { s, n } = prets(ctx, true);
    await ouvrir(n, s, '#/');
    await n.page.getByRole('button', { name: `Options du projet ${TITRE}` }).click();
    const [telechargement] = await Promise.all([
      n.page.waitForEvent('download'),
      n.page.getByRole('link', { name: 'Exporter en .zarn' }).click(),
    ]);
    expect(telechargement.suggestedFilename()).toBe(`${TITRE}.zarn`);
    const chemin = join(dossier, 'kiri.zarn');
    await telechargement.saveAs(chemin);
    expect(statSync(chemin).size).toBeGreaterThan(0);

    await n.page.setInputFiles('.accueil input[type="file"]', chemin);
    await n.page.getByText(`« ${TITRE} (copie) » est ouvert : c'est un nouveau projet, rien n'a été écrasé.`).waitFor();
    await n.page.locator('.carte-projet-titre', { hasText: `${TITRE} (copie)` }).waitFor();
    expect((await mangas(n, s)).map((m) => m.titre)).toEqual([TITRE, `${TITRE} (copie)`]);
  });

  it('shows the damaged-file text for a file that is not a project', async (ctx) => {
    const { s, n } = prets(ctx, true);
    await ouvrir(n, s, '#/');
    await n.page.setInputFiles('.accueil input[type="file"]', { name: 'faux.zarn', mimeType: 'application/octet-stream', buffer: Buffer.from('pas un projet') });
    await n.page.getByText("Ce fichier .zarn est abîmé ou n'en est pas un. Rien n'a été changé.").waitFor();
    expect(await mangas(n, s)).toHaveLength(2);
  });

  it('opens a file named by the address only after the author confirms', async (ctx) => {
    const { s, n } = prets(ctx, true);
    const chemin = join(dossier, 'kiri.zarn');
    const fragment = '#/ouvrir-zarn?f=' + encodeURIComponent(chemin);
    await ouvrir(n, s, fragment);
    await n.page.getByRole('dialog').getByText(chemin).waitFor();
    expect(await mangas(n, s)).toHaveLength(2);
    await n.page.getByRole('button', { name: 'Annuler' }).click();
    expect(await n.page.getByRole('dialog').count()).toBe(0);
    expect(n.page.url()).not.toContain('ouvrir-zarn');
    expect(await mangas(n, s)).toHaveLength(2);

    await ouvrir(n, s, fragment);
    await n.page.getByRole('dialog').getByRole('button', { name: 'Ouvrir' }).click();
    await n.page.getByText(`« ${TITRE} (copie) » est ouvert`).waitFor();
    expect(await mangas(n, s)).toHaveLength(3);
  });
});

describe('project sheet', () => {
  it('saves the title and the main ideas, and shows the sentence of a refused answer', async (ctx) => {
    const { s, n } = prets(ctx);
    const [premier] = await mangas(n, s);
    await ouvrir(n, s, `#/m/${premier.id}/profil`);
    await n.page.locator('#profil-titre').waitFor();
    expect(await n.page.inputValue('#profil-titre')).toBe(TITRE);
    await n.page.fill('#profil-titre', '  Kiri  ');
    await n.page.getByRole('button', { name: 'Enregistrer le titre' }).click();
    await n.page.getByText('Titre enregistré.').waitFor();
    await n.page.reload();
    await n.page.locator('#profil-titre').waitFor();
    expect(await n.page.inputValue('#profil-titre')).toBe('Kiri');
    expect(await n.page.textContent('dd[data-question="genre"]')).toBe('Seinen');

    await n.page.getByRole('button', { name: 'Modifier les idées principales' }).click();
    await n.page.click('[data-cle="josei"]');
    for (let i = 0; i < 5; i++) await suivant(n);
    await n.page.getByRole('button', { name: 'Enregistrer', exact: true }).click();
    await n.page.getByText('Idées principales enregistrées.').waitFor();
    expect(await n.page.textContent('dd[data-question="genre"]')).toBe('Josei');
    expect((await mangas(n, s))[0].profil).toMatchObject({ genre: 'josei', tons: ['sombre', 'mysterieux'], heros: 'groupe' });

    // The server's own refusal, for an answer its tables do not know, reaches the screen as it is.
    const direct = await n.page.request.post(`${s.base}/api/mangas/${premier.id}/profil`, {
      data: { titre: '', profil: { genre: 'inconnu' } },
    });
    expect(direct.status()).toBe(422);
    const refus = (await direct.json()) as { code: string; message: string };
    expect(refus.code).toBe('refuse');
    await n.page.route('**/api/mangas/*/profil', async (route) => {
      if (route.request().method() !== 'POST') return route.continue();
      const corps = JSON.parse(route.request().postData() ?? '{}');
      corps.profil.genre = 'inconnu';
      await route.continue({ postData: JSON.stringify(corps) });
    });
    await n.page.fill('#profil-titre', 'Kiri 2');
    await n.page.getByRole('button', { name: 'Enregistrer le titre' }).click();
    await n.page.getByRole('alert').filter({ hasText: refus.message }).waitFor();
    await n.page.unroute('**/api/mangas/*/profil');
    // What the author typed stays; nothing was saved.
    expect(await n.page.inputValue('#profil-titre')).toBe('Kiri 2');
    expect((await mangas(n, s))[0].titre).toBe('Kiri');
  });
});

describe('English', () => {
  it('shows these screens in English', async (ctx) => {
    const { s, n } = prets(ctx);
    const [premier] = await mangas(n, s);
    await ouvrir(n, s, '#/', { 'zarn-langue': 'en' });
    await n.page.getByText('Your manga', { exact: true }).waitFor();
    expect(await n.page.textContent('#ecran')).toContain('Open a .zarn file');
    await n.page.getByRole('button', { name: 'New story' }).click();
    await n.page.getByText('Who is it for?').waitFor();
    expect(await n.page.textContent('[data-cle="seinen"]')).toContain('For adults, darker, more nuanced');
    await n.page.getByRole('button', { name: 'Next', exact: true }).click();
    await n.page.getByText('No tone chosen').waitFor();
    await n.page.evaluate((m) => (location.hash = `#/m/${m}/profil`), premier.id);
    await n.page.getByRole('heading', { name: 'Project sheet' }).waitFor();
    expect(await n.page.textContent('#ecran')).toContain('Main ideas');
    expect(await n.page.getAttribute('.bandeau-retour', 'title')).toBe('Go up to Projects');
    await ouvrir(n, s, '#/', { 'zarn-langue': null, 'zarn-nouvelle-brouillon': null });
  });
});
