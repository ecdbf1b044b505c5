// The workshop against the real zarn: its settings, an idea filed from the box, "+ Idée" from the
// header of any project screen, the coach with and without the author's model account, a hero
// chosen and a symbol with two appearances.
import type { Page } from 'playwright-core';
import { describe } from 'vitest';
import { capturer, expect, ouvrir, type Serveur, test } from './harnais';
import { api, avec_modele, creer_projet, faux_modele } from './projet';

async function personnage(page: Page, s: Serveur, m: string, nom: string): Promise<number> {
  return (await api(page, s).post<{ id: number }>(`/mangas/${m}/fiches`, { genre: 'personnage', nom })).id;
}

describe('workshop', () => {
  test('sets the format and the genre, answers a genre question, and files an idea from the box', async ({ page, zarn }) => {
    const m = await creer_projet(page, zarn, 'Le Sabre de Kiri');
    await personnage(page, zarn, m, 'Rin');
    await ouvrir(page, zarn, `#/m/${m}/atelier`);
    await page.getByRole('heading', { name: 'Atelier', level: 1 }).waitFor();
    const prochaine = page.locator('.at-prochaine');
    await prochaine.getByText('Choisis le genre de ton histoire.').waitFor();
    expect(await page.locator('.at-carte').count()).toBe(9);
    expect(await page.locator('.at-carte').first().textContent()).toContain('0 sur 10');
    await capturer(page, 'atelier', 'hub');

    // The next step's button brings the focus to the genre.
    await prochaine.getByRole('button', { name: 'Choisir le genre' }).click();
    await expect.poll(() => page.evaluate(() => document.activeElement?.id)).toBe('reglage');

    // The format speaks of episodes and pages everywhere.
    await page.getByRole('radio', { name: 'Scénario' }).check();
    await page.getByText("On parlera d'épisodes et de pages.").waitFor();
    await page.getByLabel('Genre').selectOption('polar');
    await page.getByRole('heading', { name: 'Questions du genre : Polar' }).waitFor();
    await prochaine.getByText('Écris ta prémisse.').waitFor();
    const q1 = page.getByRole('textbox', { name: "Quel crime lance l'enquête ?" });
    await q1.fill('Le vol de la lame maudite');
    await q1.blur();
    await page.getByText('Gardé.').waitFor();
    const etat = await api(page, zarn).get<{ reglage: unknown; reponses_genre: unknown }>(`/mangas/${m}/atelier`);
    expect(etat.reglage).toMatchObject({ genre: 'polar', format: 'scenario' });
    expect(etat.reponses_genre).toEqual([['polar', 0, 'Le vol de la lame maudite']]);
    await capturer(page, 'atelier', 'reglage');

    // An idea thrown in: Zarn proposes the character's sheet because of her name.
    const boite = page.locator('#boite');
    await boite.getByRole('textbox', { name: "Ton idée, telle qu'elle vient" }).fill('Rin cache la lame sous le plancher');
    await boite.getByRole('button', { name: 'Jeter dans la boîte' }).click();
    await boite.getByText('Dans la boîte.').waitFor();
    await boite.getByRole('heading', { name: '1 en attente' }).waitFor();
    await boite.getByText('Zarn propose : Fiche de Rin (à cause du mot « Rin »)').waitFor();
    // Without a model account the coach says so, and the idea waits.
    await boite.getByRole('button', { name: 'Une place ? (IA)' }).click();
    await boite.getByText('Pas de coach IA branché : connecte ton IA dans Réglages › Mon IA.').waitFor();
    await capturer(page, 'atelier', 'boite-attente');
    await boite.getByRole('button', { name: 'Ranger là' }).click();
    await boite.getByRole('heading', { name: '0 en attente' }).waitFor();
    await boite.getByText('Idées rangées (1)').click();
    await boite.getByText('Fiche de Rin').waitFor();
    await capturer(page, 'atelier', 'boite-rangee');

    // Back into the box, then to another place picked by hand.
    await boite.getByRole('button', { name: 'Remettre dans la boîte' }).click();
    await boite.getByRole('heading', { name: '1 en attente' }).waitFor();
    await boite.getByRole('button', { name: 'Une autre place' }).click();
    await boite.getByLabel('Où la ranger ?').selectOption({ label: 'Étape : Le désir' });
    await boite.getByRole('button', { name: 'Ranger', exact: true }).click();
    await boite.getByRole('heading', { name: '0 en attente' }).waitFor();
    const idees = (await api(page, zarn).get<{ boite: Array<{ rangee: unknown }> }>(`/mangas/${m}/atelier`)).boite;
    expect(idees.map((i) => i.rangee)).toEqual([{ vers: 'etape', cible: 'etapes.desir' }]);

    // "+ Idée" throws from anywhere; Escape closes it.
    await page.getByRole('button', { name: '+ Idée' }).click();
    const dialogue = page.getByRole('dialog', { name: 'Boîte à idées' });
    await dialogue.getByRole('textbox').fill('Un corbeau suit Rin partout');
    await dialogue.getByRole('button', { name: 'Jeter dans la boîte' }).click();
    await dialogue.getByText('Dans la boîte.').waitFor();
    await capturer(page, 'atelier', 'plus-idee');
    await page.keyboard.press('Escape');
    await dialogue.waitFor({ state: 'detached' });
    await boite.getByRole('heading', { name: '1 en attente' }).waitFor();
  });

  test('reads a long box a page at a time, and the filed ideas only once their list is opened', async ({ page, zarn }) => {
    const m = await creer_projet(page, zarn, 'Le Sabre de Kiri');
    const a = api(page, zarn);
    const ids: number[] = [];
    for (let i = 1; i <= 43; i++) {
      const etat = await a.post<{ boite: Array<{ id: number }> }>(`/mangas/${m}/atelier/boite`, { texte: `Idée numéro ${i}` });
      ids.push(Math.max(...etat.boite.map((x) => x.id)));
    }
    for (const id of ids.slice(0, 2))
      await a.post(`/mangas/${m}/atelier/boite/${id}/ranger`, { place: { vers: 'etape', cible: 'etapes.desir' } });
    const lectures: string[] = [];
    page.on('request', (q) => {
      const u = new URL(q.url());
      if (u.pathname.startsWith('/api/')) lectures.push(u.pathname + u.search);
    });

    await ouvrir(page, zarn, `#/m/${m}/atelier`);
    const boite = page.locator('#boite');
    await boite.getByRole('heading', { name: '41 en attente' }).waitFor();
    const attente = boite.locator('.at-idees').first().locator('> li');
    await expect.poll(() => attente.count()).toBe(40);
    // Newest first, as the whole box.
    expect(await attente.first().locator('.at-idee-texte').textContent()).toBe('Idée numéro 43');
    expect(lectures.some((l) => l.endsWith(`/mangas/${m}/atelier`))).toBe(false);
    expect(lectures.some((l) => l.includes('liste=rangees'))).toBe(false);
    await capturer(page, 'atelier', 'boite-longue');

    await boite.getByRole('button', { name: 'Voir 1 idée de plus (1 reste)' }).click();
    await expect.poll(() => attente.count()).toBe(41);
    expect(await attente.last().locator('.at-idee-texte').textContent()).toBe('Idée numéro 3');
    await expect.poll(() => boite.getByRole('button', { name: /idées? de plus/ }).count()).toBe(0);

    await boite.getByText('Idées rangées (2)').click();
    await boite.locator('.at-rangees .at-idee').nth(1).waitFor();
    expect(await boite.locator('.at-rangees .at-idee').count()).toBe(2);
    expect(lectures.filter((l) => l.includes('liste=rangees'))).toHaveLength(1);

    // A filing from the page keeps as many ideas shown, with the counts of the page form.
    await attente.first().getByRole('button', { name: 'Une autre place' }).click();
    await attente.first().getByLabel('Où la ranger ?').selectOption({ label: 'Étape : Le désir' });
    await attente.first().getByRole('button', { name: 'Ranger', exact: true }).click();
    await boite.getByRole('heading', { name: '40 en attente' }).waitFor();
    await boite.getByText('Idées rangées (3)').waitFor();
    await expect.poll(() => attente.count()).toBe(40);
    await expect.poll(() => boite.locator('.at-rangees .at-idee').count()).toBe(3);
    // Forty-three ideas thrown in and two pages of screenshots: longer than a usual test.
  }, 150_000);

  test('"+ Idée" in the header throws an idea from any project screen', async ({ page, zarn }) => {
    const m = await creer_projet(page, zarn, 'Le Sabre de Kiri');
    const ecrans: Array<[string, string]> = [
      ['bord', `#/m/${m}`],
      ['personnages', `#/m/${m}/personnages`],
      ['univers', `#/m/${m}/univers`],
      ['histoire', `#/m/${m}/histoire`],
    ];
    const bouton = page.getByRole('banner').getByRole('button', { name: '+ Idée' });
    const dialogue = page.getByRole('dialog', { name: 'Boîte à idées' });
    for (const [nom, adresse] of ecrans) {
      await ouvrir(page, zarn, adresse);
      await page.locator('main#ecran h1').first().waitFor();
      if (nom === 'bord') await capturer(page, 'atelier', 'plus-idee-bandeau');
      // From the keyboard: the button opens the box with the field ready; Escape gives the focus back.
      await bouton.focus();
      await page.keyboard.press('Enter');
      await dialogue.waitFor();
      expect(await page.evaluate(() => document.activeElement?.tagName)).toBe('TEXTAREA');
      await page.keyboard.type(`Une idée depuis ${nom}`);
      await dialogue.getByRole('button', { name: 'Jeter dans la boîte' }).click();
      await dialogue.getByText('Dans la boîte.').waitFor();
      await capturer(page, 'atelier', `plus-idee-${nom}`);
      await page.keyboard.press('Escape');
      await dialogue.waitFor({ state: 'detached' });
      expect(await bouton.evaluate((b) => b === document.activeElement)).toBe(true);
      // The dashboard counts it without being drawn again.
      if (nom === 'bord') await expect.poll(() => page.locator('[data-chiffre="a_ranger"] .bord-nombre').textContent()).toBe('1');
    }
    const boite = (await api(page, zarn).get<{ boite: Array<{ texte: string }> }>(`/mangas/${m}/atelier`)).boite;
    expect(boite.map((i) => i.texte).sort()).toEqual(ecrans.map(([nom]) => `Une idée depuis ${nom}`).sort());

    // One "+ Idée" on the workshop too, the header's; none outside a project.
    await ouvrir(page, zarn, `#/m/${m}/atelier`);
    await page.locator('#boite').getByRole('heading', { name: '4 en attente' }).waitFor();
    expect(await page.getByRole('button', { name: '+ Idée' }).count()).toBe(1);
    await ouvrir(page, zarn, '#/');
    await page.getByRole('heading', { level: 1 }).first().waitFor();
    expect(await page.getByRole('button', { name: '+ Idée' }).count()).toBe(0);
  });

  test('asks the coach through the author model account', async ({ navigateur }) => {
    const modele = await faux_modele('symbole');
    await avec_modele(navigateur, modele, async (page, zarn) => {
      const m = await creer_projet(page, zarn, 'Le Sabre de Kiri');
      await api(page, zarn).post(`/mangas/${m}/atelier/boite`, { texte: 'zzz qqq' });
      await ouvrir(page, zarn, `#/m/${m}/atelier`);
      const boite = page.locator('#boite');
      await boite.getByText('Zarn ne voit pas de place sûre', { exact: false }).waitFor();
      await boite.getByRole('button', { name: 'Une place ? (IA)' }).click();
      await boite.getByText('Le coach propose : Les symboles').waitFor();
      expect(modele.demandes).toHaveLength(1);
      expect(JSON.stringify(JSON.parse(modele.demandes[0]))).toContain('zzz qqq');
      await capturer(page, 'atelier', 'coach');
      await boite.getByRole('button', { name: 'Ranger là' }).click();
      await boite.getByRole('heading', { name: '0 en attente' }).waitFor();
    });
  });

  test('chooses the hero and fills the heart, and gives a symbol two appearances', async ({ page, zarn }) => {
    const m = await creer_projet(page, zarn, 'Le Sabre de Kiri');
    await personnage(page, zarn, m, 'Rin');
    await personnage(page, zarn, m, 'Maître Kaze');
    const a = api(page, zarn);
    const dojo = (await a.post<{ id: number }>(`/mangas/${m}/scenes`, { titre: 'Le dojo interdit' })).id;
    const forge = (await a.post<{ id: number }>(`/mangas/${m}/scenes`, { titre: 'La forge en feu' })).id;

    await ouvrir(page, zarn, `#/m/${m}/atelier/reseau`);
    await page.getByRole('heading', { name: 'Réseau de personnages', level: 1 }).waitFor();
    await page.getByRole('button', { name: "Rin : c'est mon héros" }).click();
    await page.getByText('0 cases sur 6').waitFor();
    const desir = page.getByRole('textbox', { name: 'Désir' });
    await desir.fill('Forger la lame maudite');
    await desir.blur();
    await page.getByText('1 cases sur 6').waitFor();
    await page.getByRole('combobox', { name: 'Maître Kaze' }).selectOption({ label: 'Faux allié' });
    await expect
      .poll(async () =>
        (await a.get<{ coeurs: Array<{ nom: string; role: string }> }>(`/mangas/${m}/atelier`)).coeurs.map((k) => [k.nom, k.role]),
      )
      .toEqual([
        ['Rin', 'heros'],
        ['Maître Kaze', 'faux_allie'],
      ]);
    // The hero's desire is the campaign's answer.
    const jour = await page.evaluate(() => new Date().toISOString().slice(0, 10));
    const campagne = await a.get<{ mondes: Array<{ missions: Array<{ cle: string; reponses: string[] }> }> }>(
      `/mangas/${m}/campagne?jour=${jour}`,
    );
    expect(campagne.mondes.flatMap((x) => x.missions).find((x) => x.cle === 'etapes.desir')?.reponses[0]).toBe('Forger la lame maudite');
    await capturer(page, 'atelier', 'heros');

    // The guide asks the empty boxes one at a time.
    await page.getByRole('button', { name: 'Guide-moi' }).click();
    const guide = page.getByRole('region', { name: 'Guide-moi' });
    await guide.getByText('Question 1 sur', { exact: false }).waitFor();
    await guide.getByRole('button', { name: 'Je ne sais pas encore' }).click();
    await guide.getByText('Question 2 sur', { exact: false }).waitFor();
    await guide.getByRole('textbox').fill('Être reconnue par son maître');
    await guide.getByRole('button', { name: 'Arrêter' }).click();
    await capturer(page, 'atelier', 'guide');

    await ouvrir(page, zarn, `#/m/${m}/atelier/symboles`);
    await page.getByRole('heading', { name: 'Symboles', level: 1 }).waitFor();
    await page.getByRole('textbox', { name: 'Nouveau symbole' }).fill('La lame brisée');
    await page.getByRole('button', { name: 'Ajouter' }).click();
    const carte = page.locator('.at-element').filter({ hasText: 'La lame brisée' });
    const debut = carte.getByRole('textbox', { name: '« La lame brisée » : que veut-il dire au début ?' });
    await debut.fill('La vengeance');
    await debut.blur();
    await carte.getByText('Gardé.').waitFor();
    await carte.getByLabel('Il revient dans').selectOption({ label: 'Le dojo interdit' });
    await carte.getByRole('button', { name: 'Ajouter cette scène' }).click();
    await carte.getByRole('textbox', { name: 'Dans « Le dojo interdit », il dit :' }).waitFor();
    await carte.getByRole('button', { name: 'Ajouter cette scène' }).click();
    const sens = carte.getByRole('textbox', { name: 'Dans « La forge en feu », il dit :' });
    await sens.fill('Le pardon');
    await sens.blur();
    await carte.getByText('Il revient déjà dans toutes tes scènes.').waitFor();
    await expect
      .poll(async () => (await a.get<{ symboles: unknown[] }>(`/mangas/${m}/atelier/tovik`)).symboles)
      .toEqual([
        expect.objectContaining({
          nom: 'La lame brisée',
          debut: 'La vengeance',
          apparitions: [
            { scene_id: dojo, sens: '' },
            { scene_id: forge, sens: 'Le pardon' },
          ],
        }),
      ]);
    await capturer(page, 'atelier', 'symbole');
  });

  test('opens a tool for the mission under way and shares its answers with the guided path', async ({ page, zarn }) => {
    const m = await creer_projet(page, zarn, 'Le Sabre de Kiri');
    await ouvrir(page, zarn, `#/m/${m}/histoire/mission/0`);
    await page.getByRole('button', { name: 'Passer la mission' }).click();
    await expect.poll(() => new URL(page.url()).hash).toBe(`#/m/${m}/atelier/premisse`);
    const mission = page.getByRole('complementary', { name: "Mission en cours : Ce qu'elle a d'unique" });
    await mission.waitFor();
    await capturer(page, 'atelier', 'mission-en-cours');

    const section = page.locator('.at-mission').filter({ has: page.getByRole('heading', { name: "Ce qu'elle a d'unique" }) });
    const reponse = section.getByRole('textbox').first();
    await reponse.fill('Une forge qui chante');
    await reponse.blur();
    await section.getByText('Gardé.').waitFor();
    const j = await page.evaluate(() => {
      const d = new Date();
      return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
    });
    const c = await api(page, zarn).get<{ mondes: Array<{ missions: Array<{ cle: string; reponses: string[] }> }> }>(
      `/mangas/${m}/campagne?jour=${j}`,
    );
    expect(c.mondes[0].missions.find((x) => x.cle === 'premisse.unique')?.reponses[0]).toBe('Une forge qui chante');
    await mission.getByRole('link', { name: 'Revenir à la mission' }).click();
    await page.getByRole('heading', { name: "Ce qu'elle a d'unique", level: 1 }).waitFor();
    expect(await page.getByRole('textbox', { name: 'Ta réponse' }).inputValue()).toBe('Une forge qui chante');

    // Back in the tool, its path panel checks for gaps without a model, and moves on to the next
    // mission to do, here one of the same tool.
    await page.goBack();
    await mission.waitFor();
    await mission.getByRole('button', { name: 'Cherche les trous' }).click();
    await mission.getByText('Contrôle fait par Zarn, sans IA.').waitFor();
    expect(await mission.locator('li').allTextContents()).toEqual([
      "La prémisse n'a pas encore sa phrase : c'est la boussole de tout le reste.",
      "Ton héros n'a pas encore de faiblesse : que doit-il changer ?",
    ]);
    await capturer(page, 'atelier', 'mission-trous');
    await mission.getByRole('button', { name: 'Mission suivante' }).click();
    const suivante = page.getByRole('complementary', { name: 'Mission en cours : Le conflit central' });
    await suivante.waitFor();
    expect(await suivante.locator('li').count()).toBe(0);
    await suivante.getByRole('link', { name: 'Revenir à la mission' }).click();
    await page.getByRole('heading', { name: 'Le conflit central', level: 1 }).waitFor();
  });

  // The place of the hero's weakness is asked of the hero, in every language.
  test("asks where the hero's weakness shows, in six languages", async ({ page, zarn }) => {
    const m = await creer_projet(page, zarn, 'Le Sabre de Kiri');
    const cas: Array<[string, string]> = [
      ['fr', 'Où la faiblesse de ton héros se voit-elle le plus ? Juste le nom du lieu.'],
      ['en', "Where does your hero's weakness show the most? Just the name of the place."],
      ['es', '¿Dónde se nota más la debilidad de tu protagonista? Solo el nombre del lugar.'],
      ['pt', 'Onde a fraqueza do seu protagonista aparece mais? Só o nome do lugar.'],
      ['de', 'Wo zeigt sich die Schwäche deiner Hauptfigur am deutlichsten? Nur der Name des Ortes.'],
      ['it', 'Dove si vede di più la debolezza del tuo protagonista? Solo il nome del luogo.'],
    ];
    for (const [langue, question] of cas) {
      await ouvrir(page, zarn, `#/m/${m}/atelier/monde`, { 'zarn-langue': langue });
      await page.getByRole('textbox', { name: question, exact: true }).waitFor();
    }
    await capturer(page, 'atelier', 'lieux-italien');
  });

  // The workshop is the story's other face: the project bar marks the story on its screens, and
  // "← Retour" goes up from a tool to the workshop, from the workshop to the story.
  test('lies in the story: the project bar marks it there, and the back button leads there', async ({ page, zarn }) => {
    const m = await creer_projet(page, zarn, 'Le Sabre de Kiri');
    const cas: Array<[string, string, string]> = [
      [`#/m/${m}/atelier`, 'Histoire', `#/m/${m}/histoire`],
      [`#/m/${m}/atelier/symboles`, 'Histoire', `#/m/${m}/atelier`],
    ];
    const barre = page.getByRole('navigation', { name: 'Sections du projet' });
    for (const [fragment, section, retour] of cas) {
      await ouvrir(page, zarn, fragment);
      await page.locator('main#ecran h1').first().waitFor();
      expect(await barre.locator('a[aria-current]').allTextContents(), fragment).toEqual([expect.stringContaining(section)]);
      await page.locator('header.bandeau .bandeau-retour').click();
      await expect.poll(() => new URL(page.url()).hash, { message: fragment }).toBe(retour);
    }
    await ouvrir(page, zarn, `#/m/${m}/atelier`);
    await page.getByRole('heading', { name: 'Atelier', level: 1 }).waitFor();
    await capturer(page, 'atelier', 'dans-histoire');
  });
});
