// The agent's memory against the real zarn: a fact added, the agent's review with a proposal
// accepted and one kept for later, the exchanges cleared one and then all, the know-how; then the
// project search from Ctrl+K and from the header, a hit opening its place, and Alt+1.
import type { Page } from 'playwright-core';
import { describe } from 'vitest';
import { capturer, expect, ouvrir, test } from './harnais';
import { axe, poser_theme, signes_en_debut_de_ligne } from './mesures';
import { api, avec_modele, creer_projet, faux_modele } from './projet';

interface Fait {
  id: number;
  classe: string;
  texte: string;
  statut: string;
}
interface Bible {
  faits: Fait[];
  proposes: Fait[];
}

const focus_id = (page: Page) => page.evaluate(() => document.activeElement?.id ?? '');

describe('bible', () => {
  test('adds a fact, takes a proposal of the review, and clears the exchanges', async ({ navigateur }) => {
    const revue = {
      texte: 'Deux choses à voir dans ta Bible.',
      faits: [{ classe: 'personnages', texte: 'Kiri a peur du <b>feu</b>', source: 'chapitre 1' }],
      contradictions: [{ classe: 'monde', texte: 'La cité flotte, puis repose au sol', source: 'fiche Cité' }],
    };
    const modele = await faux_modele(JSON.stringify(revue));
    await avec_modele(navigateur, modele, async (page, zarn) => {
      const a = api(page, zarn);
      const m = await creer_projet(page, zarn, 'Le Sabre de Kiri');
      await ouvrir(page, zarn, `#/m/${m}/bible`);
      await page.getByRole('heading', { name: 'Bible du manga', level: 1 }).waitFor();
      await page.getByText("Rien d'établi pour l'instant.", { exact: false }).waitFor();
      await capturer(page, 'bible', 'vide');

      // A blank fact is refused before anything is sent.
      await page.getByRole('button', { name: 'Ajouter à la Bible' }).click();
      await page.getByText("Écris le fait avant de l'ajouter.").waitFor();
      await page.getByLabel('Étagère').selectOption({ label: 'Pouvoirs' });
      await page.getByLabel('Le fait').fill('Le souffle coûte une année de vie');
      await page.getByRole('button', { name: 'Ajouter à la Bible' }).click();
      const pouvoirs = page.locator('.bi-etagere', { has: page.getByRole('heading', { name: 'Pouvoirs' }) });
      await pouvoirs.getByText('Le souffle coûte une année de vie').waitFor();
      await pouvoirs.getByText('écrit par toi · Sans source').waitFor();
      expect(await page.getByLabel('Le fait').inputValue()).toBe('');

      // The review: the model's markup stays text, both proposals wait for a decision.
      await page.getByRole('button', { name: "Demande à l'agent de relire" }).click();
      await page.getByText('Deux choses à voir dans ta Bible.').waitFor();
      const propositions = page.locator('.bi-propositions');
      await propositions.getByRole('heading', { name: "L'agent propose 2 choses. Tu décides." }).waitFor();
      await propositions.getByText('Kiri a peur du <b>feu</b>').waitFor();
      await propositions.getByText('Fait à établir · Personnages').waitFor();
      await propositions.getByText('Contradiction possible · Monde').waitFor();
      expect(modele.demandes).toHaveLength(1);
      await capturer(page, 'bible', 'propositions');

      // Kept for later: it goes last and stays waiting.
      const contradiction = propositions.locator('.bi-proposition', { hasText: 'La cité flotte' });
      await contradiction.getByRole('button', { name: 'La garder à régler' }).click();
      await contradiction.getByText('À régler').waitFor();
      expect(await propositions.locator('.bi-proposition').last().textContent()).toContain('La cité flotte');

      await propositions.locator('.bi-proposition', { hasText: 'Kiri a peur' }).getByRole('button', { name: "Oui, c'est établi" }).click();
      await propositions.getByRole('heading', { name: "L'agent propose 1 chose. Tu décides." }).waitFor();
      const personnages = page.locator('.bi-etagere', { has: page.getByRole('heading', { name: 'Personnages' }) });
      await personnages.getByText('Kiri a peur du <b>feu</b>').waitFor();
      await personnages.getByText("proposé par l'agent, validé par toi").waitFor();
      const bible = await a.get<Bible>(`/mangas/${m}/bible`);
      expect(bible.faits.map((f) => [f.classe, f.texte])).toEqual([
        ['pouvoirs', 'Le souffle coûte une année de vie'],
        ['personnages', 'Kiri a peur du <b>feu</b>'],
      ]);
      expect(bible.proposes.map((f) => f.texte)).toEqual(['La cité flotte, puis repose au sol']);
      await capturer(page, 'bible', 'proposition-prise');

      await pouvoirs.getByRole('button', { name: 'Retirer' }).click();
      await page.getByText('Fait retiré : « Le souffle coûte une année de vie »').waitFor();
      await expect.poll(async () => (await a.get<Bible>(`/mangas/${m}/bible`)).faits.length).toBe(1);

      // A second review keeps a second exchange; the proposals it repeats are not added again.
      await a.post(`/mangas/${m}/bible/relire`);
      expect((await a.get<Bible>(`/mangas/${m}/bible`)).proposes).toHaveLength(1);

      await page.getByRole('link', { name: "Ce qu'on s'est dit" }).click();
      await page.getByRole('heading', { name: "Ce qu'on s'est dit", level: 1 }).waitFor();
      await page.getByRole('heading', { name: '2 échanges' }).waitFor();
      await expect.poll(() => page.locator('.bi-echange', { hasText: 'Relecture de la Bible' }).count()).toBe(2);
      await capturer(page, 'bible', 'discussions');

      await page.locator('.bi-echange').first().getByRole('button', { name: 'Effacer cet échange' }).click();
      await page.getByRole('heading', { name: '1 échange' }).waitFor();
      await page.getByText('Échange effacé.').waitFor();

      // Clearing all asks first; Escape keeps everything.
      await page.getByRole('button', { name: 'Tout effacer…' }).click();
      const dialogue = page.getByRole('dialog', { name: 'Effacer tous les échanges ?' });
      await dialogue.waitFor();
      await capturer(page, 'bible', 'tout-effacer');
      await page.keyboard.press('Escape');
      await dialogue.waitFor({ state: 'detached' });
      expect(await page.locator('.bi-echange').count()).toBe(1);
      await page.getByRole('button', { name: 'Tout effacer…' }).click();
      await dialogue.getByRole('button', { name: 'Oui, tout effacer' }).click();
      await page
        .getByText("Rien pour l'instant. Pose une question à l'agent avec le bouton « Agent » : l'échange s'affichera ici.")
        .waitFor();
      expect((await a.get<{ total: number }>(`/mangas/${m}/discussions`)).total).toBe(0);
      await capturer(page, 'bible', 'discussions-vides');

      // The know-how, read only.
      await ouvrir(page, zarn, '#/reglages/agent');
      await page.getByRole('heading', { name: "Savoir-faire de l'agent", level: 1 }).waitFor();
      const savoirs = await a.get<Array<{ nom: string }>>('/savoir-faire');
      await expect.poll(() => page.locator('.bi-savoir').count()).toBe(savoirs.length);
      await page.getByRole('heading', { name: savoirs[0].nom, level: 2 }).waitFor();
      await capturer(page, 'bible', 'savoir-faire');
      // Every document opened on a phone: its French punctuation never opens a line.
      for (const details of await page.locator('.bi-savoir details').all()) await details.locator('summary').click();
      await expect.poll(() => page.locator('.bi-savoir details[open]').count()).toBe(savoirs.length);
      for (const largeur of [390, 360]) {
        await page.setViewportSize({ width: largeur, height: 844 });
        expect(await signes_en_debut_de_ligne(page, '.bi-contenu'), `${largeur} px`).toEqual([]);
      }
      await capturer(page, 'bible', 'savoir-faire-contenu');
    });
  });

  test('without a model the review says so and changes nothing', async ({ page, zarn }) => {
    const m = await creer_projet(page, zarn, 'Kiri');
    await ouvrir(page, zarn, `#/m/${m}/bible`);
    await page.getByRole('button', { name: "Demande à l'agent de relire" }).click();
    await page.getByText("L'agent n'est pas branché. Connecte ton IA dans Réglages › Mon IA.").waitFor();
    expect(await page.locator('.bi-propositions').count()).toBe(0);
  });

  // The server writes its fixed answer and the exchange's place and request in French; an
  // English screen says them in English.
  test("says the review's fixed answer and the kept exchange in English", async ({ navigateur }) => {
    const modele = await faux_modele(JSON.stringify({ faits: [{ classe: 'monde', texte: 'Two moons rise.' }] }));
    await avec_modele(navigateur, modele, async (page, zarn) => {
      const m = await creer_projet(page, zarn, 'The Sword of Kiri');
      await ouvrir(page, zarn, `#/m/${m}/bible`, { 'zarn-langue': 'en' });
      await page.getByRole('button', { name: 'Ask the agent to reread' }).click();
      await page.locator('.bi-reponse-agent', { hasText: "Here's what I suggest. You decide." }).waitFor();
      await page.evaluate((f) => (location.hash = f), `#/m/${m}/discussions`);
      const echange = page.locator('.bi-echange').first();
      await echange.getByText('Bible review').waitFor();
      expect(await echange.locator('.bi-echange-ecran').textContent()).toBe('The story bible');
      expect(await echange.locator('.bi-demande').textContent()).toBe('You: Reread the bible and suggest facts.');
      expect(await echange.locator('.bi-reponse').textContent()).toBe("The agent: Here's what I suggest. You decide.");
    });
  });
});

