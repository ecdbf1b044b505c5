// Google Drive in "Compte et sauvegarde" against the real zarn and the fake Google: the first-use
// hint, sign-in through the simulated return, "sync now" with its progress and outcome, the
// devices and copies, a copy restored, the key shown as a QR code, and on a second device the
// twelve words typed after the Drive said it holds a key (nothing else offered meanwhile), then
// the key shown there in turn.
import type { Page } from 'playwright-core';
import { describe } from 'vitest';
import { capturer, demarrer_faux_google, demarrer_zarn, expect, ouvrir, ouvrir_contexte, test, type Serveur } from './harnais';
import { axe, poser_theme, sous_le_coin } from './mesures';
import { api, creer_projet } from './projet';

const FICHIER = 'google';
const EMAIL = 'auteur@exemple.fr';
// The background loops stay out of the way: every run here is asked for.
const BOUCLES = { ZARN_COMPTE_BOUCLE_S: '3600,3600', ZARN_GOOGLE_BOUCLE_S: '3600,3600' };

const section = (page: Page) => page.locator('section.compte-google');

// The sign-in as Google's page would end it: the code the page would give is registered with the
// fake for the link's challenge, and the browser comes back to zarn with it and the link's state.
async function connecter(page: Page, zarn: Serveur, google: Awaited<ReturnType<typeof demarrer_faux_google>>, code: string) {
  await section(page).getByRole('button', { name: 'Sauvegarder mes projets en ligne avec Google' }).click();
  await section(page).getByText('Connexion en cours dans ton navigateur…').waitFor();
  const lien = new URL((await section(page).getByRole('link', { name: 'Ouvrir la page à la main' }).getAttribute('href'))!);
  expect(lien.origin).toBe(google.adresse);
  await google.controle('/_faux/code', { code, defi: lien.searchParams.get('code_challenge'), sub: 'sub-auteur', email: EMAIL });
  const retour = await page.context().newPage();
  await retour.goto(`${zarn.base}/api/google/retour?code=${code}&state=${lien.searchParams.get('state')}`);
  await retour.close();
  // The section asks again by itself while the sign-in waits.
  await section(page).getByText(`Projets sauvegardés dans le Drive de ${EMAIL}`).waitFor();
}

// "Synchroniser maintenant", its request held until the progress has been seen.
async function synchroniser(page: Page): Promise<void> {
  let lacher!: () => void;
  const tenu = new Promise<void>((ok) => (lacher = ok));
  await page.route('**/api/google/synchroniser', async (r) => {
    await tenu;
    await r.continue();
  });
  await section(page).getByRole('button', { name: 'Synchroniser maintenant' }).click();
  await section(page).getByRole('status').filter({ hasText: 'Synchronisation en cours…' }).waitFor();
  await expect(section(page).getByRole('button', { name: 'Synchroniser maintenant' }).isDisabled()).resolves.toBe(true);
  lacher();
  await page.waitForResponse((r) => r.url().endsWith('/api/google/synchroniser'));
  await page.unroute('**/api/google/synchroniser');
}

