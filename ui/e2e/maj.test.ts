// Updates against the real zarn and the fake update host: the automatic checks and the
// new-version notice ("Plus tard" remembered), the check on request, the hidden test channel, and,
// with the test build whose engine has an installer platform, what is new after an upgrade and
// the interface package.
import { createHash } from 'node:crypto';
import { mkdirSync, mkdtempSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Browser, Page } from 'playwright-core';
import { describe } from 'vitest';
import { capturer, demarrer_zarn, expect, ouvrir, ouvrir_contexte, TELEPHONE, GRAND, test, type Serveur } from './harnais';
import { demarrer_hote_maj, manifeste, type HoteMaj } from './hote_maj';
import { axe, sous_le_coin } from './mesures';

const VERSION = '/version.json';

// A fake host, a zarn pointed at it and a page; everything stopped at the end.
async function avec_hote(
  navigateur: Browser,
  corps: (h: HoteMaj, z: Serveur, page: Page) => Promise<void>,
  options: { env?: Record<string, string>; programme?: string; avant?: (h: HoteMaj) => Promise<Record<string, string>> } = {},
) {
  const hote = await demarrer_hote_maj();
  let zarn: Serveur | undefined;
  try {
    const env = { ZARN_MAJ_ADRESSE: hote.manifeste, ...(options.env ?? {}), ...((await options.avant?.(hote)) ?? {}) };
    zarn = await demarrer_zarn(env, options.programme);
    const { contexte, page } = await ouvrir_contexte(navigateur, zarn);
    try {
      await corps(hote, zarn, page);
    } catch (e) {
      console.error(zarn.etat());
      throw e;
    } finally {
      await contexte.close();
    }
  } finally {
    await zarn?.arreter();
    await hote.arreter();
  }
}

const avis = (page: Page) => page.locator('.avis-maj');