describe('project search', () => {
  test('opens from Ctrl+K and the header, and a hit opens its place', async ({ page, zarn }) => {
    const a = api(page, zarn);
    const m = await creer_projet(page, zarn, 'Le Sabre de Kiri');
    await a.post(`/mangas/${m}/bible`, { classe: 'regles', texte: 'La lame <i>ne</i> parle qu’aux héritiers', source: '' });
    const b = await a.post<Bible>(`/mangas/${m}/bible`, { classe: 'monde', texte: "La lame d'Obsidienne dort sous la cité", source: '' });
    const obsidienne = b.faits.find((f) => f.texte.includes('Obsidienne'))!;

    await ouvrir(page, zarn, `#/m/${m}`);
    await page.getByRole('heading', { name: 'Le Sabre de Kiri', level: 1 }).waitFor();
    await page.keyboard.press('Control+k');
    const dialogue = page.getByRole('dialog', { name: 'Chercher dans tout le manga' });
    const champ = dialogue.getByRole('combobox');
    await champ.waitFor();
    expect(await champ.evaluate((e) => e === document.activeElement)).toBe(true);

    // Accents and capitals do not count.
    await champ.pressSequentially('OBSIDIENNE');
    await dialogue.getByText(/^1 résultat en [\d,]+ ms$/).waitFor();
    await expect.poll(() => dialogue.locator('mark').allTextContents()).toEqual(['Obsidienne']);
    await capturer(page, 'bible', 'recherche');
    // The options hold nothing that takes the keyboard from the field; in both themes.
    for (const theme of ['clair', 'sombre']) {
      await poser_theme(page, theme);
      expect(await axe(page), theme).toEqual([]);
    }

    await champ.fill('');
    await champ.pressSequentially('lame');
    await dialogue.getByText(/^2 résultats en [\d,]+ ms$/).waitFor();
    // The author's markup is shown as typed.
    expect(await dialogue.locator('.bi-trouve-extrait i').count()).toBe(0);
    expect((await dialogue.locator('.bi-trouve-extrait').allTextContents()).join(' ')).toContain('<i>ne</i>');
    const options = dialogue.getByRole('option');
    expect(await options.nth(0).getAttribute('aria-selected')).toBe('true');
    await page.keyboard.press('ArrowDown');
    expect(await options.nth(1).getAttribute('aria-selected')).toBe('true');
    await page.keyboard.press('ArrowDown');
    expect(await options.nth(0).getAttribute('aria-selected')).toBe('true');
    await page.keyboard.press('ArrowUp');
    expect(await options.nth(1).getAttribute('aria-selected')).toBe('true');

    await champ.fill('');
    await champ.pressSequentially('zorglub');
    await dialogue.getByText('Rien ne parle de « zorglub » dans ce manga.').waitFor();
    await capturer(page, 'bible', 'recherche-rien');

    // Enter opens the chosen hit: the bible, with the fact in view and focused.
    await champ.fill('');
    await champ.pressSequentially("d'obsidienne");
    await dialogue.getByText(/^1 résultat en [\d,]+ ms$/).waitFor();
    await page.keyboard.press('Enter');
    await dialogue.waitFor({ state: 'detached' });
    await expect.poll(() => new URL(page.url()).hash).toBe(`#/m/${m}/bible`);
    await expect.poll(() => focus_id(page)).toBe(`fait-${obsidienne.id}`);
    await capturer(page, 'bible', 'recherche-ouverte');

    // The header's button, and Escape gives the focus back to it.
    const bouton = page.getByRole('banner').getByRole('button', { name: 'Chercher' });
    await bouton.click();
    await dialogue.waitFor();
    await page.keyboard.press('Escape');
    await dialogue.waitFor({ state: 'detached' });
    expect(await bouton.evaluate((e) => e === document.activeElement)).toBe(true);

    // Alt+1 opens the story path of the project.
    await page.keyboard.press('Alt+1');
    await expect.poll(() => new URL(page.url()).hash).toBe(`#/m/${m}/histoire`);
    await page.getByRole('heading', { name: "Chemin de l'histoire" }).waitFor();

    // Enter pressed before the reply: the reply's first hit opens as it comes.
    await page.keyboard.press('Control+k');
    await champ.pressSequentially('obsidienne');
    await page.keyboard.press('Enter');
    await expect.poll(() => new URL(page.url()).hash).toBe(`#/m/${m}/bible`);
    await expect.poll(() => focus_id(page)).toBe(`fait-${obsidienne.id}`);

    // A press on a hit opens it too.
    await page.keyboard.press('Alt+1');
    await page.getByRole('heading', { name: "Chemin de l'histoire" }).waitFor();
    await page.keyboard.press('Control+k');
    await champ.pressSequentially('lame');
    await dialogue.getByText(/^2 résultats en [\d,]+ ms$/).waitFor();
    await dialogue.getByRole('option').filter({ hasText: 'Obsidienne' }).click();
    await dialogue.waitFor({ state: 'detached' });
    await expect.poll(() => new URL(page.url()).hash).toBe(`#/m/${m}/bible`);
    await expect.poll(() => focus_id(page)).toBe(`fait-${obsidienne.id}`);

    // Outside a project there is nothing to search.
    await ouvrir(page, zarn, '#/');
    await page.keyboard.press('Control+k');
    expect(await page.getByRole('banner').getByRole('button', { name: 'Chercher' }).count()).toBe(0);
    expect(await dialogue.count()).toBe(0);
  });
});
