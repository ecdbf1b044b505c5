// The music panel and the small player against the real zarn and the fake music services.
import type { Page } from 'playwright-core';
import { describe } from 'vitest';
import { HOTES_LECTEURS } from '../src/musique/lien';
import { capturer, demarrer_faux_musique, demarrer_zarn, expect, ouvrir, ouvrir_contexte, test, type Serveur } from './harnais';
import { axe, sous_le_coin } from './mesures';

const FICHIER = 'musique';
const PLAYLIST = '3cEYpjA9oz9GiPac4AsH4n';

// Nothing leaves the machine: requests to any other host are refused.
async function hors_ligne(page: Page, s: Serveur, autres: string[] = []): Promise<void> {
  const permis = [s.base, ...autres];
  await page.context().route(
    (u) => !permis.some((p) => u.origin === p),
    (r) => r.abort(),
  );
}

const etat_musique = (page: Page) =>
  page.evaluate(() => (window.zarnMusique?.etat?.() ?? null) as { actif: boolean; piste: number; volume: number; joue: boolean } | null);

describe('music panel', () => {
  test('signs in to Spotify through the browser, lists the playlists, plays and pauses', async ({ navigateur }) => {
    const faux = await demarrer_faux_musique();
    const zarn = await demarrer_zarn(faux.env);
    const { contexte, page } = await ouvrir_contexte(navigateur, zarn);
    try {
      await hors_ligne(page, zarn, [faux.comptes, faux.api]);
      await ouvrir(page, zarn, '#/reglages/sons', { 'zarn-rythme': 'coupe' });
      await page.getByRole('radio', { name: /^Spotify/ }).check();
      // The application id comes from the environment: no field for it.
      await expect(page.getByLabel('Client ID de ton application Spotify').count()).resolves.toBe(0);
      await page.getByRole('button', { name: 'Se connecter avec Spotify' }).click();
      const lien = await page.getByRole('link', { name: 'Ouvrir la page de connexion' }).getAttribute('href');
      expect(lien?.startsWith(faux.comptes + '/authorize?')).toBe(true);
      await capturer(page, FICHIER, 'spotify-attente');

      // The service's page sends the browser back to zarn, which answers with its return page.
      const retour = await contexte.newPage();
      await retour.goto(lien!);
      expect(retour.url().startsWith(zarn.base + '/api/musique/spotify/retour?')).toBe(true);
      await retour.close();

      // The panel asks again by itself while the sign-in waits.
      await page.getByText('Spotify est connecté.').waitFor();
      const liste = page.getByRole('button', { name: /Pour écrire/ });
      await expect(liste.textContent()).resolves.toContain('42 morceaux');
      await capturer(page, FICHIER, 'spotify-connecte');

      await liste.click();
      const pastille = page.getByRole('button', { name: 'Musique', exact: true });
      await pastille.click();
      await expect(pastille.getAttribute('aria-expanded')).resolves.toBe('true');
      await page.getByText('Morceau : Marée basse · Les Vagues').waitFor();
      const pause = page.getByRole('button', { name: 'Pause', exact: true });
      await expect(pause.getAttribute('aria-pressed')).resolves.toBe('true');
      expect(await axe(page)).toEqual([]);
      expect(await sous_le_coin(page)).toEqual([]);
      await capturer(page, FICHIER, 'mini-lecteur-spotify');

      await pause.click();
      await page.getByRole('button', { name: 'Lecture', exact: true }).waitFor();
      const lu = await (await page.request.get(zarn.base + '/api/musique/spotify/lecteur')).json();
      expect(lu.en_lecture).toBe(false);

      // A refused command shows its text and leaves the player usable.
      const panne = await page.request.post(faux.api + '/_faux/panne', {
        data: { methode: 'PUT', chemin: '/v1/me/player/play', statut: 403, corps: '{}', premiere_fois: true },
      });
      expect(panne.status()).toBe(204);
      await page.getByRole('button', { name: 'Lecture', exact: true }).click();
      await page.getByText('Il faut Spotify Premium pour piloter la musique depuis Zarn.').first().waitFor();
      await page.getByRole('button', { name: 'Lecture', exact: true }).click();
      await page.getByRole('button', { name: 'Pause', exact: true }).waitFor();

      // Escape folds the player and gives the focus back to its pill.
      await page.keyboard.press('Escape');
      await expect(pastille.getAttribute('aria-expanded')).resolves.toBe('false');
      await expect(pastille.evaluate((b) => b === document.activeElement)).resolves.toBe(true);

      await page.getByRole('button', { name: 'Déconnecter Spotify' }).click();
      await page.getByRole('button', { name: 'Se connecter avec Spotify' }).waitFor();
    } finally {
      await contexte.close();
      await zarn.arreter();
      await faux.arreter();
    }
  });

  test('plays the generated music, changes track from the small player and stops it', async ({ zarn, page }) => {
    await hors_ligne(page, zarn);
    await ouvrir(page, zarn, '#/reglages/sons', { 'zarn-rythme': 'coupe' });
    expect(await etat_musique(page)).toEqual({ actif: false, piste: 0, volume: 0.5, joue: false });
    await page.getByRole('radio', { name: /^Musique de Zarn/ }).check();
    // An audio context runs and a piece is playing.
    await page.waitForFunction(() => window.zarnMusique?.etat?.()?.joue === true);
    await page.getByRole('radio', { name: /^Brume/ }).check();
    await page.waitForFunction(() => window.zarnMusique?.etat?.()?.piste === 2);
    expect(await page.evaluate(() => localStorage.getItem('zarn-musique-piste'))).toBe('2');
    await capturer(page, FICHIER, 'zarn');

    // From the keyboard: Enter opens the pill, and Tab goes on into the controls it opened,
    // drawn above it.
    const pastille = page.getByRole('button', { name: 'Musique', exact: true });
    await pastille.focus();
    await page.keyboard.press('Enter');
    await page.getByText('Morceau : Brume').waitFor();
    await page.keyboard.press('Tab');
    await expect.poll(() => page.evaluate(() => document.activeElement?.textContent?.trim())).toBe('Pause');
    const [corps, bouton] = await Promise.all([
      page.locator('#mini-lecteur-corps').evaluate((e) => e.getBoundingClientRect().bottom),
      pastille.evaluate((e) => e.getBoundingClientRect().top),
    ]);
    expect(corps).toBeLessThanOrEqual(bouton);
    await page.getByRole('button', { name: 'Morceau suivant' }).click();
    await page.getByText('Morceau : Course du matin').waitFor();
    expect((await etat_musique(page))?.piste).toBe(3);
    await page.getByRole('button', { name: 'Pause', exact: true }).click();
    await page.getByText("Rien ne joue pour l'instant", { exact: true }).waitFor();
    // Off: the audio is suspended after the fade.
    await page.waitForFunction(() => window.zarnMusique?.etat?.()?.joue === false);
    await page.getByRole('button', { name: 'Lecture', exact: true }).click();
    await page.waitForFunction(() => window.zarnMusique?.etat?.()?.joue === true);
    await page.getByRole('button', { name: 'Couper la musique' }).click();
    await page.waitForFunction(() => window.zarnMusique?.etat?.()?.joue === false);
    await expect(page.getByRole('radio', { name: /^Aucune musique/ }).isChecked()).resolves.toBe(true);
  });

  test('embeds a pasted playlist from a fixed host, and refuses an unknown link', async ({ zarn, page }) => {
    await hors_ligne(page, zarn);
    await ouvrir(page, zarn, '#/reglages/sons', { 'zarn-rythme': 'coupe' });
    // The page allows frames from the players' hosts only.
    const rep = await page.request.get(zarn.base + '/');
    const cadres = (rep.headers()['content-security-policy'] ?? '')
      .split(';')
      .map((d) => d.trim())
      .find((d) => d.startsWith('frame-src '));
    expect(cadres?.split(/\s+/).slice(1)).toEqual(HOTES_LECTEURS);

    const champ = page.getByLabel('Lien de la playlist');
    await champ.fill('https://open.spotify.com/show/37i9dQZF1DXcBWIGoYBM5M');
    await page.getByRole('button', { name: 'Écouter', exact: true }).click();
    await page.getByText("Ce lien n'est pas reconnu. Colle un lien YouTube Music, YouTube, Spotify ou Deezer.").waitFor();
    await expect(page.getByRole('radio', { name: /^Aucune musique/ }).isChecked()).resolves.toBe(true);
    await expect(page.locator('iframe').count()).resolves.toBe(0);

    await champ.fill(`  https://open.spotify.com/intl-fr/playlist/${PLAYLIST}?si=abc  `);
    await champ.press('Enter');
    await page.getByText("C'est prêt : le lecteur est en bas de l'écran.").waitFor();
    const cadre_lecteur = page.locator('.musique-integre iframe');
    await expect(cadre_lecteur.getAttribute('src')).resolves.toBe(`https://open.spotify.com/embed/playlist/${PLAYLIST}`);
    await expect(cadre_lecteur.getAttribute('sandbox')).resolves.toContain('allow-scripts');
    await expect(cadre_lecteur.getAttribute('allow')).resolves.toContain('encrypted-media');
    await expect(cadre_lecteur.getAttribute('name')).resolves.toBe('zarn-lecteur');
    await expect(page.getByRole('radio', { name: /^Une playlist par lien/ }).isChecked()).resolves.toBe(true);
    await capturer(page, FICHIER, 'lien');

    // The player follows every screen, and stays after a reload.
    await ouvrir(page, zarn, '#/');
    await expect(cadre_lecteur.getAttribute('src')).resolves.toBe(`https://open.spotify.com/embed/playlist/${PLAYLIST}`);
    expect(await axe(page)).toEqual([]);
    await page.getByRole('button', { name: 'Musique', exact: true }).click();
    await page.getByRole('button', { name: 'Couper la musique' }).click();
    await expect(page.locator('iframe').count()).resolves.toBe(0);
  });
});
