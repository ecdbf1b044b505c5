// The campaign against the real zarn: the home with its goal, a mission answered and marked, a
// world that opens, the structure coach with a fake model server and without any model, and its
// requests handed to the agent's panel.
import type { Page } from 'playwright-core';
import { describe } from 'vitest';
import { capturer, expect, ouvrir, test } from './harnais';
import { avec_modele, creer_projet, faux_marche, faux_modele } from './projet';

// The campaign writes the page sends, by route.
function ecritures(page: Page) {
  const vues: Array<{ chemin: string; corps: Record<string, unknown> }> = [];
  page.on('request', (q) => {
    const u = new URL(q.url());
    if (q.method() === 'POST' && u.pathname.includes('/campagne/'))
      vues.push({ chemin: u.pathname.replace(/.*\/campagne\//, ''), corps: q.postDataJSON() });
  });
  return vues;
}

const carte_monde = (page: Page, n: number) => page.locator('.cp-monde').nth(n - 1);

describe('campaign', () => {
  test('shows the next step and the worlds, and sets the daily goal', async ({ page, zarn }) => {
    const m = await creer_projet(page, zarn, 'Le Sabre de Kiri');
    const lectures: string[] = [];
    page.on('request', (q) => {
      if (q.url().includes('/campagne?')) lectures.push(new URL(q.url()).searchParams.get('jour') ?? '');
    });
    await ouvrir(page, zarn, `#/m/${m}/histoire`);
    await page.getByRole('heading', { name: 'Prochaine étape' }).waitFor();
    await page.getByText('Monde 1 : La prémisse').waitFor();
    await page.getByText("L'histoire en une phrase").waitFor();
    expect(await page.locator('.cp-monde').count()).toBe(6);
    expect(await carte_monde(page, 1).isEnabled()).toBe(true);
    expect(await carte_monde(page, 2).isDisabled()).toBe(true);
    expect(await carte_monde(page, 2).textContent()).toContain("S'ouvre quand le monde 1 a deux tiers de ses cases faites ou passées.");
    expect(await carte_monde(page, 1).textContent()).toContain('0 / 4 cases');
    // The first visit stamps nothing and remembers one open world.
    expect(await page.getByText('Nouveau monde ouvert').count()).toBe(0);
    expect(await page.evaluate((k) => localStorage.getItem(k), `zarn-cp-ouverts-${m}`)).toBe('1');
    await page.getByText('0 / 200 mots').waitFor();
    await page.getByText('La série commence le jour où le but est atteint.').waitFor();
    // The day sent is the browser's own date.
    const aujourdhui = await page.evaluate(() => {
      const d = new Date();
      return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
    });
    expect(lectures).toContain(aujourdhui);
    await capturer(page, 'campagne', 'accueil');

    // The goal form, from the keyboard: Escape closes it and gives the focus back.
    const regler = page.getByRole('button', { name: 'Régler' });
    await regler.focus();
    await page.keyboard.press('Enter');
    const dialogue = page.getByRole('dialog', { name: 'But du jour' });
    await dialogue.waitFor();
    await page.keyboard.press('Escape');
    await dialogue.waitFor({ state: 'detached' });
    await regler.click();
    await dialogue.getByRole('radio', { name: 'Missions' }).check();
    const combien = dialogue.getByRole('spinbutton', { name: 'Combien par jour ?' });
    await combien.fill('0');
    await dialogue.getByRole('button', { name: 'Garder' }).click();
    await dialogue.getByText('Écris un nombre entier, au moins 1.').waitFor();
    await capturer(page, 'campagne', 'but-refuse');
    await combien.fill('2');
    await dialogue.getByRole('button', { name: 'Garder' }).click();
    await dialogue.waitFor({ state: 'detached' });
    await page.getByText('0 / 2 missions').waitFor();
    const etat = (await (await page.request.get(`${zarn.base}/api/mangas/${m}/campagne?jour=${aujourdhui}`)).json()) as {
      jour: { but: unknown };
    };
    expect(etat.jour.but).toEqual({ genre: 'missions', valeur: 2 });
    await capturer(page, 'campagne', 'but');
  });

  test('answers a mission question by question, marks missions, and opens the next world', async ({ page, zarn }) => {
    const m = await creer_projet(page, zarn, 'Le Sabre de Kiri');
    await ouvrir(page, zarn, `#/m/${m}/histoire`);
    await page.getByRole('heading', { name: 'Prochaine étape' }).waitFor();
    const envois = ecritures(page);

    await ouvrir(page, zarn, `#/m/${m}/histoire/mission/0`);
    await page.getByRole('heading', { name: "L'histoire en une phrase", level: 1 }).waitFor();
    await page.getByText('Question 1 sur 3').waitFor();
    const reponse = page.getByRole('textbox', { name: 'Ta réponse' });
    expect(await reponse.getAttribute('placeholder')).toBe('Trois mots suffisent.');
    await reponse.fill('Rin, apprentie forgeronne');
    await capturer(page, 'campagne', 'mission-question');
    await page.getByRole('button', { name: 'Suivante' }).click();
    await page.getByText('Question 2 sur 3').waitFor();
    await page.getByText('Gardé.').waitFor();
    expect(envois.map((e) => e.corps)).toEqual([
      expect.objectContaining({ mission: 'premisse.phrase', question: 0, texte: 'Rin, apprentie forgeronne' }),
    ]);
    // Back and forth without a change sends nothing.
    await page.getByRole('button', { name: 'Précédente' }).click();
    await page.getByText('Question 1 sur 3').waitFor();
    expect(await reponse.inputValue()).toBe('Rin, apprentie forgeronne');
    await page.getByRole('button', { name: 'Suivante' }).click();
    await page.getByText('Question 2 sur 3').waitFor();
    expect(envois).toHaveLength(1);
    // Not knowing yet moves on without sending.
    await reponse.fill('brouillon');
    await page.getByRole('button', { name: 'Je ne sais pas encore' }).click();
    await page.getByText('Question 3 sur 3').waitFor();
    expect(envois).toHaveLength(1);
    await page.getByRole('button', { name: 'Précédente' }).click();
    await reponse.fill('Forger la lame qui a tué son père');
    await page.getByRole('button', { name: 'Suivante' }).click();
    await page.getByText('Question 3 sur 3').waitFor();
    await reponse.fill('Le clan du sabre noir');
    await page.getByRole('button', { name: 'Finir la mission' }).click();
    await page.getByText("Mission faite. La suite t'attend.").waitFor();
    expect(envois.map((e) => e.corps.question)).toEqual([0, 1, 2]);
    await page.getByText('État : Faite').waitFor();
    await capturer(page, 'campagne', 'mission-faite');

    // The next mission is answered in its workshop tool.
    await page.getByRole('button', { name: 'Mission suivante' }).click();
    await expect.poll(() => new URL(page.url()).hash).toBe(`#/m/${m}/atelier/premisse`);

    // Passing a mission opens the next one by the same rule.
    await ouvrir(page, zarn, `#/m/${m}/histoire/mission/1`);
    await page.getByRole('heading', { name: "Ce qu'elle a d'unique", level: 1 }).waitFor();
    await page.getByRole('button', { name: 'Passer la mission' }).click();
    await expect.poll(() => new URL(page.url()).hash).toBe(`#/m/${m}/atelier/premisse`);
    expect(envois.at(-1)).toEqual({ chemin: 'marque', corps: expect.objectContaining({ mission: 'premisse.unique', etat: 'passee' }) });

    // A third case done: world 2 opens.
    await ouvrir(page, zarn, `#/m/${m}/histoire/mission/2`);
    await page.getByRole('button', { name: 'Marquer comme faite' }).click();
    await page.getByText("Mission faite. La suite t'attend.").waitFor();
    await page.getByRole('button', { name: 'Retour au monde' }).click();
    await page.getByRole('heading', { name: 'La prémisse', level: 1 }).waitFor();
    await page.getByText('3 / 4 cases').waitFor();
    const cases = page.locator('.cp-chemin button');
    expect(await cases.evaluateAll((l) => l.map((b) => b.getAttribute('aria-label')))).toEqual([
      "Mission 1 : L'histoire en une phrase, Faite",
      "Mission 2 : Ce qu'elle a d'unique, Passée",
      'Mission 3 : Le conflit central, Faite',
      'Mission 4 : Ce qui change, À faire',
    ]);
    expect(await cases.nth(3).getAttribute('aria-current')).toBe('step');
    await capturer(page, 'campagne', 'monde-1');

    await page.getByRole('button', { name: 'Retour à la campagne' }).click();
    await page.getByText('Nouveau monde ouvert').waitFor();
    expect(await carte_monde(page, 2).textContent()).toContain('Nouveau monde ouvert');
    expect(await carte_monde(page, 2).isEnabled()).toBe(true);
    await page.getByText('2 / 200 mots').or(page.getByText('0 / 200 mots')).waitFor();
    await capturer(page, 'campagne', 'nouveau-monde');
    await page.reload();
    await page.getByRole('heading', { name: 'Prochaine étape' }).waitFor();
    await page.getByText('Monde 1 : La prémisse').waitFor();
    expect(await page.getByText('Nouveau monde ouvert').count()).toBe(0);

    await carte_monde(page, 2).click();
    await page.getByRole('heading', { name: 'Les 7 étapes clés', level: 1 }).waitFor();
    expect(await page.locator('.cp-chemin button').count()).toBe(7);
    // The pawn stays on the next mission of the campaign, in world 1.
    expect(await page.locator('.cp-chemin [aria-current="step"]').count()).toBe(0);
    await capturer(page, 'campagne', 'monde-2');
    await page.getByRole('button', { name: 'Mission 2 : Le désir, À faire' }).click();
    await expect.poll(() => new URL(page.url()).hash).toBe(`#/m/${m}/atelier/etapes`);
  });

  test('shows a counted mission, a missing one, and keeps the text of an answer that could not be sent', async ({ page, zarn }) => {
    const m = await creer_projet(page, zarn, 'Le Sabre de Kiri');
    await ouvrir(page, zarn, `#/m/${m}/histoire/mission/14`);
    await page.getByRole('heading', { name: 'Trois fiches de personnages', level: 1 }).waitFor();
    await page.getByText('0 sur 3').waitFor();
    await page.getByText("Cette case se coche toute seule quand c'est fait dans l'écran concerné.").waitFor();
    await capturer(page, 'campagne', 'mission-comptee');

    // A mission number outside the catalogue.
    await ouvrir(page, zarn, `#/m/${m}/histoire/mission/30`);
    await page.getByText("Cette page n'existe plus : elle a peut-être été retirée.").waitFor();

    // A project that does not exist.
    await ouvrir(page, zarn, '#/m/987654/histoire/mission/0');
    await page.getByText("Cette page n'existe plus : elle a peut-être été retirée.").waitFor();

    // The connection drops while sending: the message shows, the text and the question stay.
    await ouvrir(page, zarn, `#/m/${m}/histoire/mission/0`);
    const reponse = page.getByRole('textbox', { name: 'Ta réponse' });
    await reponse.fill('Rin');
    await page.route('**/campagne/reponse', (r) => r.abort());
    await page.getByRole('button', { name: 'Suivante' }).click();
    await page.getByRole('alert').waitFor();
    expect(await page.getByText('Question 1 sur 3').count()).toBe(1);
    expect(await reponse.inputValue()).toBe('Rin');
    await capturer(page, 'campagne', 'reponse-refusee');
    await page.unroute('**/campagne/reponse');
    await page.getByRole('button', { name: 'Suivante' }).click();
    await page.getByText('Question 2 sur 3').waitFor();
    expect(await page.getByRole('alert').count()).toBe(0);
  });
});

describe('structure coach', () => {
  test('falls back to written prompts and the local gap check without a model', async ({ page, zarn }) => {
    const m = await creer_projet(page, zarn, 'Le Sabre de Kiri');
    await ouvrir(page, zarn, `#/m/${m}/histoire/mission/0`);
    const coach = page.getByRole('complementary', { name: 'Coach de structure' });
    await coach.getByText("Il pose des questions et repère les trous. Il n'écrit pas ton histoire.").waitFor();
    const lignes = () => coach.locator('li').allTextContents();
    const attendre = (texte: string) => coach.getByText(texte).waitFor();

    await coach.getByRole('button', { name: 'Une autre question' }).click();
    await attendre("Sans IA branchée (ou quota du jour atteint) : voici une question écrite à l'avance.");
    expect(await lignes()).toEqual(['Et si tu le disais en trois mots ?', "Qu'est-ce qui changerait si c'était l'inverse ?"]);
    await coach.getByRole('button', { name: 'Une piste ?' }).click();
    await attendre('Qui en souffre le plus ?');
    expect(await lignes()).toEqual(['Qui en souffre le plus ?', 'Que doit ressentir le lecteur à ce moment-là ?']);
    await capturer(page, 'campagne', 'coach-relances');
    await coach.getByRole('button', { name: 'Une autre question' }).click();
    await attendre('Quel est le pire qui pourrait arriver ?');
    expect(await lignes()).toEqual(['Quel est le pire qui pourrait arriver ?', "Qu'est-ce que ton héros refuse de voir ici ?"]);

    // The gap check reads the scenes too.
    const scene = await page.request.post(`${zarn.base}/api/mangas/${m}/scenes`, { data: { titre: 'Le dojo interdit' } });
    expect(scene.status()).toBe(200);
    await coach.getByRole('button', { name: 'Cherche les trous', exact: true }).click();
    await attendre('Contrôle fait par Zarn, sans IA.');
    expect(await lignes()).toEqual([
      "La prémisse n'a pas encore sa phrase : c'est la boussole de tout le reste.",
      "Ton héros n'a pas encore de faiblesse : que doit-il changer ?",
      "1 scène(s) sans conflit : qu'est-ce qui résiste au personnage ?",
      '1 scène(s) où rien ne change à la fin.',
      '1 scène(s) sans place dans la trame.',
    ]);
    await capturer(page, 'campagne', 'coach-sans-ia');
  });

  test('asks the model through the author account and shows its lines as text', async ({ navigateur }) => {
    const modele = await faux_modele('- Qui perd le plus si Rin échoue ?\n- <b>Et</b> si le sabre parlait ?');
    await avec_modele(navigateur, modele, async (page, zarn) => {
      const m = await creer_projet(page, zarn, 'Le Sabre de Kiri');

      await ouvrir(page, zarn, `#/m/${m}/histoire/mission/0`);
      await page.getByRole('textbox', { name: 'Ta réponse' }).fill('Rin, apprentie forgeronne');
      const coach = page.getByRole('complementary', { name: 'Coach de structure' });
      await coach.getByRole('button', { name: 'Une piste ?' }).click();
      await coach.getByText('Le coach IA').waitFor();
      expect(await coach.locator('li').allTextContents()).toEqual(['Qui perd le plus si Rin échoue ?', '<b>Et</b> si le sabre parlait ?']);
      expect(await coach.locator('li b').count()).toBe(0);
      expect(modele.demandes).toHaveLength(1);
      const envoye = JSON.stringify(JSON.parse(modele.demandes[0]));
      expect(envoye).toContain('Rin, apprentie forgeronne');
      expect(envoye).toContain('Qui est ton héros, en quelques mots ?');
      await capturer(page, 'campagne', 'coach-ia');
    });
  });
});

describe('asking the agent about a mission', () => {
  test("hands the coach's three requests to the agent's panel as the author's message, in two languages", async ({ navigateur }) => {
    const modele = await faux_marche(() => ({
      choices: [{ message: { role: 'assistant', content: JSON.stringify({ texte: 'Compris.' }) } }],
    }));
    await avec_modele(navigateur, modele, async (page, zarn) => {
      const m = await creer_projet(page, zarn, 'Le Sabre de Kiri');
      const scene = await page.request.post(`${zarn.base}/api/mangas/${m}/scenes`, { data: { titre: 'Le dojo interdit' } });
      expect(scene.status()).toBe(200);
      const panneau = page.locator('.panneau-agent');
      // Each button sends one message to the agent, shown in the thread as the author's words.
      const confier = async (bouton: string, attendu: string) => {
        const envoi = page.waitForRequest((q) => q.method() === 'POST' && new URL(q.url()).pathname === `/api/mangas/${m}/agent`);
        await page.locator('.cp-coach-agent').getByRole('button', { name: bouton, exact: true }).click();
        expect((await envoi).postDataJSON()).toMatchObject({ message: attendu, ecran: expect.stringContaining('/histoire/mission/') });
        // The thread shows it once the agent has answered.
        await panneau.locator('.bulle-auteur', { hasText: attendu.split('\n')[0] }).waitFor();
      };
      const trous = [
        "- La prémisse n'a pas encore sa phrase : c'est la boussole de tout le reste.",
        "- Ton héros n'a pas encore de faiblesse : que doit-il changer ?",
        "- 1 scène(s) sans conflit : qu'est-ce qui résiste au personnage ?",
        '- 1 scène(s) où rien ne change à la fin.',
        '- 1 scène(s) sans place dans la trame.',
      ];

      await ouvrir(page, zarn, `#/m/${m}/histoire/mission/0`);
      await page.getByText('Question 1 sur 3').waitFor();
      expect(await panneau.count()).toBe(0);
      await confier(
        "Une question de l'agent",
        "Pose-moi une question pour avancer sur « L'histoire en une phrase ». N'écris pas à ma place.",
      );
      await confier(
        "Une piste de l'agent",
        'Une piste pour : « Qui est ton héros, en quelques mots ? » Des questions, pas un texte écrit à ma place.',
      );
      await confier(
        "L'agent cherche les trous",
        ["Cherche les trous et les incohérences de « L'histoire en une phrase ».", ...trous].join('\n'),
      );
      const envoye = modele.demandes.map((d) => JSON.stringify(JSON.parse(d))).join('\n');
      expect(envoye).toContain('Cherche les trous et les incohérences');
      expect(envoye).toContain('1 scène(s) sans place dans la trame.');
      await capturer(page, 'campagne', 'agent-mission');

      // In English the buttons change, the messages stay as the agent reads them; a counted
      // mission has no question in view, so its lead is asked for as a question.
      await ouvrir(page, zarn, `#/m/${m}/histoire/mission/14`, { 'zarn-langue': 'en' });
      await page.getByRole('heading', { name: 'Three character sheets', level: 1 }).waitFor();
      await confier(
        'A lead from the agent',
        "Pose-moi une question pour avancer sur « Trois fiches de personnages ». N'écris pas à ma place.",
      );
      await confier(
        'The agent looks for gaps',
        ['Cherche les trous et les incohérences de « Trois fiches de personnages ».', ...trous].join('\n'),
      );
      await capturer(page, 'campagne', 'agent-mission-anglais');
    });
  });
});