describe('Google Drive', () => {
  test('sign-in, sync now, a copy restored, the key shown then typed on a second device', async ({ navigateur }) => {
    const google = await demarrer_faux_google();
    const a = await demarrer_zarn({ ...google.env, ...BOUCLES });
    const b = await demarrer_zarn({ ...google.env, ...BOUCLES });
    const pa = await ouvrir_contexte(navigateur, a);
    const pb = await ouvrir_contexte(navigateur, b);
    try {
      const page = pa.page;
      await creer_projet(page, a, 'Le Sabre de Kiri');
      await ouvrir(page, a, '#/reglages/compte');
      // The welcome hint, then once put off the reminder.
      await section(page).getByText('Tes projets peuvent dormir au chaud', { exact: false }).waitFor();
      expect(await axe(page)).toEqual([]);
      await capturer(page, FICHIER, 'google-accueil');
      await section(page).getByRole('button', { name: 'Plus tard' }).click();
      await section(page).getByText('Petit rappel', { exact: false }).waitFor();

      await connecter(page, a, google, 'code-a');
      await section(page).getByText('Pas encore synchronisé.', { exact: false }).waitFor();
      await capturer(page, FICHIER, 'google-connecte');

      await synchroniser(page);
      await section(page).getByText('Synchronisation terminée.').waitFor();
      await section(page).getByText('À jour', { exact: true }).waitFor();
      await section(page).getByText('Dernière synchronisation :', { exact: false }).waitFor();
      await section(page).getByText('Ordinateur · vu le', { exact: false }).waitFor();
      await section(page).getByText('cet appareil', { exact: true }).waitFor();
      await section(page).getByText('Espace utilisé dans ton Drive :', { exact: false }).waitFor();
      const copie = section(page).locator('.compte-copies-liste li', { hasText: 'Le Sabre de Kiri, copié le' });
      await copie.getByText('déjà sur cet appareil').waitFor();
      expect(await axe(page)).toEqual([]);
      expect(await sous_le_coin(page)).toEqual([]);
      await capturer(page, FICHIER, 'google-synchronise');

      // A copy restored from the keyboard: a new project, which opens.
      await copie.getByRole('button', { name: 'Récupérer « Le Sabre de Kiri »' }).focus();
      await page.keyboard.press('Enter');
      const fait = section(page).getByRole('status').filter({ hasText: 'est récupéré.' });
      await fait.waitFor();
      await capturer(page, FICHIER, 'google-recupere');
      const projets = await api(page, a).get<Array<{ id: number; titre: string }>>('/mangas');
      expect(projets).toHaveLength(2);
      await fait.getByRole('link', { name: 'Ouvrir le projet' }).click();
      const nouveau = projets.find((p) => p.titre !== 'Le Sabre de Kiri')!;
      await page.waitForURL(new RegExp(`#/m/${nouveau.id}$`));

      // Opening the section wakes the background sync (its state comes with the reply), so that
      // a change made since its last run goes out then.
      const reveil = page.waitForResponse((r) => r.url().endsWith('/api/google/reveil') && r.request().method() === 'POST');
      await ouvrir(page, a, '#/reglages/compte');
      expect((await reveil).status()).toBe(200);
      await section(page).getByText(`Projets sauvegardés dans le Drive de ${EMAIL}`).waitFor();

      // The key: a QR code as a picture and its twelve words.
      await section(page).getByRole('button', { name: 'Relier un autre appareil' }).click();
      const qr = section(page).getByRole('img', { name: 'Code QR de ta clé' });
      await qr.waitFor();
      expect(await qr.getAttribute('src')).toMatch(/^data:image\/svg\+xml;charset=utf-8,/);
      await expect(section(page).locator('svg').count()).resolves.toBe(0);
      const mots = await section(page).locator('.compte-mots li').allTextContents();
      expect(mots).toHaveLength(12);
      await capturer(page, FICHIER, 'google-cle');

      // The second device: the Drive already holds a key, so the twelve words are asked for.
      const autre = pb.page;
      const copies: number[] = [];
      const cles: number[] = [];
      autre.on('response', (r) => {
        const chemin = new URL(r.url()).pathname;
        if (chemin === '/api/google/copies') copies.push(r.status());
        if (chemin === '/api/google/cle' && r.request().method() === 'GET') cles.push(r.status());
      });
      const erreurs: string[] = [];
      autre.on('console', (m) => m.type() === 'error' && erreurs.push(m.text()));
      await ouvrir(autre, b, '#/reglages/compte');
      await connecter(autre, b, google, 'code-b');
      await synchroniser(autre);
      // Said once, as the help of the words' box; only what to do is offered: no run, no copies
      // asked for, and the account named as signed in, not as saving anything.
      await section(autre).getByText('Ton Drive garde déjà des données', { exact: false }).waitFor();
      await expect(
        section(autre)
          .locator('p', { hasText: /\btape\b/ })
          .count(),
      ).resolves.toBe(1);
      await expect(section(autre).locator('.erreur').count()).resolves.toBe(0);
      await section(autre).getByText(`Connecté à Google : ${EMAIL}`).waitFor();
      await expect(section(autre).getByText('Projets sauvegardés dans le Drive', { exact: false }).count()).resolves.toBe(0);
      await expect(section(autre).getByRole('button', { name: 'Synchroniser maintenant' }).count()).resolves.toBe(0);
      await expect(section(autre).getByText('Pas encore synchronisé', { exact: false }).count()).resolves.toBe(0);
      await expect(section(autre).locator('.compte-copies').count()).resolves.toBe(0);
      // Nor a sync state beside the words, nor a key to carry that this device does not hold yet.
      await expect(section(autre).getByText('À jour', { exact: true }).count()).resolves.toBe(0);
      await expect(section(autre).getByRole('button', { name: 'Relier un autre appareil' }).count()).resolves.toBe(0);
      for (const theme of ['sombre', 'clair']) {
        await poser_theme(autre, theme);
        expect(await axe(autre), theme).toEqual([]);
      }
      await capturer(autre, FICHIER, 'google-cle-attendue');
      await poser_theme(autre, 'sombre');
      const champ = section(autre).getByRole('textbox', { name: 'Les 12 mots, séparés par des espaces' });
      // Words that make no key: the refusal takes the help's place, alone.
      await champ.fill('lune sabre vent');
      await champ.press('Enter');
      await section(autre).getByRole('alert').filter({ hasText: 'Ces 12 mots ne forment pas une clé valable.' }).waitFor();
      await expect(section(autre).getByRole('alert').count()).resolves.toBe(1);
      await expect(
        section(autre)
          .locator('p', { hasText: /\btape\b/ })
          .count(),
      ).resolves.toBe(0);
      await capturer(autre, FICHIER, 'google-mots-refuses');
      // The refusal was that attempt's answer: a fresh visit, in another language too, is told
      // what to do, not what went wrong before.
      await autre.reload();
      await section(autre).getByText('Ton Drive garde déjà des données', { exact: false }).waitFor();
      await expect(section(autre).getByRole('alert').count()).resolves.toBe(0);
      await expect(section(autre).getByText('Ces 12 mots', { exact: false }).count()).resolves.toBe(0);
      await autre.evaluate(() => localStorage.setItem('zarn-langue', 'en'));
      await autre.reload();
      await section(autre).getByText('Your Drive already holds data: type your 12 recovery words to open it here.').waitFor();
      await expect(section(autre).getByRole('alert').count()).resolves.toBe(0);
      await capturer(autre, FICHIER, 'google-apres-refus-rechargee');
      await autre.evaluate(() => localStorage.setItem('zarn-langue', 'fr'));
      await autre.reload();
      await champ.fill('');
      await champ.click();
      await autre.keyboard.type(mots.join(' '));
      await capturer(autre, FICHIER, 'google-mots');
      await champ.press('Enter');
      await section(autre).getByText('Clé enregistrée. Zarn la vérifie avec ton Drive.').waitFor();
      await expect(champ.count()).resolves.toBe(0);
      // The key opens the Drive: the first device's copy is listed before any run.
      await section(autre).locator('.compte-copies-liste li', { hasText: 'Le Sabre de Kiri, copié le' }).waitFor();
      expect(copies).toEqual([200]);
      // The key is here now: it can be carried on to a third device, the same twelve words.
      await section(autre).getByRole('button', { name: 'Relier un autre appareil' }).click();
      await section(autre).getByRole('img', { name: 'Code QR de ta clé' }).waitFor();
      expect(await section(autre).locator('.compte-mots li').allTextContents()).toEqual(mots);
      await expect(section(autre).getByText('Pas encore de clé sur cet appareil', { exact: false }).count()).resolves.toBe(0);
      // Not "up to date" before a first run with the key.
      await expect(section(autre).getByText('À jour', { exact: true }).count()).resolves.toBe(0);
      await capturer(autre, FICHIER, 'google-cle-prise');
      await section(autre).getByRole('button', { name: 'Cacher la clé' }).click();
      expect(cles).toEqual([200]);
      // With the key, the next run brings the project over.
      await synchroniser(autre);
      await section(autre).getByText('Synchronisation terminée.').waitFor();
      await section(autre).getByText('À jour', { exact: true }).waitFor();
      await expect
        .poll(async () => (await api(autre, b).get<Array<{ titre: string }>>('/mangas')).map((p) => p.titre).sort())
        .toContain('Le Sabre de Kiri');
      await capturer(autre, FICHIER, 'google-second-appareil');
      expect(erreurs).toEqual([]);
    } finally {
      await pa.contexte.close();
      await pb.contexte.close();
      await a.arreter();
      await b.arreter();
      await google.arreter();
    }
  });
});
