// The guided story path against the real zarn: the dashboard's next step leads to the path's
// first question, an answer filed in a new sheet moves the step's gauge and the dashboard's next
// step; a filed idea is attached and detached; a blank answer and a closed step are refused on
// the page, a refused write shows the server's message; the agent reads a group for its gaps.
import type { Page } from 'playwright-core';
import { describe } from 'vitest';
import { capturer, expect, ouvrir, test, type Serveur } from './harnais';
import { api, avec_modele, creer_projet, faux_modele } from './projet';

interface Vue {
  chapitres: Array<{
    etapes: Array<{
      cle: string;
      jauge: string;
      reponses: Array<{ idee: { texte: string }; question: number | null; fiche: string | null }>;
    }>;
  }>;
  fiches: Array<{ nom: string; genre: string }>;
}

const etape = (v: Vue, cle: string) => v.chapitres.flatMap((c) => c.etapes).find((e) => e.cle === cle)!;

// An idea noted in a burst, then filed by the burst's one filing request.
async function idee_rangee(page: Page, s: Serveur, m: string, texte: string, rangement: unknown): Promise<void> {
  const a = api(page, s);
  const carnet = await a.post<{ seance: { id: number } }>(`/mangas/${m}/seance`, {});
  const idee = await a.post<{ id: number }>(`/mangas/${m}/seance/${carnet.seance.id}/idees`, { texte });
  await a.post(`/mangas/${m}/seance/${carnet.seance.id}/rangement`, [{ idee_id: idee.id, rangement }]);
}

const prochaine = (page: Page) => page.locator('.bord-prochaine');

// An answer to the first question of the hero's weakness, filed on a new sheet "Kiri".
async function repondre_faiblesse(page: Page, s: Serveur, m: string, texte: string): Promise<void> {
  await api(page, s).post(`/mangas/${m}/histoire/reponses`, {
    etape: 'heros.faiblesse',
    question: 0,
    texte,
    rangement: { vers: 'nouvelle_fiche', nom: 'Kiri', genre: 'personnage' },
  });
}

