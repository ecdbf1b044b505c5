// "Compte et sauvegarde" against the real zarn and the fake cloud service: the address checked
// before it is sent, sign-in through the service's page, credits, sync, the key and its QR code,
// the twelve words on a device whose account already holds data (never kept by the drafts
// script), erase after confirmation, and what an erase says when its reply is lost, when the notice
// to the other devices is not left yet, or on a device without the key; a picture kept on this
// device named with a link to it; and the header's indicator and sign-in offer.
import { execFileSync } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { entropyToMnemonic, wordlists } from 'bip39';
import { describe } from 'vitest';
import { ARTEFACTS, capturer, demarrer_faux_nuage, demarrer_zarn, expect, ouvrir, ouvrir_contexte, test, type Serveur } from './harnais';
import { axe, mots_coupes, poser_theme, sous_le_coin } from './mesures';
import { creer_projet } from './projet';

const FICHIER = 'compte';
// The background loop stays out of the way: every run here is asked for.
const BOUCLE_LENTE = { ZARN_COMPTE_BOUCLE_S: '3600,3600' };

const section = (page: Page) => page.locator('section.compte-nuage');
const PROFIL_VIDE = { genre: null, tons: [], monde: null, theme: null, heros: null };

// A call of a zarn's API from the test itself, outside any page: what another window or the
// background loop would do. Answers the reply's JSON, and fails on anything but 200.
async function appel(s: Serveur, methode: 'GET' | 'POST', chemin: string, corps?: unknown): Promise<unknown> {
  const entetes: Record<string, string> = { 'x-zarn-jeton': s.jeton };
  if (corps !== undefined) entetes['content-type'] = 'application/json';
  const r = await fetch(s.base + '/api' + chemin, {
    method: methode,
    headers: entetes,
    body: corps === undefined ? undefined : JSON.stringify(corps),
  });
  const texte = await r.text();
  expect(r.status, `${chemin} : ${texte}`).toBe(200);
  return JSON.parse(texte);
}

// The sign-in as the settings start it, the service's page answered as the browser would: it sends
// the browser back to zarn's return page.
async function connecter_par_api(s: Serveur): Promise<void> {
  const { lien_connexion } = (await appel(s, 'POST', '/compte/connexion')) as { lien_connexion: string | null };
  expect(lien_connexion).toBeTruthy();
  const retour = await fetch(lien_connexion!);
  expect(retour.url.startsWith(s.base + '/api/compte/retour?')).toBe(true);
  await expect.poll(async () => ((await appel(s, 'GET', '/compte')) as { connecte: boolean }).connecte).toBe(true);
}
const bandeau = (page: Page) => page.locator('header.bandeau');

// The sign-in link shown while the sign-in waits, opened as the browser would: the service's page
// sends it back to zarn, which answers with its return page.
async function consentir(page: Page, base: string): Promise<void> {
  const lien = await section(page).getByRole('link', { name: 'Ouvrir la page à la main' }).getAttribute('href');
  expect(lien).toBeTruthy();
  const retour = await page.context().newPage();
  await retour.goto(lien!);
  expect(retour.url().startsWith(base + '/api/compte/retour?')).toBe(true);
  await retour.close();
}

