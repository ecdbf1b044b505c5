// The settings screen against the real zarn: local settings that outlive a reload, the search,
// backups, and the model-account section.
import { createServer, type Server } from 'node:http';
import type { AddressInfo } from 'node:net';
import type { Route } from 'playwright-core';
import { describe } from 'vitest';
import { capturer, demarrer_zarn, expect, ouvrir, ouvrir_contexte, test, attributs_racine } from './harnais';

// A stand-in for the model marketplace on 127.0.0.1: the key exchange and the model list.
async function faux_marche(): Promise<{ adresse: string; fermer: () => Promise<void> }> {
  const modeles = [
    {
      id: 'google/gemma-3-27b-it:free',
      name: 'Gemma 3 27B',
      created: 1700000000,
      pricing: { prompt: '0', completion: '0' },
      supported_parameters: ['tools', 'response_format'],
      architecture: { output_modalities: ['text'] },
    },
    {
      id: 'mistralai/mistral-small:free',
      name: 'Mistral Small',
      created: 1690000000,
      pricing: { prompt: '0', completion: '0' },
      supported_parameters: ['tools'],
      architecture: { output_modalities: ['text'] },
    },
  ];
  const serveur: Server = createServer((q, r) => {
    const json = (v: unknown) => {
      r.writeHead(200, { 'content-type': 'application/json' });
      r.end(JSON.stringify(v));
    };
    if (q.method === 'POST' && q.url === '/api/v1/auth/keys') return json({ key: 'sk-or-essai' });
    if (q.method === 'GET' && q.url === '/api/v1/models') return json({ data: modeles });
    r.writeHead(404);
    r.end();
  });
  await new Promise<void>((ok) => serveur.listen(0, '127.0.0.1', ok));
  return {
    adresse: `http://127.0.0.1:${(serveur.address() as AddressInfo).port}`,
    fermer: () => new Promise<void>((ok) => serveur.close(() => ok())),
  };
}

