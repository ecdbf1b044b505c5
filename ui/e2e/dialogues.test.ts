// Focus around dialogs and corner panels against the real zarn: each takes the focus when it
// opens, and gives it back to what opened it on every way of closing (Escape, its own close
// button, a press outside a dialog). The skip link moves the focus to the screen and nothing else.
import type { Locator, Page } from 'playwright-core';
import { describe } from 'vitest';
import { capturer, expect, ouvrir, test, type Serveur } from './harnais';
import { api, creer_projet } from './projet';

type Fermeture = 'Échap' | 'bouton' | 'dehors';

interface Cas {
  nom: string;
  // Builds what the case needs and opens the screen; gives the element that opens it.
  preparer: (page: Page, s: Serveur) => Promise<Locator>;
  // How it opens from that element (a press by default).
  ouvrir?: (page: Page, ouvreur: Locator) => Promise<void>;
  // Where the focus must be while it is open, and its own close button.
  zone: string;
  fermer: string;
  fermetures: Fermeture[];
}

const projet = (page: Page, s: Serveur) => creer_projet(page, s, 'Le Sabre de Kiri');

const CAS: Cas[] = [
  {
    nom: 'the list of shortcuts ("?")',
    preparer: async (page, s) => {
      await ouvrir(page, s, `#/m/${await projet(page, s)}`);
      return page.getByRole('button', { name: 'Chercher' });
    },
    ouvrir: async (page, ouvreur) => {
      await ouvreur.focus();
      await page.keyboard.press('?');
    },
    zone: '[role="dialog"]',
    fermer: 'Compris',
    fermetures: ['Échap', 'bouton', 'dehors'],
  },
  {
    nom: 'a relation sheet',
    preparer: async (page, s) => {
      const a = api(page, s);
      const m = await projet(page, s);
      const rin = (await a.post<{ id: number }>(`/mangas/${m}/fiches`, { genre: 'personnage', nom: 'Rin' })).id;
      const kai = (await a.post<{ id: number }>(`/mangas/${m}/fiches`, { genre: 'personnage', nom: 'Kai' })).id;
      await a.post(`/mangas/${m}/relations`, { de: rin, vers: kai, nature: 'rivaux', detail: '', ton: 'rival', debut: null });
      await ouvrir(page, s, `#/m/${m}/personnages`);
      await page.getByRole('tab', { name: 'Réseau' }).click();
      await page.getByLabel("Un nom, et le réseau s'y rend").fill('Kai');
      return page.locator('.reseau-choisi-liens button', { hasText: 'Rin' });
    },
    zone: '[role="dialog"]',
    fermer: 'Fermer',
    fermetures: ['Échap', 'bouton', 'dehors'],
  },
  {
    nom: '"+ Idée" in the workshop',
    preparer: async (page, s) => {
      await ouvrir(page, s, `#/m/${await projet(page, s)}/atelier/premisse`);
      return page.getByRole('button', { name: '+ Idée' });
    },
    zone: '[role="dialog"]',
    fermer: 'Fermer',
    fermetures: ['Échap', 'bouton', 'dehors'],
  },
  {
    nom: '"Retirer" on the timeline',
    preparer: async (page, s) => {
      const m = await projet(page, s);
      await api(page, s).post(`/mangas/${m}/monde/chapitres`, { arc_id: null, titre: 'Le départ' });
      await ouvrir(page, s, `#/m/${m}/histoire/plan`);
      return page.getByRole('button', { name: 'Retirer' }).last();
    },
    zone: '[role="dialog"]',
    fermer: 'Annuler',
    fermetures: ['Échap', 'bouton', 'dehors'],
  },
  {
    nom: 'the emblem editor',
    preparer: async (page, s) => {
      const m = await projet(page, s);
      const sys = await api(page, s).post<{ id: number }>(`/mangas/${m}/pouvoir/systemes`, { nom: 'Souffle', nature: 'magie' });
      await ouvrir(page, s, `#/m/${m}/pouvoir/${sys.id}`);
      return page.locator('.pv-entete').getByRole('button', { name: "Changer l'emblème" }).last();
    },
    zone: '[role="dialog"]',
    fermer: 'Annuler',
    fermetures: ['Échap', 'bouton', 'dehors'],
  },
  ...(
    [
      ['the agent panel', 'Agent'],
      ['the help panel', 'Aide'],
      ['the command palette', 'Commandes'],
    ] as const
  ).map(([nom, bouton]): Cas => ({
    nom,
    preparer: async (page, s) => {
      await ouvrir(page, s, `#/m/${await projet(page, s)}`);
      return page.locator('.coin').getByRole('button', { name: bouton });
    },
    zone: '#coin-panneau',
    fermer: 'Fermer le panneau',
    fermetures: ['Échap', 'bouton'],
  })),
];

const marquer = (l: Locator) => l.evaluate((e) => e.setAttribute('data-ouvreur', ''));
const focus_sur_ouvreur = (page: Page) => page.evaluate(() => document.activeElement?.hasAttribute('data-ouvreur') ?? false);
const focus_dans = (page: Page, zone: string) =>
  page.evaluate((z) => {
    const e = document.querySelector(z);
    return e !== null && e.contains(document.activeElement) && document.activeElement !== document.body;
  }, zone);

describe('dialogs and panels', () => {
  test.for(CAS)('$nom takes the focus on opening and gives it back on every way of closing', async (c, { page, zarn }) => {
    const ouvreur = await c.preparer(page, zarn);
    await ouvreur.waitFor();
    await marquer(ouvreur);
    for (const f of c.fermetures) {
      if (c.ouvrir) await c.ouvrir(page, ouvreur);
      else await ouvreur.click();
      await page.locator(c.zone).first().waitFor();
      await expect.poll(() => focus_dans(page, c.zone), { message: `${c.nom} : le focus entre` }).toBe(true);
      if (f === 'Échap') await page.keyboard.press('Escape');
      else if (f === 'bouton') await page.locator(c.zone).getByRole('button', { name: c.fermer, exact: true }).click();
      else await page.mouse.click(4, 4);
      await expect.poll(() => page.locator(c.zone).count(), { message: `${c.nom} : fermé par ${f}` }).toBe(0);
      const ici = await page.evaluate(
        () =>
          `${document.activeElement?.tagName} ${document.activeElement?.className} ${document.activeElement?.textContent?.slice(0, 30)}`,
      );
      expect(await focus_sur_ouvreur(page), `${c.nom} : le focus revient après ${f} (il est sur ${ici})`).toBe(true);
    }
  });
});

test('the skip link moves the focus to the screen and leaves the address alone', async ({ page, zarn }) => {
  const m = await projet(page, zarn);
  await ouvrir(page, zarn, `#/m/${m}/personnages`);
  await page.getByRole('heading', { name: 'Personnages', level: 1 }).waitFor();
  await page.keyboard.press('Tab');
  const lien = page.getByRole('link', { name: 'Aller au contenu' });
  expect(await lien.evaluate((e) => e === document.activeElement)).toBe(true);
  await capturer(page, 'dialogues', 'lien-evitement');
  await page.keyboard.press('Enter');
  expect(await page.evaluate(() => document.activeElement?.id)).toBe('ecran');
  expect(new URL(page.url()).hash).toBe(`#/m/${m}/personnages`);
  await page.getByRole('heading', { name: 'Personnages', level: 1 }).waitFor();
  // The next Tab goes on inside the screen.
  await page.keyboard.press('Tab');
  expect(await page.evaluate(() => document.getElementById('ecran')!.contains(document.activeElement))).toBe(true);
});