describe('guided path', () => {
  test('the next step leads to the first question, and an answer moves the gauge and the next step', async ({ page, zarn }) => {
    const a = api(page, zarn);
    const m = await creer_projet(page, zarn, 'Le Sabre de Kiri');
    await idee_rangee(page, zarn, m, 'Un sabre qui parle la nuit.', { vers: 'reserve' });
    await ouvrir(page, zarn, `#/m/${m}`);
    await prochaine(page).getByText('Mode Histoire : sa faiblesse').waitFor();
    const groupe = page.locator('.bord-chapitre').first();
    expect(await groupe.locator('h3').textContent()).toContain('Volet 1');
    expect(await groupe.locator('li').first().textContent()).toContain('Vide');

    // From the keyboard, the card's link opens the path on that step.
    const aller = prochaine(page).getByRole('link', { name: 'Répondre à cette étape' });
    await aller.focus();
    await page.keyboard.press('Enter');
    await expect.poll(() => new URL(page.url()).hash).toBe(`#/m/${m}/histoire/parcours/1`);
    await page.getByRole('heading', { name: 'Sa faiblesse', level: 2 }).waitFor();
    await page.getByText('Volet 1 : Le héros · étape 1 sur 15').waitFor();
    expect(await page.getByRole('radio', { name: "Qu'est-ce qui ne va pas chez ton héros au début ?" }).isChecked()).toBe(true);
    expect(await page.getByRole('link', { name: /Sa faiblesse/ }).getAttribute('aria-current')).toBe('step');
    await capturer(page, 'parcours', 'premiere-question');

    // No sheet yet: the answer goes to a new character sheet.
    await page.getByLabel('Ta réponse').fill('Il ment pour se faire aimer.');
    expect(await page.getByLabel('La ranger dans la fiche').inputValue()).toBe('nouvelle');
    await page.getByLabel('Nom de la nouvelle fiche').fill('Kiri');
    expect(await page.getByRole('radio', { name: 'Personnage' }).isChecked()).toBe(true);
    const garder = page.getByRole('button', { name: 'Garder ma réponse' });
    await garder.focus();
    await page.keyboard.press('Enter');
    await page.getByText("Réponse gardée. L'étape suivante est ouverte : Son besoin.").waitFor();
    const reponses = page.getByRole('region', { name: 'Tes réponses à cette étape' });
    await reponses.getByText('Il ment pour se faire aimer.').waitFor();
    expect(await reponses.locator('li').first().textContent()).toContain(
      "Réponse à : Qu'est-ce qui ne va pas chez ton héros au début ? · Fiche : Kiri",
    );
    expect(await page.locator('.pc-jauge-ligne').textContent()).toContain('Jauge : Commencée');
    // The field is empty again, the new sheet is chosen, and the keyboard is back in the field.
    expect(await page.getByLabel('Ta réponse').inputValue()).toBe('');
    expect(await page.getByLabel('La ranger dans la fiche').locator('option:checked').textContent()).toBe('Kiri');
    expect(await page.evaluate(() => document.activeElement?.id)).toBe('parcours-reponse');
    await capturer(page, 'parcours', 'reponse-gardee');

    const vue = await a.get<Vue>(`/mangas/${m}/histoire`);
    expect(etape(vue, 'heros.faiblesse')).toMatchObject({
      jauge: 'commencee',
      reponses: [{ idee: { texte: 'Il ment pour se faire aimer.' }, question: 0, fiche: 'Kiri' }],
    });
    expect(vue.fiches).toEqual([expect.objectContaining({ nom: 'Kiri', genre: 'personnage' })]);

    // A second answer, to the second question, makes the step solid.
    await page.getByRole('radio', { name: 'Qui souffre de ce défaut, à part lui ?' }).check();
    await page.getByLabel('Ta réponse').fill('Sa petite sœur, qui le croit.');
    await garder.click();
    await page.getByText('Réponse gardée dans la fiche « Kiri ».').waitFor();
    expect(await page.locator('.pc-jauge-ligne').textContent()).toContain('Jauge : Solide');

    // The dashboard follows: the step is solid, the next step is the following one.
    await ouvrir(page, zarn, `#/m/${m}`);
    await prochaine(page).getByText('Mode Histoire : son besoin').waitFor();
    expect(await prochaine(page).textContent()).toContain("Qu'est-ce que ton héros devrait comprendre sur lui-même ?");
    expect(await page.locator('.bord-chapitre').first().locator('li').first().textContent()).toContain('Solide');
    await capturer(page, 'parcours', 'bord-apres');

    // The story page leads to the path too.
    await ouvrir(page, zarn, `#/m/${m}/histoire`);
    await page.getByRole('link', { name: 'Ouvrir le parcours' }).click();
    await page.getByRole('heading', { name: 'Son besoin', level: 2 }).waitFor();
  });

  test('attaches and detaches a filed idea, and refuses what cannot be sent', async ({ page, zarn }) => {
    const a = api(page, zarn);
    const m = await creer_projet(page, zarn, 'Le Sabre de Kiri');
    const port = await a.post<{ id: number }>(`/mangas/${m}/fiches`, { genre: 'univers', nom: 'Le port' });
    await idee_rangee(page, zarn, m, 'Les cloches sonnent faux au port.', { vers: 'fiche', fiche_id: port.id });
    await ouvrir(page, zarn, `#/m/${m}/histoire/parcours`);
    await page.getByRole('heading', { name: 'Sa faiblesse', level: 2 }).waitFor();

    // A blank answer is refused before any request. Only the project's own writes count: the
    // dictation script, started after the first screen, may warm its engine meanwhile.
    const envois: string[] = [];
    page.on('request', (q) => {
      const chemin = new URL(q.url()).pathname;
      if (q.method() === 'POST' && chemin.startsWith('/api/mangas/')) envois.push(chemin);
    });
    await page.getByLabel('Ta réponse').fill('   ');
    await page.getByRole('button', { name: 'Garder ma réponse' }).click();
    await page.getByRole('alert').getByText("Écris ta réponse d'abord.").waitFor();
    expect(envois).toEqual([]);

    // The filed idea answers the step in one press; its sheet is said.
    await page.getByText('Rattacher une idée déjà rangée (1)').click();
    await page.getByRole('button', { name: 'Rattacher « Les cloches sonnent faux au port. » à cette étape' }).click();
    const reponses = page.getByRole('region', { name: 'Tes réponses à cette étape' });
    await reponses.getByText('Rattachée depuis sa fiche · Fiche : Le port').waitFor();
    await page.getByText('Rattacher une idée déjà rangée (0)').waitFor();
    expect(await page.locator('.pc-jauge-ligne').textContent()).toContain('Jauge : Commencée');
    await capturer(page, 'parcours', 'rattachee');

    // Detached behind the screen, then detached here: the server's refusal shows.
    await a.post(`/mangas/${m}/histoire/detachements`, {
      idee_id: (await a.get<Vue & { rangees: Array<{ id: number }> }>(`/mangas/${m}/histoire`)).rangees[0].id,
      etape: 'heros.faiblesse',
    });
    const detacher = page.getByRole('button', { name: 'Détacher « Les cloches sonnent faux au port. » de cette étape' });
    await detacher.click();
    await page.getByRole('alert').getByText("Cet élément n'existe pas ou plus.").waitFor();
    await capturer(page, 'parcours', 'refus');

    // Attached again, then detached here: the step is empty again and the focus stays on its list.
    await ouvrir(page, zarn, `#/m/${m}/histoire/parcours/1`);
    await page.getByText('Rattacher une idée déjà rangée (1)').click();
    await page.getByRole('button', { name: /^Rattacher «\sLes cloches/ }).click();
    await detacher.click();
    await page.getByText("Idée détachée de l'étape : elle reste dans sa fiche.").waitFor();
    await reponses.getByText('Pas encore de réponse ici.').waitFor();
    expect(await page.evaluate(() => document.activeElement?.id)).toBe('pc-reponses-titre');
    expect(await page.locator('.pc-jauge-ligne').textContent()).toContain('Jauge : Vide');

    // A step that is not open yet shows why, and offers no form.
    await ouvrir(page, zarn, `#/m/${m}/histoire/parcours/3`);
    await page.getByRole('heading', { name: 'Son désir', level: 2 }).waitFor();
    await page.getByText("Cette étape s'ouvre dès que l'étape d'avant a une réponse.").waitFor();
    expect(await page.getByLabel('Ta réponse').count()).toBe(0);
    // It leads to the step that opens the way: the first open one still without an answer.
    const aller = page.locator('.pc-fermee a');
    expect(await aller.textContent()).toMatch(/^Répondre d'abord à « .+ »$/);
    await capturer(page, 'parcours', 'fermee');
    await aller.click();
    await page.getByLabel('Ta réponse').waitFor();
  });

  test("the agent looks for a group's gaps on request; a group without answers is refused", async ({ navigateur }) => {
    const trous = {
      points: [{ etape: 'heros.faiblesse', texte: 'Son mensonge ne coûte rien à personne pour l’instant.', regle: '' }],
      questions: [{ etape: 'heros.faiblesse', texte: 'Qui paie pour ses mensonges ?', regle: 'Le prix : un défaut se paie.' }],
    };
    const modele = await faux_modele(JSON.stringify(trous));
    await avec_modele(navigateur, modele, async (page, zarn) => {
      const a = api(page, zarn);
      const m = await creer_projet(page, zarn, 'Le Sabre de Kiri');
      await repondre_faiblesse(page, zarn, m, 'Il ment pour se faire aimer.');
      const section = (n: number) => page.getByRole('region', { name: `Les trous du volet ${n}` });

      // The second group has no answer yet: the server says so, and no model is asked.
      await ouvrir(page, zarn, `#/m/${m}/histoire/parcours/4`);
      await section(2).getByRole('button', { name: 'Cherche les trous' }).click();
      await section(2)
        .getByRole('alert')
        .getByText("Je n'ai encore rien à relire ici. Réponds d'abord à une question de ce chapitre.")
        .waitFor();
      expect(modele.demandes).toEqual([]);

      await ouvrir(page, zarn, `#/m/${m}/histoire/parcours/1`);
      const bouton = section(1).getByRole('button', { name: 'Cherche les trous' });
      await bouton.focus();
      await page.keyboard.press('Enter');
      await section(1).getByText("Agent · ce qu'il a relevé").waitFor();
      const remarques = section(1).locator('li');
      expect(await remarques.allTextContents()).toEqual([
        expect.stringMatching(/^À regarder : Son mensonge ne coûte rien à personne pour l’instant\.Règle : .+/),
        'Question : Qui paie pour ses mensonges\u202f?Règle : Le prix : un défaut se paie.',
      ]);
      expect(modele.demandes).toHaveLength(1);
      expect(modele.demandes[0]).toContain('Il ment pour se faire aimer.');
      await capturer(page, 'parcours', 'trous');

      // The exchange is kept in the discussion history; the path is unchanged.
      const historique = await a.get<{ discussions: Array<{ genre: string; demande: string }> }>(`/mangas/${m}/discussions`);
      expect(historique.discussions.map((d) => [d.genre, d.demande])).toEqual([['trous', 'Cherche les trous']]);
      expect(etape(await a.get<Vue>(`/mangas/${m}/histoire`), 'heros.faiblesse').reponses).toHaveLength(1);
    });
  });

  test('a rule the agent left empty, a refusal and the kept exchange are said in the author language', async ({ navigateur }) => {
    // The model's own words are in the author's language; the rules it left out are filled.
    const trous = {
      points: [{ etape: 'heros.faiblesse', texte: 'His lie costs nobody anything yet.', regle: '' }],
      questions: [{ etape: 'Sa faiblesse', texte: 'Who pays for his lies?', regle: ' ' }],
    };
    const modele = await faux_modele(JSON.stringify(trous));
    await avec_modele(navigateur, modele, async (page, zarn) => {
      const m = await creer_projet(page, zarn, 'The Sword of Kiri');
      await repondre_faiblesse(page, zarn, m, 'He lies to be loved.');
      await ouvrir(page, zarn, `#/m/${m}/histoire/parcours/1`, { 'zarn-langue': 'en' });
      const section = page.getByRole('region', { name: 'Gaps in stage 1' });
      await section.getByRole('button', { name: 'Look for gaps' }).click();
      await section.getByText('Agent · what it noticed').waitFor();
      expect(await section.locator('li').allTextContents()).toEqual([
        "Worth a look: His lie costs nobody anything yet.Rule: The weakness: At the start, your hero has a flaw that spoils their life, and they don't see it.",
        'Question: Who pays for his lies?Rule: steps 1 and 2: the weakness, the need, the desire',
      ]);
      await capturer(page, 'parcours', 'trous-english');

      // A stage without answers is refused in English too.
      await page.evaluate((f) => (location.hash = f), `#/m/${m}/histoire/parcours/4`);
      const vide = page.getByRole('region', { name: 'Gaps in stage 2' });
      await vide.getByRole('button', { name: 'Look for gaps' }).click();
      await vide
        .getByRole('alert')
        .getByText("There's nothing for me to reread here yet. Answer a question of this chapter first.")
        .waitFor();

      // The kept exchange holds the French the server writes; its place and request read in English.
      await page.evaluate((f) => (location.hash = f), `#/m/${m}/discussions`);
      const echange = page.locator('.bi-echange').first();
      await echange.getByText('Gap hunt').waitFor();
      expect(await echange.locator('.bi-echange-ecran').textContent()).toBe('Story mode, chapter 1');
      expect(await echange.locator('.bi-demande').textContent()).toBe('You: Look for gaps');
      expect(await page.locator('main').textContent()).not.toMatch(/Mode Histoire|Cherche les trous/);
      await capturer(page, 'parcours', 'discussions-english');
    });
  });

  test('reads in the author language', async ({ page, zarn }) => {
    const m = await creer_projet(page, zarn, 'Kiri');
    await ouvrir(page, zarn, `#/m/${m}/histoire/parcours/2`, { 'zarn-langue': 'en', 'zarn-theme': 'clair' });
    await page.getByRole('heading', { name: 'The 15-step path', level: 1 }).waitFor();
    await page.getByText('Stage 1: The hero · step 2 of 15').waitFor();
    await page.getByText('This step opens as soon as the step before it has an answer.').waitFor();
    await capturer(page, 'parcours', 'english-light');
  });
});