describe('settings', () => {
  test('opens from the header and keeps language, theme and text size after a reload', async ({ page, zarn }) => {
    await ouvrir(page, zarn, '#/');
    await page.getByRole('link', { name: 'Réglages' }).click();
    await page.getByRole('heading', { name: 'Réglages', level: 1 }).waitFor();
    await capturer(page, 'reglages', 'reglages');

    await page.getByRole('link', { name: /^Apparence/ }).click();
    expect(page.url()).toMatch(/#\/reglages\/apparence$/);
    await page.getByRole('radio', { name: 'Clair' }).check();
    await page.getByRole('radio', { name: 'Très grande' }).check();
    await page.getByRole('radio', { name: 'Jade' }).check();
    expect(await attributs_racine(page)).toMatchObject({ theme: 'clair', taille: 'tres-grande', palette: 'jade' });
    await capturer(page, 'reglages', 'apparence-clair');

    await page.getByRole('navigation', { name: 'Sections des réglages' }).getByRole('link', { name: 'Langue' }).click();
    await page.getByRole('radio', { name: 'Deutsch' }).check();
    await page.getByRole('heading', { name: 'Einstellungen', level: 1 }).waitFor();
    expect(await page.getByRole('link', { name: 'Einstellungen', exact: true }).getAttribute('aria-current')).toBe('page');
    await capturer(page, 'reglages', 'langue-allemand');

    await page.reload();
    await page.getByRole('heading', { name: 'Wähle deine Sprache' }).or(page.getByText('Wähle deine Sprache')).first().waitFor();
    expect(await attributs_racine(page)).toMatchObject({ lang: 'de', theme: 'clair', taille: 'tres-grande', palette: 'jade' });
    expect(await page.getByRole('radio', { name: 'Deutsch' }).isChecked()).toBe(true);
    await page.getByRole('link', { name: 'Darstellung' }).click();
    expect(await page.getByRole('radio', { name: 'Hell' }).isChecked()).toBe(true);
    expect(await page.getByRole('radio', { name: 'Sehr groß' }).isChecked()).toBe(true);
  });

  test('gives a browser in another language English, and lets the author choose', async ({ navigateur, zarn }) => {
    const contexte = await navigateur.newContext({ locale: 'ja-JP' });
    try {
      const page = await contexte.newPage();
      await page.goto(zarn.adresse);
      await page.getByRole('heading', { name: 'Your manga' }).waitFor();
      await page.getByRole('link', { name: 'Settings' }).click();
      await page.getByRole('link', { name: /^Language/ }).click();
      await page.getByRole('radio', { name: 'Italiano' }).check();
      await page.getByRole('heading', { name: 'Impostazioni', level: 1 }).waitFor();
    } finally {
      await contexte.close();
    }
  });

  // The choice is kept before its texts arrive: a reload while they travel opens in it.
  test('keeps a language chosen while its texts are on their way, through a reload', async ({ page, zarn }) => {
    await ouvrir(page, zarn, '#/reglages/langue', { 'zarn-langue': 'fr' });
    const textes_anglais = /\/en-(suite-)?[0-9a-f]{16}\.js$/;
    const retenues: Route[] = [];
    await page.route(textes_anglais, (r) => void retenues.push(r));
    await page.getByRole('radio', { name: 'English' }).click();
    await expect.poll(() => retenues.length).toBeGreaterThan(0);
    await page.getByRole('heading', { name: 'Réglages', level: 1 }).waitFor();
    expect(await page.evaluate(() => localStorage.getItem('zarn-langue'))).toBe('en');
    await page.unroute(textes_anglais);
    await page.reload();
    // The page they were asked for is gone.
    for (const r of retenues) await r.abort().catch(() => undefined);
    await page.getByRole('heading', { name: 'Settings', level: 1 }).waitFor();
    expect(await attributs_racine(page)).toMatchObject({ lang: 'en' });
    expect(await page.getByRole('radio', { name: 'English' }).isChecked()).toBe(true);
  });

  test('finds a setting by its help text, and says when nothing matches', async ({ page, zarn }) => {
    await ouvrir(page, zarn, '#/reglages');
    const champ = page.getByRole('searchbox', { name: 'Chercher un réglage' });
    await champ.fill('PLEIN JOUR');
    const resultats = page.locator('.reglages-resultats li');
    await expect.poll(() => resultats.count()).toBe(1);
    expect(await resultats.first().textContent()).toContain('Apparence › Thème');
    await capturer(page, 'reglages', 'recherche');
    await resultats.first().getByRole('link', { name: 'Ouvrir' }).click();
    expect(page.url()).toMatch(/#\/reglages\/apparence$/);
    await champ.fill('licorne');
    await page.getByText('Aucun réglage ne parle de « licorne ».').waitFor();
  });

  test('shows the backups and makes one on request', async ({ page, zarn }) => {
    await ouvrir(page, zarn, '#/reglages/compte');
    const etat = page.locator('.sauvegardes');
    await etat.waitFor();
    const avant = await page.request.get(zarn.base + '/api/sauvegardes');
    const { nombre } = (await avant.json()) as { nombre: number };
    await page.getByRole('button', { name: 'Sauvegarder maintenant' }).click();
    await page.getByText('Sauvegarde faite.').waitFor();
    expect(await etat.textContent()).toContain(nombre + 1 === 1 ? '1 copie gardée' : `${nombre + 1} copies gardées`);
    expect(await etat.textContent()).toMatch(/Dernière sauvegarde : \d/);
    await capturer(page, 'reglages', 'sauvegardes');
  });

  test('shows that no agent is connected and offers to link the model account', async ({ page, zarn }) => {
    await ouvrir(page, zarn, '#/reglages/ia');
    await page.getByText("L'agent n'est pas branché : Zarn marche quand même, sans lui.").waitFor();
    await page.getByRole('button', { name: 'Se connecter avec OpenRouter' }).click();
    await page.getByText('Connexion en cours dans ton navigateur…').waitFor();
    const lien = await page.getByRole('link', { name: 'Ouvrir la page à la main' }).getAttribute('href');
    expect(lien).toMatch(/^https:\/\/openrouter\.ai\/auth\?/);
    await capturer(page, 'reglages', 'ia-attente');
  });

  // A provider set on this machine with a refused address, or under a name Zarn does not know,
  // does not start: the section says why, in the author's language.
  test('says why the provider set on this machine did not start', async ({ navigateur }) => {
    const cas: Array<[Record<string, string>, string, string]> = [
      [
        { ZARN_FOURNISSEUR: 'openai', OPENAI_API_KEY: 'sk-essai', ZARN_FOURNISSEUR_ADRESSE: 'http://example.com:9' },
        'fr-FR',
        "Le fournisseur réglé sur cet ordinateur n'a pas démarré : son adresse (ZARN_FOURNISSEUR_ADRESSE) a été refusée",
      ],
      [
        { ZARN_FOURNISSEUR: 'openia', OPENAI_API_KEY: 'sk-essai' },
        'de-DE',
        'Der auf diesem Computer eingestellte Anbieter wurde nicht gestartet: Zarn kennt den in ZARN_FOURNISSEUR angegebenen Namen nicht.',
      ],
    ];
    for (const [env, locale, texte] of cas) {
      const zarn = await demarrer_zarn(env);
      const { contexte, page } = await ouvrir_contexte(navigateur, zarn, locale);
      try {
        await ouvrir(page, zarn, '#/reglages/ia');
        await page.locator('.ia-refus').getByText(texte, { exact: false }).waitFor();
        expect(await page.locator('.ia-agent').getAttribute('data-branche')).toBe('non');
        await capturer(page, 'reglages', `ia-refus-${env.ZARN_FOURNISSEUR}`);
      } finally {
        await contexte.close();
        await zarn.arreter();
      }
    }
  });

  // Every other service address set on this computer and refused: each section says which one
  // and that nothing was sent, in the author's language, and offers no sign-in that would go to
  // the vendor's public address instead.
  test('says in each section which service address set on this computer was refused', async ({ navigateur }) => {
    // The way out to every outside address: it must see nothing.
    let sorties = 0;
    const mandataire: Server = createServer((_q, r) => {
      sorties += 1;
      r.writeHead(502);
      r.end();
    });
    mandataire.on('connect', (_q, socket) => {
      sorties += 1;
      socket.destroy();
    });
    await new Promise<void>((ok) => mandataire.listen(0, '127.0.0.1', ok));
    const sortie = `http://127.0.0.1:${(mandataire.address() as AddressInfo).port}`;
    const env = {
      https_proxy: sortie,
      HTTPS_PROXY: sortie,
      http_proxy: sortie,
      HTTP_PROXY: sortie,
      ZARN_OPENROUTER_ADRESSE: 'http://example.com:9',
      MISTRAL_API_KEY: 'cle-mistral-0123456789',
      ZARN_DICTEE_ADRESSE: 'ftp://127.0.0.1:9',
      ZARN_SPOTIFY_CLIENT_ID: 'identifiantclient0123',
      ZARN_SPOTIFY_API_ADRESSE: 'pas une adresse',
      ZARN_GOOGLE_CLIENT_ID: 'client-essai',
      ZARN_GOOGLE_JETON_ADRESSE: 'http://example.com:9',
      ZARN_NUAGE_ADRESSE: 'ftp://127.0.0.1:9',
      ZARN_MAJ_ADRESSE: 'http://example.com:9/version.json',
    };
    const cas: Array<[string, Record<string, string>]> = [
      [
        'fr-FR',
        {
          ia: "Le compte OpenRouter est coupé : l'adresse réglée sur cet ordinateur (ZARN_OPENROUTER_ADRESSE) a été refusée",
          dictee: "Pas branché : l'adresse réglée sur cet ordinateur (ZARN_DICTEE_ADRESSE) a été refusée",
          spotify: 'Spotify est coupé : une adresse réglée sur cet ordinateur (ZARN_SPOTIFY_API_ADRESSE) a été refusée',
          google: 'Google est coupé : une adresse réglée sur cet ordinateur (ZARN_GOOGLE_JETON_ADRESSE) a été refusée',
          nuage: "L'adresse du serveur en ligne réglée sur cet ordinateur (ZARN_NUAGE_ADRESSE) a été refusée",
          maj: "L'adresse de mise à jour réglée sur cet ordinateur (ZARN_MAJ_ADRESSE) a été refusée",
          verifier: 'Vérifier les mises à jour',
        },
      ],
      [
        'pt-BR',
        {
          ia: 'A conta do OpenRouter está desativada: o endereço configurado neste computador (ZARN_OPENROUTER_ADRESSE) foi recusado',
          dictee: 'Não ligado: o endereço definido neste computador (ZARN_DICTEE_ADRESSE) foi recusado',
          spotify: 'O Spotify está desativado: um endereço configurado neste computador (ZARN_SPOTIFY_API_ADRESSE) foi recusado',
          google: 'O Google está desativado: um endereço configurado neste computador (ZARN_GOOGLE_JETON_ADRESSE) foi recusado',
          nuage: 'O endereço do servidor online configurado neste computador (ZARN_NUAGE_ADRESSE) foi recusado',
          maj: 'O endereço de atualização configurado neste computador (ZARN_MAJ_ADRESSE) foi recusado',
          verifier: 'Procurar atualizações',
        },
      ],
    ];
    const zarn = await demarrer_zarn(env);
    try {
      for (const [locale, textes] of cas) {
        const { contexte, page } = await ouvrir_contexte(navigateur, zarn, locale);
        const nom = locale.slice(0, 2);
        // Nothing the page itself asks for leaves the machine either.
        await contexte.route(
          (u) => u.origin !== zarn.base,
          (r) => r.abort(),
        );
        try {
          await ouvrir(page, zarn, '#/reglages/ia');
          await page.locator('.adresse-refusee').getByText(textes.ia, { exact: false }).waitFor();
          await expect(page.locator('section[aria-labelledby="ia-mon-ia"] button').count()).resolves.toBe(0);
          await capturer(page, 'reglages', `adresse-refusee-ia-${nom}`);

          await ouvrir(page, zarn, '#/reglages/dictee');
          await page.locator('li[data-etat="voxtral"]').getByText(textes.dictee, { exact: false }).waitFor();
          await expect(page.locator('form.dictee-cle').count()).resolves.toBe(0);
          await capturer(page, 'reglages', `adresse-refusee-dictee-${nom}`);

          await ouvrir(page, zarn, '#/reglages/sons', { 'zarn-rythme': 'coupe' });
          await page.getByRole('radio', { name: /^Spotify/ }).check();
          await page.locator('.musique-spotify .adresse-refusee').getByText(textes.spotify, { exact: false }).waitFor();
          await expect(page.locator('.musique-spotify button').count()).resolves.toBe(0);
          // Said once, whatever the small player heard meanwhile.
          await expect(page.locator('.musique-spotify .erreur').count()).resolves.toBe(1);
          await capturer(page, 'reglages', `adresse-refusee-spotify-${nom}`);

          await ouvrir(page, zarn, '#/reglages/compte');
          await page.locator('.compte-google .adresse-refusee').getByText(textes.google, { exact: false }).waitFor();
          await page.locator('.compte-nuage .adresse-refusee').getByText(textes.nuage, { exact: false }).waitFor();
          await expect(page.locator('.compte-google button').count()).resolves.toBe(0);
          await capturer(page, 'reglages', `adresse-refusee-compte-${nom}`);

          await ouvrir(page, zarn, '#/reglages/maj', { 'zarn-maj-auto': 'non' });
          await page.getByRole('button', { name: textes.verifier }).click();
          await page.locator('.maj-resultat .adresse-refusee').getByText(textes.maj, { exact: false }).waitFor();
          await capturer(page, 'reglages', `adresse-refusee-maj-${nom}`);
        } finally {
          await contexte.close();
        }
      }
      // Not one call went out: every way out was refused before it was made.
      expect(sorties).toBe(0);
    } finally {
      await zarn.arreter();
      await new Promise<void>((ok) => mandataire.close(() => ok()));
    }
  });

  // The nine sound choices are one stored setting: a tab that read them before another tab chose
  // a sound keeps that choice when it chooses another.
  test('two tabs choose the sounds of two gestures, and both choices stay', async ({ page, zarn }) => {
    const onglet_b = await page.context().newPage();
    await ouvrir(page, zarn, '#/reglages/sons');
    await ouvrir(onglet_b, zarn, '#/reglages/sons');
    const choisir = (p: typeof page, geste: number) =>
      p.locator('.geste').nth(geste).locator('.geste-choix > li').nth(1).getByRole('button', { name: 'Choisir' }).click();
    await choisir(page, 0);
    await choisir(onglet_b, 1);
    const garde = () => onglet_b.evaluate(() => localStorage.getItem('zarn-sons-choix'));
    await expect.poll(garde).toMatch(/^1,1,/);
  });

  test('names the sounds section after its music too, and leads from the AI section to the agent’s know-how', async ({ page, zarn }) => {
    await ouvrir(page, zarn, '#/reglages');
    const sons = page.getByRole('link', { name: /^Sons et musique/ });
    expect(await sons.textContent()).toContain('Bruitages, volume, musique de fond');
    expect(await page.getByRole('link', { name: /^Compte et sauvegarde/ }).textContent()).toContain(
      'Google, Drive, compte en ligne, copies, fichiers .zarn',
    );
    await capturer(page, 'reglages', 'categories');
    await sons.click();
    await page.getByRole('heading', { name: 'Sons et musique', level: 2 }).waitFor();

    await ouvrir(page, zarn, '#/reglages/ia');
    const lien = page.getByRole('link', { name: 'Agent : savoir-faire' });
    await capturer(page, 'reglages', 'ia-savoir-faire');
    await lien.focus();
    await page.keyboard.press('Enter');
    await page.waitForURL(/#\/reglages\/agent$/);
    await page.getByRole('heading', { name: "Savoir-faire de l'agent", level: 1 }).waitFor();
  });

  // Key names as the language's keyboards print them, alike in every place that names them: the
  // keys' section, the "?" list inside a project and the header's search.
  test('names the keys alike everywhere, German with Strg', async ({ page, zarn }) => {
    const r = await page.request.post(zarn.base + '/api/mangas/nouveau', {
      data: { titre: 'Kiri', profil: { genre: null, tons: [], monde: null, theme: null, heros: null } },
    });
    const m = ((await r.json()) as { id: number }).id;
    for (const [langue, ctrl] of [
      ['fr', 'Ctrl'],
      ['en', 'Ctrl'],
      ['de', 'Strg'],
    ]) {
      await ouvrir(page, zarn, '#/reglages/clavier', { 'zarn-langue': langue });
      const touches = page.locator('table.raccourcis kbd');
      await touches.first().waitFor();
      const section = await touches.allTextContents();
      expect(section, langue).toEqual(expect.arrayContaining([`${ctrl} + K`, `${ctrl} + M`]));
      expect(
        section.filter((t) => /Ctrl|Strg/.test(t) && !t.startsWith(`${ctrl} + `)),
        langue,
      ).toEqual([]);

      await ouvrir(page, zarn, `#/m/${m}`, { 'zarn-langue': langue });
      await page.locator('main#ecran h1').first().waitFor();
      expect(await page.locator('.bandeau-chercher').getAttribute('title'), langue).toContain(`(${ctrl} + K)`);
      await page.keyboard.press('?');
      const liste = page.locator('.liste-raccourcis kbd');
      await liste.first().waitFor();
      expect(await liste.allTextContents(), langue).toContain(`${ctrl} + K`);
      if (langue === 'de') await capturer(page, 'reglages', 'raccourcis-allemand');
      await page.keyboard.press('Escape');
    }
  });

  test('lists the other sections, at both sizes', async ({ page, zarn }) => {
    for (const s of ['sons', 'clavier', 'confidentialite', 'apropos']) {
      await ouvrir(page, zarn, `#/reglages/${s}`);
      await page.locator('.reglages-section h2').waitFor();
      await capturer(page, 'reglages', s);
    }
    expect(await page.textContent('.apropos-version')).toMatch(/^Zarn, version \d+\.\d+\.\d+$/);
    // The older address of the sounds section still leads there.
    await ouvrir(page, zarn, '#/sons');
    await page.getByRole('heading', { name: 'Choisir les sons' }).waitFor();
    expect(page.url()).toMatch(/#\/sons$/);
  });

  test('links the model account through the browser, lists and chooses a model, then unlinks', async ({ navigateur }) => {
    const marche = await faux_marche();
    const zarn = await demarrer_zarn({ ZARN_OPENROUTER_ADRESSE: marche.adresse });
    const { contexte, page } = await ouvrir_contexte(navigateur, zarn);
    try {
      await ouvrir(page, zarn, '#/reglages/ia');
      await page.getByRole('button', { name: 'Se connecter avec OpenRouter' }).click();
      const lien = await page.getByRole('link', { name: 'Ouvrir la page à la main' }).getAttribute('href');
      expect(lien?.startsWith(marche.adresse + '/auth?')).toBe(true);
      // The marketplace sends the browser back with a code and the state it was given.
      const state = new URL(lien!).searchParams.get('state');
      const retour = await page.request.get(`${zarn.base}/api/ia/retour?code=essai&state=${state}`);
      expect(retour.status()).toBe(200);
      // The section asks again by itself while the sign-in waits.
      await page.getByText('Connecté à OpenRouter — modèle : openrouter/free').waitFor();
      await page.getByText('Automatique · gratuit').waitFor();
      await page.getByRole('radio', { name: /Mistral Small/ }).check();
      await page.getByText('Connecté à OpenRouter — modèle : mistralai/mistral-small:free').waitFor();
      expect(((await (await page.request.get(zarn.base + '/api/ia')).json()) as { modele: string }).modele).toBe(
        'mistralai/mistral-small:free',
      );
      await page.getByText('Il passe par ton compte OpenRouter.').waitFor();
      await capturer(page, 'reglages', 'ia-connecte');
      await page.getByRole('button', { name: 'Se déconnecter' }).click();
      await page.getByRole('button', { name: 'Se connecter avec OpenRouter' }).waitFor();
      await page.getByText("L'agent n'est pas branché : Zarn marche quand même, sans lui.").waitFor();
    } finally {
      await contexte.close();
      await zarn.arreter();
      await marche.fermer();
    }
  });
});