describe('cloud account', () => {
  test('address, sign-in, credits, sync, key and QR, erase', async ({ navigateur }) => {
    const nuage = await demarrer_faux_nuage();
    const zarn = await demarrer_zarn(BOUCLE_LENTE);
    const { contexte, page } = await ouvrir_contexte(navigateur, zarn);
    try {
      const adresses: string[] = [];
      page.on('request', (q) => q.method() === 'POST' && q.url().endsWith('/api/compte/adresse') && adresses.push(q.postData() ?? ''));
      await ouvrir(page, zarn, '#/reglages/compte');
      await section(page).getByText("Aucun serveur en ligne n'est réglé", { exact: false }).waitFor();
      // No service: the header shows nothing of the account.
      await expect(bandeau(page).locator('.compte-offre, .compte-indicateur').count()).resolves.toBe(0);
      expect(await axe(page)).toEqual([]);
      await capturer(page, FICHIER, 'compte-sans-adresse');

      // Refused here, with the server's own rule: nothing is sent.
      const champ = section(page).getByRole('textbox', { name: 'Adresse du serveur en ligne' });
      for (const mauvaise of ['nuage.exemple', 'http://exemple.fr', 'https://moi@nuage.exemple']) {
        await champ.fill(mauvaise);
        await champ.press('Enter');
        await section(page).getByText('Cette adresse ne convient pas', { exact: false }).waitFor();
      }
      expect(adresses).toEqual([]);
      await capturer(page, FICHIER, 'compte-adresse-refusee');

      // http to this computer is accepted, as the server accepts it; the trailing "/" goes.
      await champ.fill(`  ${nuage.adresse}/ `);
      await champ.press('Enter');
      await section(page).getByText('Adresse enregistrée.').waitFor();
      expect(adresses).toEqual([JSON.stringify({ adresse: nuage.adresse })]);
      // Signed out with a service: the header offers the sign-in.
      await bandeau(page).getByRole('button', { name: 'Se connecter' }).waitFor();

      // Sign-in from the keyboard, through the service's page.
      const connecter = section(page).getByRole('button', { name: 'Me connecter dans mon navigateur' });
      await connecter.focus();
      await page.keyboard.press('Enter');
      await section(page).getByText('Connexion en cours dans ton navigateur…').waitFor();
      await capturer(page, FICHIER, 'compte-attente');
      await consentir(page, zarn.base);
      // The section asks again by itself while the sign-in waits.
      await section(page).getByText('Connecté : auteur@exemple.fr').waitFor();
      await section(page).getByText("L'agent passe par ton compte. Crédits restants ce mois-ci : 100.").waitFor();
      const indicateur = bandeau(page).locator('a.compte-indicateur');
      await expect(indicateur.getAttribute('data-etat')).resolves.toBe('a_jour');
      await expect(indicateur.textContent()).resolves.toContain('En ligne');
      await section(page).getByText('Pas encore synchronisé.', { exact: false }).waitFor();
      for (const theme of ['sombre', 'clair']) {
        await poser_theme(page, theme);
        expect(await axe(page), theme).toEqual([]);
      }
      await poser_theme(page, 'sombre');
      expect(await sous_le_coin(page)).toEqual([]);
      await capturer(page, FICHIER, 'compte-connecte');

      // The first run on an empty account makes the key and sends the project.
      await creer_projet(page, zarn, 'Le Sabre de Kiri');
      await section(page).getByRole('button', { name: 'Synchroniser maintenant' }).click();
      await section(page).getByText('Synchronisation terminée.').waitFor();
      await section(page).getByText('Dernière synchronisation :', { exact: false }).waitFor();
      const etat = await (await page.request.get(zarn.base + '/api/compte')).json();
      expect(etat).toMatchObject({ connecte: true, cle_presente: true, erreur: null });

      // "Link a phone": the QR code as a picture, the twelve words as text, hidden again.
      const relier = section(page).getByRole('button', { name: 'Relier un téléphone' });
      await relier.focus();
      await page.keyboard.press('Enter');
      const qr = section(page).getByRole('img', { name: 'Code QR de ta clé' });
      await qr.waitFor();
      expect(await qr.getAttribute('src')).toMatch(/^data:image\/svg\+xml;charset=utf-8,/);
      // The drawing never enters the page as markup.
      await expect(section(page).locator('svg').count()).resolves.toBe(0);
      const cle = await (await page.request.get(zarn.base + '/api/compte/cle')).json();
      const mots = await section(page).locator('.compte-mots li').allTextContents();
      expect(mots).toEqual(cle.phrase.split(' '));
      expect(mots).toHaveLength(12);
      expect(await axe(page)).toEqual([]);
      await capturer(page, FICHIER, 'compte-cle');
      await section(page).getByRole('button', { name: 'Cacher la clé' }).click();
      await relier.waitFor();
      await expect(section(page).locator('.compte-mots').count()).resolves.toBe(0);

      // Erase, confirmed: the service keeps only the erase's mark and the account is signed out.
      expect((await nuage.controle('/_faux/etat')).paquets).toBeGreaterThan(0);
      await section(page).getByRole('button', { name: 'Effacer mes données en ligne' }).click();
      const dialogue = page.getByRole('dialog', { name: 'Effacer tout ce que le service en ligne garde pour toi ?' });
      await dialogue.waitFor();
      await capturer(page, FICHIER, 'compte-effacer');
      // "Annuler" first: nothing goes.
      await dialogue.getByRole('button', { name: 'Annuler' }).click();
      await dialogue.waitFor({ state: 'detached' });
      expect((await nuage.controle('/_faux/etat')).paquets).toBeGreaterThan(0);
      await section(page).getByRole('button', { name: 'Effacer mes données en ligne' }).click();
      await dialogue.getByRole('button', { name: 'Oui, effacer' }).focus();
      await page.keyboard.press('Enter');
      await section(page).getByText('Tes données en ligne sont effacées.').waitFor();
      await connecter.waitFor();
      // Only the erase's mark stays, so other devices know to send their state again.
      expect((await nuage.controle('/_faux/etat')).paquets).toBe(1);
      await bandeau(page).getByRole('button', { name: 'Se connecter' }).waitFor();
      await capturer(page, FICHIER, 'compte-efface');
    } finally {
      await contexte.close();
      await zarn.arreter();
      await nuage.arreter();
    }
  });

  test('an account that already holds data asks for the twelve words, which no draft keeps', async ({ navigateur }) => {
    const nuage = await demarrer_faux_nuage();
    // Another device's packet: the account is not empty, so this device may not make a key.
    await nuage.controle('/_faux/deposer', { appareil: 'telephone', donnees: 'AAAAAAAAAAAA' });
    const zarn = await demarrer_zarn({ ...BOUCLE_LENTE, ZARN_NUAGE_ADRESSE: nuage.adresse });
    const { contexte, page } = await ouvrir_contexte(navigateur, zarn);
    const phrase = entropyToMnemonic('00112233445566778899aabbccddeeff', wordlists.french);
    try {
      // The header's offer starts the sign-in and leads to the section.
      await ouvrir(page, zarn, '#/');
      await bandeau(page).getByRole('button', { name: 'Se connecter' }).click();
      await page.waitForURL(/#\/reglages\/compte$/);
      await section(page).getByText('Connexion en cours dans ton navigateur…').waitFor();
      await consentir(page, zarn.base);
      await section(page).getByText('Connecté : auteur@exemple.fr').waitFor();

      await section(page).getByRole('button', { name: 'Synchroniser maintenant' }).click();
      await section(page).getByText('Ton compte garde déjà des données', { exact: false }).first().waitFor();
      await expect(bandeau(page).locator('a.compte-indicateur').getAttribute('data-etat')).resolves.toBe('erreur');
      // While the key is missing, only what to do is said: no run to start, no first run to wait for.
      await expect(section(page).getByRole('button', { name: 'Synchroniser maintenant' }).count()).resolves.toBe(0);
      await expect(section(page).getByText('dans un instant', { exact: false }).count()).resolves.toBe(0);
      for (const theme of ['sombre', 'clair']) {
        await poser_theme(page, theme);
        expect(await axe(page), theme).toEqual([]);
      }
      await poser_theme(page, 'sombre');
      await capturer(page, FICHIER, 'compte-cle-attendue');

      // The drafts script is at work on this page: the address field's draft is kept...
      const adresse = section(page).getByRole('textbox', { name: 'Adresse du serveur en ligne' });
      await adresse.click();
      await adresse.press('End');
      await page.keyboard.type('/brouillon');
      // ...but the twelve words, typed key by key and left unsent, are not.
      const mots = section(page).getByRole('textbox', { name: 'Les 12 mots, séparés par des espaces' });
      await mots.click();
      await page.keyboard.type(phrase);
      await capturer(page, FICHIER, 'compte-mots-tapes');
      const stockage = () => page.evaluate(() => Object.entries(localStorage).map(([k, v]) => `${k}=${v}`.normalize('NFC')));
      await expect.poll(async () => (await stockage()).some((x) => x.startsWith('zarn-brouillon:') && x.includes('/brouillon'))).toBe(true);
      await page.reload();
      await section(page).getByText('Connecté : auteur@exemple.fr').waitFor();
      const apres = await stockage();
      const distinctifs = phrase
        .normalize('NFC')
        .split(' ')
        .filter((m) => m.length > 5);
      for (const x of apres) {
        expect(x).not.toContain(phrase.normalize('NFC'));
        for (const m of distinctifs) expect(x, m).not.toContain(m);
      }
      await expect(section(page).getByRole('textbox', { name: 'Les 12 mots, séparés par des espaces' }).inputValue()).resolves.toBe('');
      // Nor is it dictated (the words would travel to a transcriber): the microphone that the
      // settings search gets is not offered there.
      const micro = page.locator('.dictee-micro');
      await page.getByRole('searchbox', { name: 'Chercher un réglage' }).focus();
      await expect.poll(() => micro.isVisible()).toBe(true);
      await section(page).getByRole('textbox', { name: 'Les 12 mots, séparés par des espaces' }).focus();
      await expect.poll(() => micro.isVisible()).toBe(false);

      // Eleven words: refused with the sentence of its code, and the field keeps what was typed.
      const champ = section(page).getByRole('textbox', { name: 'Les 12 mots, séparés par des espaces' });
      await champ.fill(phrase.split(' ').slice(0, 11).join(' '));
      await champ.press('Enter');
      await section(page).getByText("Ces 12 mots ne forment pas une clé valable. Vérifie l'orthographe et l'ordre.").waitFor();
      await capturer(page, FICHIER, 'compte-mots-refuses');
      // The twelve, with odd blanks: taken, the field emptied and gone, the key shown as typed.
      await champ.fill(`  ${phrase.split(' ').join('   ')} `);
      await section(page).getByRole('button', { name: 'Valider' }).click();
      await section(page).getByText('Clé enregistrée. La synchronisation reprend avec elle.').waitFor();
      await expect(champ.count()).resolves.toBe(0);
      await section(page).getByRole('button', { name: 'Relier un téléphone' }).click();
      const montres = await section(page).locator('.compte-mots li').allTextContents();
      expect(montres.map((m) => m.normalize('NFC'))).toEqual(phrase.normalize('NFC').split(' '));
      for (const x of await stockage()) for (const m of distinctifs) expect(x, m).not.toContain(m);
    } finally {
      await contexte.close();
      await zarn.arreter();
      await nuage.arreter();
    }
  });

  test('an erase says what happened: a reply lost, the notice not yet left, a device without the key', async ({ navigateur }) => {
    const nuage = await demarrer_faux_nuage();
    const zarn = await demarrer_zarn({ ...BOUCLE_LENTE, ZARN_NUAGE_ADRESSE: nuage.adresse });
    const autre = await demarrer_zarn({ ...BOUCLE_LENTE, ZARN_NUAGE_ADRESSE: nuage.adresse });
    const { contexte, page } = await ouvrir_contexte(navigateur, zarn);
    const { contexte: contexte_autre, page: page_autre } = await ouvrir_contexte(navigateur, autre);
    const effacer = async (p: Page) => {
      await section(p).getByRole('button', { name: 'Effacer mes données en ligne' }).click();
      const dialogue = p.getByRole('dialog', { name: 'Effacer tout ce que le service en ligne garde pour toi ?' });
      await dialogue.getByRole('button', { name: 'Oui, effacer' }).click();
      await dialogue.waitFor({ state: 'detached' });
    };
    const paquets = async () => (await nuage.controle('/_faux/etat')).paquets;
    try {
      await connecter_par_api(zarn);
      await creer_projet(page, zarn, 'Le Sabre de Kiri');
      expect(await appel(zarn, 'POST', '/compte/synchroniser')).toMatchObject({ erreur: null, cle_presente: true });
      expect(await paquets()).toBeGreaterThan(0);
      await ouvrir(page, zarn, '#/reglages/compte');
      await section(page).getByText('Connecté : auteur@exemple.fr').waitFor();

      // The delete's reply lost: the store may have been emptied, and that is what is said; the
      // author stays signed in and may erase again.
      await nuage.controle('/_faux/panne', { methode: 'DELETE', chemin: '/synchro/paquets', fermer: true, apres: true });
      await effacer(page);
      await section(page).getByText("Le service n'a pas répondu à l'effacement", { exact: false }).waitFor();
      await expect(section(page).getByText('Zarn réessaiera tout seul', { exact: false }).count()).resolves.toBe(0);
      await expect(section(page).getByText('Tes données en ligne sont effacées.').count()).resolves.toBe(0);
      await section(page).getByText('Connecté : auteur@exemple.fr').waitFor();
      expect(await axe(page)).toEqual([]);
      await capturer(page, FICHIER, 'compte-effacement-incertain');

      // Erased again, the notice to the other devices cut on its way: not done, still signed in.
      await nuage.controle('/_faux/panne', { methode: 'POST', chemin: '/synchro/paquets', fermer: true });
      await effacer(page);
      await section(page).getByText('mais tes autres appareils n', { exact: false }).waitFor();
      await section(page).getByText('Connecté : auteur@exemple.fr').waitFor();
      expect(await paquets()).toBe(0);
      expect(await axe(page)).toEqual([]);
      await capturer(page, FICHIER, 'compte-effacement-inacheve');
      // The next run leaves the notice, alone, then signs out.
      await section(page).getByRole('button', { name: 'Synchroniser maintenant' }).click();
      await section(page).getByRole('button', { name: 'Me connecter dans mon navigateur' }).waitFor();
      expect(await paquets()).toBe(1);

      // Another device signed in to the account without its twelve words: the erase asks for the
      // key first, by the field that takes it, and nothing is erased.
      await connecter_par_api(autre);
      await ouvrir(page_autre, autre, '#/reglages/compte');
      await section(page_autre).getByText('Connecté : auteur@exemple.fr').waitFor();
      await effacer(page_autre);
      await section(page_autre).getByText("Pour effacer tes données en ligne, donne d'abord ici ta clé", { exact: false }).waitFor();
      await section(page_autre).getByRole('textbox', { name: 'Les 12 mots, séparés par des espaces' }).waitFor();
      expect(await paquets()).toBe(1);
      expect(await axe(page_autre)).toEqual([]);
      await capturer(page_autre, FICHIER, 'compte-effacement-sans-cle');
    } finally {
      await contexte.close();
      await contexte_autre.close();
      await zarn.arreter();
      await autre.arreter();
      await nuage.arreter();
    }
  });

  test('a world picture kept on this device is named, with a link to where it is replaced', async ({ navigateur }) => {
    const nuage = await demarrer_faux_nuage();
    const env = { ...BOUCLE_LENTE, ZARN_NUAGE_ADRESSE: nuage.adresse };
    // A data folder that outlives one start: the first makes the database, then, zarn stopped, it
    // takes what an older version stored without cleaning (a tag left open) and no cleaning recorded.
    const donnees = mkdtempSync(join(tmpdir(), 'zarn-e2e-images-'));
    const premier = await demarrer_zarn({ ...env, ZARN_DONNEES: donnees });
    await premier.arreter();
    const svg = Buffer.from('<svg xmlns="http://www.w3.org/2000/svg"><g><rect width="4"/></svg>').toString('hex');
    execFileSync('sqlite3', [
      join(donnees, 'zarn.sqlite'),
      "INSERT INTO manga (titre) VALUES ('Le Sabre de Kiri');" +
        'INSERT INTO lore_image (manga_id, nom, genre_image, largeur, hauteur, origine, image) ' +
        `VALUES ((SELECT max(id) FROM manga), 'Carte du vieux port', 'image/svg+xml', 400, 300, 'import', X'${svg}');` +
        "DELETE FROM synchro_etat WHERE cle = 'nettoyage_svg';",
    ]);
    const zarn = await demarrer_zarn({ ...env, ZARN_DONNEES: donnees });
    const { contexte, page } = await ouvrir_contexte(navigateur, zarn);
    try {
      await ouvrir(page, zarn, '#/reglages/compte');
      await section(page).getByRole('button', { name: 'Me connecter dans mon navigateur' }).click();
      await consentir(page, zarn.base);
      await section(page).getByText('Connecté : auteur@exemple.fr').waitFor();
      // Named before any run: the start found it; a run goes through all the same.
      const lien = section(page).getByRole('link', { name: '« Carte du vieux port » dans « Le Sabre de Kiri »' });
      await lien.waitFor();
      await section(page).getByText('Ces images restent sur cet appareil', { exact: false }).waitFor();
      await section(page).getByRole('button', { name: 'Synchroniser maintenant' }).click();
      await section(page).getByText('Synchronisation terminée.').waitFor();
      await lien.waitFor();
      for (const theme of ['sombre', 'clair']) {
        await poser_theme(page, theme);
        expect(await axe(page), theme).toEqual([]);
      }
      await poser_theme(page, 'sombre');
      expect(await sous_le_coin(page)).toEqual([]);
      await lien.scrollIntoViewIfNeeded();
      await capturer(page, FICHIER, 'compte-images-a-remplacer');
      // From the keyboard, to the project's world, where the picture is replaced or removed.
      await lien.focus();
      await page.keyboard.press('Enter');
      await page.waitForURL(/#\/m\/\d+\/univers$/);
    } finally {
      await contexte.close();
      await zarn.arreter();
      await nuage.arreter();
      rmSync(donnees, { recursive: true, force: true });
    }
  });

  test('the home screen left open shows the project a sync brings, with no timer of its own on the list', async ({ navigateur }) => {
    const nuage = await demarrer_faux_nuage();
    const env = { ...BOUCLE_LENTE, ZARN_NUAGE_ADRESSE: nuage.adresse };
    const a = await demarrer_zarn(env);
    const b = await demarrer_zarn(env);
    const { contexte, page } = await ouvrir_contexte(navigateur, b);
    try {
      // The first device: signed in, a project, a run that makes the key and sends it.
      await connecter_par_api(a);
      await appel(a, 'POST', '/mangas/nouveau', { titre: 'Le Sabre de Kiri', profil: PROFIL_VIDE });
      expect(await appel(a, 'POST', '/compte/synchroniser')).toMatchObject({ erreur: null, cle_presente: true });
      const { phrase } = (await appel(a, 'GET', '/compte/cle')) as { phrase: string };
      // This device: signed in with the account's key, no run yet.
      await connecter_par_api(b);
      expect(await appel(b, 'POST', '/compte/cle', { phrase })).toMatchObject({ erreur: null, derniere_synchro: null });

      // Time moves only when the test moves it.
      await page.clock.install();
      await page.clock.pauseAt(Date.now() + 1000);
      await ouvrir(page, b, '#/');
      await page.getByRole('button', { name: 'Créer une histoire' }).waitFor();
      await bandeau(page).locator('a.compte-indicateur').waitFor();
      const listes: string[] = [];
      page.on('request', (q) => new URL(q.url()).pathname === '/api/mangas' && listes.push(q.method()));
      // The account's state is asked again at its pace; while no run ends, the list is not.
      const lectures_compte = () => page.waitForResponse((r) => new URL(r.url()).pathname === '/api/compte');
      let lue = lectures_compte();
      await page.clock.runFor(60_000);
      await lue;
      expect(listes).toEqual([]);

      // A run goes on this device while the page stays open (the background loop, as here asked
      // for outside the page): it brings the project.
      expect(await appel(b, 'POST', '/compte/synchroniser')).toMatchObject({ erreur: null });
      lue = lectures_compte();
      await page.clock.runFor(60_000);
      await lue;
      await page.locator('.carte-projet', { hasText: 'Le Sabre de Kiri' }).waitFor();
      await expect(page.getByRole('button', { name: 'Créer une histoire' }).count()).resolves.toBe(0);
      await page.getByText("Choisis celui sur lequel tu travailles aujourd'hui.").waitFor();
      expect(listes).toEqual(['GET']);
      await capturer(page, FICHIER, 'accueil-apres-synchro');
    } finally {
      await contexte.close();
      await a.arreter();
      await b.arreter();
      await nuage.arreter();
    }
  });

  // The four states the header shows of a signed-in account, each brought about through the real
  // sync against the fake service: before any run, a run held inside its fetch, a run the service
  // refused, and one it never answered.
  test('on a phone the header keeps whole words on one row and the settings in view, in every state and language', async ({
    navigateur,
  }) => {
    const nuage = await demarrer_faux_nuage();
    const zarn = await demarrer_zarn({ ...BOUCLE_LENTE, ZARN_NUAGE_ADRESSE: nuage.adresse });
    const { contexte, page } = await ouvrir_contexte(navigateur, zarn);
    try {
      await ouvrir(page, zarn, '#/');
      await bandeau(page).getByRole('button', { name: 'Se connecter' }).click();
      await section(page).getByText('Connexion en cours dans ton navigateur…').waitFor();
      await consentir(page, zarn.base);
      await section(page).getByText('Connecté : auteur@exemple.fr').waitFor();
      // Inside a project the header has all it can hold: back, an idea, search, the account, the
      // settings.
      const m = await creer_projet(page, zarn, 'Le Sabre de Kiri');
      const hauteur = () => bandeau(page).evaluate((b) => b.getBoundingClientRect().height);
      const synchroniser = () => page.request.post(zarn.base + '/api/compte/synchroniser');
      const etat_compte = async () => (await (await page.request.get(zarn.base + '/api/compte')).json()) as { en_cours: boolean };
      let en_cours: ReturnType<typeof synchroniser> | null = null;
      const etats: Array<[string, () => Promise<void>]> = [
        ['a_jour', async () => {}],
        [
          'en_cours',
          async () => {
            await nuage.controle('/_faux/retenir', { retenir: true });
            en_cours = synchroniser();
            await expect.poll(async () => (await etat_compte()).en_cours).toBe(true);
          },
        ],
        [
          'erreur',
          async () => {
            await nuage.controle('/_faux/retenir', { retenir: false });
            await en_cours;
            await nuage.controle('/_faux/panne', { chemin: '/synchro/paquets', statut: 500, premier_seulement: false });
            await synchroniser();
          },
        ],
        [
          'hors_ligne',
          async () => {
            await nuage.controle('/_faux/effacer_pannes');
            await nuage.controle('/_faux/panne', { chemin: '/synchro/paquets', fermer: true, premier_seulement: false });
            await synchroniser();
          },
        ],
      ];
      const fautes: string[] = [];
      for (const [etat, amener] of etats) {
        await amener();
        for (const langue of ['fr', 'en', 'es', 'pt', 'de', 'it']) {
          await ouvrir(page, zarn, `#/m/${m}/histoire`, { 'zarn-langue': langue });
          const indicateur = bandeau(page).locator('a.compte-indicateur');
          await expect.poll(() => indicateur.getAttribute('data-etat')).toBe(etat);
          await bandeau(page).locator('.bandeau-chercher').waitFor();
          const une_rangee = await hauteur();
          for (const largeur of [360, 390, 430, 700]) {
            const ici = `${etat} ${langue} ${largeur} px`;
            await page.setViewportSize({ width: largeur, height: 844 });
            // No sideways scroll, and the settings wholly on the screen.
            const debord = await page.evaluate(() => document.documentElement.scrollWidth - document.documentElement.clientWidth);
            if (debord > 0) fautes.push(`${ici} : la page défile de ${debord} px`);
            const reglages = await bandeau(page)
              .locator('.bandeau-reglages')
              .evaluate((e) => {
                const r = e.getBoundingClientRect();
                return { gauche: r.left, droite: r.right };
              });
            if (reglages.gauche < 0 || reglages.droite > largeur) fautes.push(`${ici} : Réglages hors de l'écran (${reglages.droite} px)`);
            for (const f of await mots_coupes(page, 'header.bandeau')) fautes.push(`${ici} : ${f}`);
            const h = await hauteur();
            if (h > une_rangee) fautes.push(`${ici} : le bandeau passe de ${une_rangee} à ${h} px`);
            // The state is a word in view, not only a tooltip.
            const mot = indicateur.locator('span:not(.compte-point, .sr-only)');
            if ((await mot.evaluate((e) => e.getBoundingClientRect().width)) <= 1) fautes.push(`${ici} : état sans mot`);
            // Back, an idea, search and settings keep their words for screen readers.
            for (const [classe, cle] of [
              ['.bandeau-retour', 'bandeau.retour'],
              ['.bandeau-idee', 'bandeau.idee'],
              ['.bandeau-chercher', 'bandeau.chercher'],
              ['.bandeau-reglages', 'bandeau.reglages'],
            ]) {
              const nom = await bandeau(page)
                .locator(classe)
                .evaluate((e) => e.textContent?.trim());
              if (!nom) fautes.push(`${ici} : ${cle} sans nom`);
            }
          }
          // The longest words, as the author sees them on the narrowest phone.
          if (langue === 'es' || langue === 'it') {
            await page.setViewportSize({ width: 360, height: 844 });
            await bandeau(page).screenshot({ path: join(ARTEFACTS, FICHIER, `bandeau-${etat}-${langue}-360.png`), animations: 'disabled' });
          }
          await page.setViewportSize({ width: 1280, height: 820 });
        }
      }
      expect(fautes, fautes.join('\n')).toEqual([]);
      await nuage.controle('/_faux/effacer_pannes');
      await ouvrir(page, zarn, `#/m/${m}/histoire`, { 'zarn-langue': 'fr' });
      await expect(bandeau(page).getByRole('button', { name: 'Chercher' }).count()).resolves.toBe(1);
      await expect(bandeau(page).getByRole('link', { name: 'Réglages' }).count()).resolves.toBe(1);
      await capturer(page, FICHIER, 'bandeau');
      await page.setViewportSize({ width: 360, height: 844 });
      await expect(bandeau(page).getByRole('button', { name: 'Chercher' }).count()).resolves.toBe(1);
      await expect(bandeau(page).getByRole('button', { name: '← Retour' }).count()).resolves.toBe(1);
      await page.screenshot({ path: join(ARTEFACTS, FICHIER, 'bandeau-360x844.png'), animations: 'disabled' });
      await page.setViewportSize({ width: 1280, height: 820 });
    } finally {
      await contexte.close();
      await zarn.arreter();
      await nuage.arreter();
    }
  });
});