describe('updates', () => {
  test('announces a newer version at opening, and "Plus tard" silences it across a reload', async ({ navigateur }) => {
    await avec_hote(navigateur, async (hote, zarn, page) => {
      await hote.publier(VERSION, manifeste('9.0.0', { notes: 'Des calques pour la carte.' }));
      await ouvrir(page, zarn, '#/');
      await avis(page).getByText('Nouvelle version disponible : 9.0.0').waitFor();
      await capturer(page, 'maj', 'avis');
      // The corner buttons stay free, and the notice passes axe.
      await page.setViewportSize(TELEPHONE);
      await expect.poll(() => sous_le_coin(page)).toEqual([]);
      await page.setViewportSize(GRAND);
      expect(await axe(page)).toEqual([]);

      // No installer here: the download page opens through the server.
      const ouvrir_page = page.waitForResponse((r) => r.url().endsWith('/api/mise-a-jour/ouvrir'));
      await avis(page).getByRole('button', { name: 'Ouvrir la page de téléchargement' }).click();
      expect(await (await ouvrir_page).json()).toBe(true);
      await expect.poll(() => page.getByText('Copie ce lien dans ton navigateur :').count()).toBe(0);

      // "Plus tard" from the keyboard.
      await avis(page).getByRole('button', { name: 'Plus tard' }).focus();
      await page.keyboard.press('Enter');
      await expect.poll(() => avis(page).count()).toBe(0);
      expect(await page.evaluate(() => localStorage.getItem('zarn-maj-ignoree'))).toBe('9.0.0');

      // After a reload the check runs again and finds 9.0.0, which stays unannounced.
      const avant = await hote.demandes(VERSION);
      const verifie = page.waitForResponse((r) => r.url().includes('/api/mise-a-jour?auto=true'));
      await page.reload();
      expect((await (await verifie).json()).nouvelle.version).toBe('9.0.0');
      expect(await hote.demandes(VERSION)).toBeGreaterThan(avant);
      expect(await avis(page).count()).toBe(0);

      // A later version is announced again.
      await hote.publier(VERSION, manifeste('9.1.0'));
      await page.reload();
      await avis(page).getByText('Nouvelle version disponible : 9.1.0').waitFor();
    });
  });

  test('retries a failed automatic check 20 s later, and never checks by itself when that is off', async ({ navigateur }) => {
    await avec_hote(navigateur, async (hote, zarn, page) => {
      // Nothing published yet: the checks fail. Time only moves when the test moves it.
      await page.clock.install();
      await page.clock.pauseAt(Date.now() + 1000);
      // The check of the page before the reload may answer after it, its body gone with that page:
      // only a check whose answer can be read counts.
      const echouee = page.waitForResponse(
        async (r) => r.url().includes('/api/mise-a-jour?auto=true') && (await r.json().catch(() => null)) !== null,
      );
      await page.reload();
      expect((await (await echouee).json()).echec).toBe(true);
      await hote.publier(VERSION, manifeste('9.0.0'));
      const n = await hote.demandes(VERSION);
      await page.clock.runFor(20_000);
      await avis(page).getByText('Nouvelle version disponible : 9.0.0').waitFor();
      expect(await hote.demandes(VERSION)).toBe(n + 1);
      // Once one succeeded, the next is a day later.
      await page.clock.runFor(20_000 * 15);
      expect(await hote.demandes(VERSION)).toBe(n + 1);

      // Turned off: nothing reaches the host, however long the page stays open.
      await page.evaluate(() => localStorage.setItem('zarn-maj-auto', 'non'));
      await ouvrir(page, zarn, '#/reglages/maj');
      const auto = page.getByRole('checkbox', { name: 'Vérifier au démarrage' });
      await auto.waitFor();
      expect(await auto.isChecked()).toBe(false);
      await page.clock.runFor(20_000 * 20);
      // A day later: every timer due by then fires once, without stepping through each second.
      await page.clock.fastForward(24 * 3600 * 1000);
      expect(await hote.demandes(VERSION)).toBe(n + 1);
      // Turned back on in the settings, the next turn checks.
      await auto.check();
      expect(await page.evaluate(() => localStorage.getItem('zarn-maj-auto'))).toBe('oui');
      await page.clock.runFor(20_000);
      await expect.poll(() => hote.demandes(VERSION)).toBe(n + 2);
    });
  });

  test('checks on request: a newer version with its notes as text, the latest version, no connection', async ({ navigateur }) => {
    await avec_hote(navigateur, async (hote, zarn, page) => {
      await hote.publier(VERSION, manifeste('9.0.0', { notes: 'Plus rapide. <b>Nouveau</b> : les calques.' }));
      await ouvrir(page, zarn, '#/reglages/maj', { 'zarn-maj-auto': 'non' });
      const resultat = page.locator('.maj-resultat');
      const verifier = page.getByRole('button', { name: 'Vérifier les mises à jour' });
      await verifier.click();
      await resultat.getByText('Nouvelle version disponible : 9.0.0').waitFor();
      // The notes are text: the markup shows as typed and makes no element.
      await resultat.getByText('Plus rapide. <b>Nouveau</b> : les calques.').waitFor();
      expect(await resultat.locator('b').count()).toBe(0);
      await capturer(page, 'maj', 'nouvelle-version');
      expect(await axe(page)).toEqual([]);

      await hote.publier(VERSION, manifeste('0.1.6'));
      await verifier.click();
      await resultat.getByText('Tu as la dernière version.').waitFor();
      await capturer(page, 'maj', 'a-jour');

      await hote.panne(VERSION, { statut: 503 });
      await verifier.click();
      await resultat.getByText("Impossible de vérifier pour l'instant (pas de connexion ?). Zarn marche quand même.").waitFor();
      await capturer(page, 'maj', 'echec');
    });
  });

  test('reveals the test channel on the seventh press of the version line, for good', async ({ navigateur }) => {
    await avec_hote(navigateur, async (hote, zarn, page) => {
      await hote.publier(VERSION, manifeste('0.1.6'));
      await hote.publier('/version-essai.json', manifeste('9.5.0-essai.1'));
      await ouvrir(page, zarn, '#/reglages/maj', { 'zarn-maj-auto': 'non' });
      const ligne = page.getByRole('button', { name: /^Zarn, version \d+\.\d+\.\d+$/ });
      const canal = page.getByRole('checkbox', { name: "Canal d'essai : recevoir les versions avant tout le monde" });
      await ligne.focus();
      for (let i = 0; i < 6; i++) await page.keyboard.press('Enter');
      expect(await canal.count()).toBe(0);
      expect(await page.getByText('Réglage caché débloqué.').count()).toBe(0);
      expect(await page.evaluate(() => localStorage.getItem('zarn-maj-canal-visible'))).toBeNull();
      await page.keyboard.press('Enter');
      await page.getByText('Réglage caché débloqué.').waitFor();
      await canal.waitFor();
      expect(await page.evaluate(() => localStorage.getItem('zarn-maj-canal-visible'))).toBe('oui');
      await capturer(page, 'maj', 'canal-debloque');

      expect(await canal.isChecked()).toBe(false);
      await canal.focus();
      await page.keyboard.press('Space');
      await expect.poll(() => canal.isChecked()).toBe(true);
      const lu = await page.request.get(zarn.base + '/api/mise-a-jour/canal');
      expect(await lu.json()).toEqual({ essai: true });
      await page.getByRole('button', { name: 'Vérifier les mises à jour' }).click();
      await page.locator('.maj-resultat').getByText('Nouvelle version disponible : 9.5.0-essai.1').waitFor();

      await page.reload();
      await canal.waitFor();
      await expect.poll(() => canal.isChecked()).toBe(true);
      expect(await page.getByText('Réglage caché débloqué.').count()).toBe(0);
    });
  });

  test('finds the update settings through the search', async ({ page, zarn }) => {
    await ouvrir(page, zarn, '#/reglages');
    await page.getByRole('searchbox', { name: 'Chercher un réglage' }).fill('vérifier au démarrage');
    const resultat = page.locator('.reglages-resultats li');
    await expect.poll(() => resultat.count()).toBe(1);
    expect(await resultat.first().textContent()).toContain('Mises à jour › Vérifier au démarrage');
    await resultat.first().getByRole('link', { name: 'Ouvrir' }).click();
    expect(page.url()).toMatch(/#\/reglages\/maj$/);
    // Without an update address, a check says so rather than "up to date".
    await page.getByRole('button', { name: 'Vérifier les mises à jour' }).click();
    await page
      .getByText("Aucune adresse de mise à jour n'est réglée sur cet ordinateur : Zarn ne cherche pas de nouvelle version.")
      .waitFor();
  });
});

describe('updates with an installer platform', () => {
  // The platform's folders, filled before the start as an earlier run would have left them.
  function dossier_plateforme(fichiers: Record<string, string>): { dossier: string; enlever: () => void } {
    const dossier = mkdtempSync(join(tmpdir(), 'zarn-maj-'));
    for (const [nom, texte] of Object.entries(fichiers)) {
      mkdirSync(join(dossier, nom, '..'), { recursive: true });
      writeFileSync(join(dossier, nom), texte);
    }
    return { dossier, enlever: () => rmSync(dossier, { recursive: true, force: true }) };
  }

  test('shows what is new after an upgrade and a rollback, until "Compris"', async ({ navigateur }) => {
    const p = dossier_plateforme({
      'etat/maj.json': JSON.stringify({ version_vue: '0.1.5', notes: ['0.1.6', 'Les chapitres se déplacent au clavier.'], essai: null }),
      'etat/interface/registre.json': JSON.stringify({
        apk: '0.1.6',
        actif: null,
        precedent: null,
        prochain: null,
        essai: false,
        lancements: 0,
        refuses: [],
        retour: true,
        vu: null,
        notes: {},
      }),
    });
    try {
      await avec_hote(
        navigateur,
        async (_h, zarn, page) => {
          await ouvrir(page, zarn, '#/reglages/maj', { 'zarn-maj-auto': 'non' });
          const bloc = page.locator('.maj-nouveautes');
          await bloc.getByRole('heading', { name: 'Quoi de neuf' }).waitFor();
          await bloc.getByText('Zarn 0.1.6', { exact: true }).waitFor();
          await bloc.getByText('Les chapitres se déplacent au clavier.').waitFor();
          await bloc
            .getByText("La nouvelle interface n'a pas démarré : Zarn est revenu à la précédente. Tes mangas n'ont pas bougé.")
            .waitFor();
          await capturer(page, 'maj', 'quoi-de-neuf');
          await bloc.getByRole('button', { name: 'Compris' }).click();
          await expect.poll(() => bloc.count()).toBe(0);
          await page.reload();
          await page.getByRole('button', { name: 'Vérifier les mises à jour' }).waitFor();
          const n = await page.request.get(zarn.base + '/api/mise-a-jour/nouveautes');
          expect(await n.json()).toEqual({ quoi_de_neuf: null, retour: false });
          expect(await page.locator('.maj-nouveautes').count()).toBe(0);
        },
        { programme: 'app/zarn_essai_maj', avant: async (h) => ({ ZARN_MAJ_DOSSIER: p.dossier, ZARN_MAJ_CLE: h.cle }) },
      );
    } finally {
      p.enlever();
    }
  });

  test('offers a new interface package, refuses a badly signed one and keeps a good one for the next start', async ({ navigateur }) => {
    const p = dossier_plateforme({});
    try {
      await avec_hote(
        navigateur,
        async (hote, zarn, page) => {
          const bon = await hote.paquet('/paquets/4.zip', { 'index.html': '<!doctype html><title>Zarn</title>' });
          const autre = await hote.paquet('/paquets/autre.zip', { 'index.html': '<!doctype html><title>Autre</title>' });
          const paquet = {
            numero: 4,
            apk_min: '0.1.0',
            zip: hote.adresse + '/paquets/4.zip',
            sha256: bon.sha256,
            notes: 'Des boutons plus grands.',
          };
          await hote.publier(VERSION, manifeste('0.1.6', { paquet: { ...paquet, sig: autre.sig } }), true);
          await ouvrir(page, zarn, '#/reglages/maj', { 'zarn-maj-auto': 'non' });
          const verifier = page.getByRole('button', { name: 'Vérifier les mises à jour' });
          await verifier.click();
          await page.locator('.maj-resultat').getByText('Tu as la dernière version.').waitFor();
          const bloc = page.locator('.maj-paquet');
          await bloc.getByText('Nouvelle interface disponible (n° 4).').waitFor();
          await bloc.getByText('Des boutons plus grands.').waitFor();
          await capturer(page, 'maj', 'paquet');
          await bloc.getByRole('button', { name: 'Télécharger maintenant' }).click();
          await bloc.getByText("Le téléchargement n'a pas abouti, ou le fichier n'est pas signé par l'auteur. Rien n'a changé.").waitFor();
          await capturer(page, 'maj', 'paquet-refuse');

          await hote.publier(VERSION, manifeste('0.1.6', { paquet: { ...paquet, sig: bon.sig } }), true);
          await verifier.click();
          await bloc.getByRole('button', { name: 'Télécharger maintenant' }).click();
          await bloc.getByText('Appliquée au prochain lancement. Rien à toucher.').waitFor();
          // A new check finds it waiting for the next start.
          await verifier.click();
          await bloc.getByText('Appliquée au prochain lancement. Rien à toucher.').waitFor();
          expect(await bloc.getByRole('button', { name: 'Télécharger maintenant' }).count()).toBe(0);
        },
        { programme: 'app/zarn_essai_maj', avant: async (h) => ({ ZARN_MAJ_DOSSIER: p.dossier, ZARN_MAJ_CLE: h.cle }) },
      );
    } finally {
      p.enlever();
    }
  });

  test('installs a newer version: a wrong digest is refused, the right one is downloaded and launched', async ({ navigateur }) => {
    const p = dossier_plateforme({});
    try {
      await avec_hote(
        navigateur,
        async (hote, zarn, page) => {
          const installeur = 'installeur de Zarn 9.0.0';
          const sha256 = createHash('sha256').update(installeur).digest('hex');
          await hote.publier('/zarn-9.0.0.apk', installeur);
          const annonce = (empreinte: string) => manifeste('9.0.0', { apk: hote.adresse + '/zarn-9.0.0.apk', sha256: empreinte });
          await hote.publier(VERSION, annonce('0'.repeat(64)), true);
          await ouvrir(page, zarn, '#/reglages/maj', { 'zarn-maj-auto': 'non' });
          const verifier = page.getByRole('button', { name: 'Vérifier les mises à jour' });
          const resultat = page.locator('.maj-resultat');
          await verifier.click();
          await resultat.getByRole('button', { name: 'Installer' }).click();
          await resultat.getByText("Le fichier reçu n'est pas celui qui était annoncé : il n'a pas été installé.").waitFor();
          await capturer(page, 'maj', 'installation-refusee');

          await hote.publier(VERSION, annonce(sha256), true);
          await verifier.click();
          await resultat.getByRole('button', { name: 'Installer' }).click();
          await resultat.getByText("L'installation a démarré.").waitFor();
          expect(await (await page.request.get(zarn.base + '/api/mise-a-jour/installation')).json()).toEqual({ etape: 'lancee' });
        },
        { programme: 'app/zarn_essai_maj', avant: async (h) => ({ ZARN_MAJ_DOSSIER: p.dossier, ZARN_MAJ_CLE: h.cle }) },
      );
    } finally {
      p.enlever();
    }
  });
});
