// The idea screens against the real zarn: a burst with the agent's reactions (a fake model on
// 127.0.0.1 through the author's account), its recap with one decision changed and everything
// filed, the ideas found in the reserve and on their sheet with its summary; the same without a
// model; a filing whose backup copy fails; ideas placed in the story from their cards; long lists
// paged and searched; the idea box's tabs in another language.
import { rmSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { describe } from 'vitest';
import { capturer, expect, ouvrir, type Serveur, test } from './harnais';
import { avec_modele, creer_projet, faux_marche } from './projet';

async function api<T>(page: Page, s: Serveur, chemin: string, data?: unknown): Promise<T> {
  const r =
    data === undefined ? await page.request.get(s.base + '/api' + chemin) : await page.request.post(s.base + '/api' + chemin, { data });
  expect(r.status(), `${chemin} : ${await r.text()}`).toBe(200);
  return (await r.json()) as T;
}

// Ideas noted in a burst and sent to the reserve by its filing, in this order; their ids.
async function en_reserve(page: Page, s: Serveur, m: string, textes: string[]): Promise<number[]> {
  const seance = (await api<{ seance: { id: number } }>(page, s, `/mangas/${m}/seance`, {})).seance.id;
  const ids: number[] = [];
  for (const texte of textes) ids.push((await api<{ id: number }>(page, s, `/mangas/${m}/seance/${seance}/idees`, { texte })).id);
  await api(
    page,
    s,
    `/mangas/${m}/seance/${seance}/rangement`,
    ids.map((idee_id) => ({ idee_id, rangement: { vers: 'reserve' } })),
  );
  return ids;
}

const REBOND = {
  blocs: [
    { type: 'reformulation', texte: 'Un sabre qui ne parle que la nuit.' },
    { type: 'ce_qui_marche', texte: '<i>Le mystère</i> tient tout seul.' },
    { type: 'piste', texte: 'Le sabre ment à Rin.' },
    { type: 'schema', schema: { forme: 'liens', noeuds: ['Rin', 'Le sabre'], liens: [{ de: 1, vers: 0, nature: 'murmure à' }] } },
    { type: 'question', texte: 'Pourquoi seulement la nuit ?' },
  ],
};
const RECAP = {
  actions: [
    {
      idee: 1,
      titre: 'Le sabre parlant',
      vers: 'fiche',
      fiche: 'Rin',
      avis: 'Ça donne une voix à Rin.',
      regle: 'Un objet a un prix.',
      pistes: ['Le sabre se tait un jour.'],
    },
    { idee: 2, titre: 'La peur de Kiri', vers: 'fiche', fiche: 'Kiri', genre: 'personnage', avis: 'Une faiblesse claire.' },
    { idee: 3, titre: 'Le mensonge', vers: 'fiche', fiche: 'Rin' },
  ],
  questions: ['Qui a forgé le sabre ?'],
};
const RESUME = 'Rin porte un sabre qui lui parle la nuit.';

// The model's answer by what the request asks.
function reponse_modele(demande: string): string {
  if (demande.includes('RÉSUMÉ À GARDER')) return RESUME;
  if (demande.includes('Prépare le récap')) return JSON.stringify(RECAP);
  return JSON.stringify(REBOND);
}

const carnet = (page: Page) => page.getByRole('complementary', { name: 'Carnet de séance' });
const agent = (page: Page) => page.getByRole('region', { name: 'Agent · une proposition' });

async function noter(page: Page, texte: string) {
  await page.getByRole('textbox', { name: 'Ton idée' }).fill(texte);
  await page.getByRole('button', { name: 'Noter cette idée' }).focus();
  await page.keyboard.press('Enter');
}

describe('idea screens', () => {
  test('a burst with the agent, its recap filed, the ideas in the reserve and on their sheet', async ({ navigateur }) => {
    const modele = await faux_marche((corps) => ({ choices: [{ message: { content: reponse_modele(corps) } }] }));
    await avec_modele(navigateur, modele, async (page, zarn) => {
      const m = await creer_projet(page, zarn, 'Le Sabre de Kiri');
      const rin = await api<{ id: number }>(page, zarn, `/mangas/${m}/fiches`, { nom: 'Rin', genre: 'personnage' });

      await ouvrir(page, zarn, `#/m/${m}/idees/rafale`);
      await page.getByRole('heading', { name: 'Lance tes idées, en vrac.' }).waitFor();
      await page.getByText(/^Séance du \d+(er)? \p{L}+$/u).waitFor();
      await carnet(page).getByText('Le carnet est vide. Dis ta première idée.').waitFor();
      await page.getByRole('button', { name: 'Personnages' }).click();
      await page.getByRole('button', { name: "Qui est ton héros, et qu'est-ce qui lui manque ?" }).click();
      expect(await page.locator('.id-question-choisie').textContent()).toBe("Qui est ton héros, et qu'est-ce qui lui manque ?");
      expect(await page.evaluate(() => document.activeElement?.tagName)).toBe('TEXTAREA');
      await capturer(page, 'idees', 'rafale-vide');

      await noter(page, 'Un sabre qui parle la nuit.');
      await agent(page).getByText('Un sabre qui ne parle que la nuit.').waitFor();
      // Model text is text: the markup shows as typed.
      await agent(page).getByText('<i>Le mystère</i> tient tout seul.').waitFor();
      await agent(page).getByText('Pourquoi seulement la nuit ?').waitFor();
      expect(await agent(page).getByText('Schéma des liens').count()).toBe(0);
      await noter(page, '<b>Kiri</b> a peur du noir.');
      await expect
        .poll(() => carnet(page).locator('li').allTextContents())
        .toEqual(['Un sabre qui parle la nuit.', '<b>Kiri</b> a peur du noir.']);
      await agent(page).getByText('Un sabre qui ne parle que la nuit.').waitFor();

      await agent(page).getByRole('button', { name: 'Explique-moi plus' }).click();
      await agent(page).getByText('Schéma des liens').waitFor();
      expect(await agent(page).locator('.id-liens li').allTextContents()).toEqual(['Le sabremurmure à→Rin']);
      await agent(page).getByRole('button', { name: 'Garder cette piste' }).click();
      await agent(page).getByText('Gardée dans le carnet').waitFor();
      await carnet(page).getByText("Piste de l'agent, gardée par toi").waitFor();
      await capturer(page, 'idees', 'rafale-reaction');
      expect(modele.demandes).toHaveLength(2);

      await carnet(page).getByRole('link', { name: 'Trier ces idées' }).click();
      await page.getByRole('heading', { name: 'Ton récap' }).waitFor();
      await page.getByText('3 idées notées. Choisis une place pour chacune.').waitFor();
      await page.getByText("Rien n'entre dans le projet avant ton accord.").waitFor();
      await page.getByText('Qui a forgé le sabre ?').waitFor();
      const actions = page.locator('.id-action');
      const place = (i: number) => actions.nth(i).getByRole('combobox', { name: 'Où la ranger ?' });
      expect(await place(0).inputValue()).toBe(`fiche:${rin.id}`);
      expect(await place(1).inputValue()).toBe('nouvelle');
      expect(await actions.nth(1).getByRole('textbox', { name: 'Nom de la fiche' }).inputValue()).toBe('Kiri');
      expect(await actions.nth(1).getByRole('radio', { name: 'Personnage' }).isChecked()).toBe(true);
      await actions.nth(0).getByText('Ça donne une voix à Rin.').waitFor();
      await actions.nth(0).getByText('Le sabre se tait un jour.').waitFor();
      expect(await actions.nth(1).locator('.id-idee-texte').textContent()).toBe('<b>Kiri</b> a peur du noir.');
      await capturer(page, 'idees', 'recap');

      // The kept track goes to the reserve instead of Rin's sheet.
      await place(2).selectOption({ label: "Réserve d'idées" });
      await page.getByRole('button', { name: 'Tout ranger' }).click();
      await page.getByText('3 idées rangées. La séance est fermée.').waitFor();
      await capturer(page, 'idees', 'recap-range');
      expect(modele.demandes).toHaveLength(3);

      await ouvrir(page, zarn, `#/m/${m}/idees/reserve`);
      await page.getByRole('heading', { name: "Réserve d'idées" }).waitFor();
      await page.getByText('Le sabre ment à Rin.').waitFor();
      expect(await page.locator('.id-compte').textContent()).toBe('1 idée.');
      await capturer(page, 'idees', 'reserve');

      // The filed ideas, then Rin's sheet and its summary.
      await page.getByRole('navigation', { name: 'Boîte à idées' }).getByRole('link', { name: 'Rangées' }).click();
      await page.getByText("2 idées, les plus récentes d'abord.").waitFor();
      const fiches = page.getByRole('complementary', { name: 'Tes fiches' });
      await fiches.getByRole('link', { name: 'Kiri' }).waitFor();
      await capturer(page, 'idees', 'rangees');
      await fiches.getByRole('link', { name: 'Rin' }).click();
      await page.getByRole('heading', { name: 'Rin' }).waitFor();
      await page.getByText('Fiche personnage · brouillon').waitFor();
      expect(await page.locator('.id-idee-texte').allTextContents()).toEqual(['Un sabre qui parle la nuit.']);
      await page.getByRole('button', { name: "Résumer avec l'agent" }).click();
      await page.getByText(RESUME).waitFor();
      await page.getByText("Résumé de l'agent, fait à ta demande. Il a tout lu.").waitFor();
      await capturer(page, 'idees', 'fiche');
      await page.getByRole('button', { name: 'Retirer le résumé' }).click();
      await page.getByRole('button', { name: "Résumer avec l'agent" }).waitFor();
      expect(await page.getByText(RESUME).count()).toBe(0);
    });
  });

  test('without a model the ideas are noted and the recap still files them', async ({ page, zarn }) => {
    const m = await creer_projet(page, zarn, 'Kiri');
    const demandes: string[] = [];
    page.on('request', (q) => demandes.push(new URL(q.url()).pathname));
    await ouvrir(page, zarn, `#/m/${m}/idees/rafale`);
    // Enter in the field notes the idea; Shift+Enter only starts a new line.
    const champ = page.getByRole('textbox', { name: 'Ton idée' });
    await champ.fill('Une ville');
    await champ.press('Shift+Enter');
    await champ.pressSequentially('sous la glace.');
    await champ.press('Enter');
    await agent(page)
      .getByText("L'agent n'est pas branché. Connecte ton IA dans Réglages › Mon IA. Tes idées sont notées quand même.")
      .waitFor();
    await carnet(page).getByText('Une ville sous la glace.').waitFor();
    expect(await champ.inputValue()).toBe('');
    // Without an agent no rebound is asked for: it could only be refused.
    expect(demandes.filter((d) => d.endsWith('/rebond'))).toEqual([]);
    await capturer(page, 'idees', 'rafale-sans-agent');

    // Why the agent is missing, in the author's language: the server only says it in French.
    const sans_agent: Array<[string, string]> = [
      ['en', "The agent isn't connected. Connect your AI in Settings › My AI."],
      ['es', 'El agente no está conectado. Conecta tu IA en Ajustes › Mi IA.'],
      ['pt', 'O agente não está conectado. Conecte sua IA em Ajustes › Minha IA.'],
      ['de', 'Der Agent ist nicht verbunden. Verbinde deine KI unter Einstellungen › Meine KI.'],
      ['it', "L'agente non è collegato. Collega la tua IA in Impostazioni › La mia IA."],
      ['fr', "L'agent n'est pas branché. Connecte ton IA dans Réglages › Mon IA."],
    ];
    for (const [langue, texte] of sans_agent) {
      await ouvrir(page, zarn, `#/m/${m}/idees/recap`, { 'zarn-langue': langue });
      await page.locator('.id-recap .id-agent-absent').getByText(texte, { exact: true }).waitFor();
      if (langue === 'de') await capturer(page, 'idees', 'recap-sans-agent-allemand');
    }
    await page.getByText('1 idée notée. Choisis sa place.').waitFor();
    expect(await page.getByRole('combobox', { name: 'Où la ranger ?' }).inputValue()).toBe('reserve');
    // A new sheet needs a name: nothing is sent without one.
    await page.getByRole('combobox', { name: 'Où la ranger ?' }).selectOption('nouvelle');
    await page.getByRole('radio', { name: 'Univers' }).check();
    await page.getByRole('button', { name: 'Tout ranger' }).click();
    await page.getByText('Donne un nom à la nouvelle fiche avant de tout ranger.').waitFor();
    expect(await page.evaluate(() => document.activeElement?.id)).toBe('id-nom-0');
    await page.getByRole('textbox', { name: 'Nom de la fiche' }).fill('La ville gelée');
    await capturer(page, 'idees', 'recap-sans-agent');
    await page.getByRole('button', { name: 'Tout ranger' }).click();
    await page.getByText('1 idée rangée. La séance est fermée.').waitFor();
    const liste = await api<Array<{ id: number; nom: string; genre: string }>>(page, zarn, `/mangas/${m}/fiches`);
    expect(liste.map((f) => [f.nom, f.genre])).toEqual([['La ville gelée', 'univers']]);

    await page.getByRole('link', { name: 'Retour à la séance' }).click();
    await carnet(page).getByText('Le carnet est vide. Dis ta première idée.').waitFor();
    await ouvrir(page, zarn, `#/m/${m}/fiche/${liste[0].id}`);
    await page.getByText('Fiche univers · brouillon').waitFor();
    await page.getByText('Une ville sous la glace.').waitFor();
    await page.getByRole('button', { name: "Résumer avec l'agent" }).click();
    await page.locator('.id-resume [role="alert"]').waitFor();
    await ouvrir(page, zarn, `#/m/${m}/idees/recap`);
    await page.getByText('Aucune idée à ranger.').waitFor();
    expect(await page.getByRole('button', { name: 'Tout ranger' }).count()).toBe(0);
  });

  test('a filing whose backup copy fails says so beside the ideas filed', async ({ page, zarn }) => {
    const m = await creer_projet(page, zarn, 'Kiri');
    const s = (await api<{ seance: { id: number } }>(page, zarn, `/mangas/${m}/seance`, {})).seance.id;
    await api(page, zarn, `/mangas/${m}/seance/${s}/idees`, { texte: 'Une ville sous la glace.' });
    // A file where the backups' folder should be: the copy after the filing cannot be written.
    const sauvegardes = join(zarn.donnees, 'sauvegardes');
    rmSync(sauvegardes, { recursive: true, force: true });
    writeFileSync(sauvegardes, 'pas un dossier');

    await ouvrir(page, zarn, `#/m/${m}/idees/recap`);
    await page.getByText('1 idée notée. Choisis sa place.').waitFor();
    await page.getByRole('button', { name: 'Tout ranger' }).click();
    await page.getByText('1 idée rangée. La séance est fermée.').waitFor();
    const alerte = page.locator('.id-range [role="alert"]');
    await alerte.waitFor();
    expect(await alerte.textContent()).toContain(
      "Les idées sont bien rangées, mais la copie de sauvegarde de ta base n'a pas pu être faite :",
    );
    expect(await alerte.locator('.detail').textContent()).not.toBe('');
    await capturer(page, 'idees', 'recap-sauvegarde-impossible');
  });

  test('an idea of the reserve is placed on a chapter from its card; every card shows its place', async ({ page, zarn }) => {
    const m = await creer_projet(page, zarn, 'Kiri');
    const ids = await en_reserve(page, zarn, m, ['Le pont cède sous Kiri.', 'Un corbeau suit Kiri.']);
    const carte = (texte: string) => page.locator('.id-idees li', { hasText: texte });

    // The cards read their places together: the list is drawn while that read is held.
    let lacher!: () => void;
    const retenue = new Promise<void>((ok) => (lacher = ok));
    const places = '**/api/mangas/*/idees/places?*';
    await page.route(places, async (r) => {
      await retenue;
      // A read that the page's reload left behind is already answered.
      await r.continue().catch(() => undefined);
    });
    await ouvrir(page, zarn, `#/m/${m}/idees/reserve`);
    await carte('Un corbeau suit Kiri.').locator('.id-idee-texte').waitFor();
    await page.getByText("2 idées, les plus récentes d'abord.").waitFor();
    expect(await page.getByText("Pas encore rangée dans l'histoire.").count()).toBe(0);
    lacher();
    await page.unroute(places);

    // An empty outline: nowhere to go yet, and the widget says where to start.
    await carte('Un corbeau suit Kiri.').getByText("Pas encore rangée dans l'histoire.").waitFor();
    await carte('Un corbeau suit Kiri.').getByRole('button', { name: "Ranger dans l'histoire" }).click();
    await carte('Un corbeau suit Kiri.')
      .getByText("Ta frise est vide : crée d'abord une partie, un arc ou un chapitre sur le chemin de l'histoire.")
      .waitFor();
    await capturer(page, 'idees', 'reserve-frise-vide');
    // With the way to where a part, an arc or a chapter is made, taken from the keyboard.
    const vers_frise = carte('Un corbeau suit Kiri.').getByRole('link', { name: 'Modifier la frise' });
    expect(await vers_frise.getAttribute('href')).toBe(`#/m/${m}/histoire/plan`);
    await vers_frise.focus();
    await page.keyboard.press('Enter');
    await page.getByRole('heading', { name: 'Modifier la frise', level: 1 }).waitFor();
    await page.getByRole('button', { name: '+ Partie' }).waitFor();

    // Two chapters; the first idea is already on the second one.
    await api(page, zarn, `/mangas/${m}/monde/chapitres`, { arc_id: null, titre: 'Le départ' });
    const monde = await api<{ arcs: Array<{ id: number; chapitres: Array<{ id: number }> }> }>(page, zarn, `/mangas/${m}/monde/chapitres`, {
      arc_id: null,
      titre: 'Le pont',
    });
    const [depart, pont] = monde.arcs.flatMap((a) => a.chapitres.map((c) => c.id));
    await api(page, zarn, `/mangas/${m}/idees/${ids[0]}/place`, { place: { niveau: 'chapitre', id: pont } });

    await ouvrir(page, zarn, `#/m/${m}/idees/reserve`);
    await carte('Le pont cède sous Kiri.').getByText("Dans l'histoire : Chapitre 2 : Le pont").waitFor();
    const corbeau = carte('Un corbeau suit Kiri.');
    await corbeau.getByText("Pas encore rangée dans l'histoire.").waitFor();
    // From the keyboard: open the widget, choose the chapter, file it.
    await corbeau.getByRole('button', { name: "Ranger dans l'histoire" }).focus();
    await page.keyboard.press('Enter');
    await corbeau.getByText('Je sais que ça se passe dans…').waitFor();
    expect(await corbeau.getByRole('combobox', { name: 'Niveau' }).inputValue()).toBe('chapitre');
    await corbeau.getByRole('combobox', { name: 'Où exactement' }).selectOption({ label: 'Chapitre 1 : Le départ' });
    await capturer(page, 'idees', 'reserve-placement');
    await corbeau.getByRole('button', { name: 'Ranger', exact: true }).focus();
    await page.keyboard.press('Enter');
    await corbeau.getByText("Dans l'histoire : Chapitre 1 : Le départ").waitFor();
    expect(await (await page.request.get(`${zarn.base}/api/mangas/${m}/idees/${ids[1]}/place`)).json()).toEqual({
      niveau: 'chapitre',
      id: depart,
    });
    await capturer(page, 'idees', 'reserve-placee');

    // The chapter's page lists it.
    await ouvrir(page, zarn, `#/m/${m}/histoire/${depart}`);
    await page.locator('.hi-idee', { hasText: 'Un corbeau suit Kiri.' }).getByText("Dans l'histoire : Chapitre 1 : Le départ").waitFor();
    expect(await page.locator('.hi-idee', { hasText: 'Le pont cède sous Kiri.' }).count()).toBe(0);

    // A waiting idea of the box offers the timeline beside the box's own places.
    await api(page, zarn, `/mangas/${m}/atelier/boite`, { texte: 'Une lanterne sous la pluie.' });
    await ouvrir(page, zarn, `#/m/${m}/idees`);
    const lanterne = page.locator('.at-idee', { hasText: 'Une lanterne sous la pluie.' });
    await lanterne.getByText('Ou dans la frise :').waitFor();
    await lanterne.getByRole('button', { name: "Ranger dans l'histoire" }).click();
    await lanterne.getByRole('combobox', { name: 'Où exactement' }).selectOption({ label: 'Chapitre 2 : Le pont' });
    await lanterne.getByRole('button', { name: 'Ranger', exact: true }).click();
    await lanterne.getByText("Dans l'histoire : Chapitre 2 : Le pont").waitFor();
    await capturer(page, 'idees', 'boite-frise');
  });

  test('a page of cards reads its places once; one placement at a time; a chapter removed meanwhile leaves the list, said in English', async ({
    page,
    zarn,
  }) => {
    const m = await creer_projet(page, zarn, 'Kiri');
    const textes = Array.from({ length: 45 }, (_, k) => `Idée numéro ${k + 1}`);
    const ids = await en_reserve(page, zarn, m, textes);
    await api(page, zarn, `/mangas/${m}/monde/chapitres`, { arc_id: null, titre: 'Le départ' });
    const monde = await api<{ arcs: Array<{ chapitres: Array<{ id: number }> }> }>(page, zarn, `/mangas/${m}/monde/chapitres`, {
      arc_id: null,
      titre: 'Le pont',
    });
    const [depart, pont] = monde.arcs.flatMap((a) => a.chapitres.map((c) => c.id));
    const lectures: string[] = [];
    const placements: string[] = [];
    page.on('request', (q) => {
      const chemin = new URL(q.url()).pathname;
      if (q.method() === 'GET' && /\/idees\/(places|\d+\/place)$/.test(chemin)) lectures.push(chemin);
      if (q.method() === 'POST' && /\/idees\/\d+\/place$/.test(chemin)) placements.push(chemin);
    });

    await ouvrir(page, zarn, `#/m/${m}/idees/reserve`, { 'zarn-langue': 'en' });
    const cartes = page.locator('.id-idees li');
    await expect.poll(() => page.locator('.hi-placement-ou').count()).toBe(40);
    // Forty cards, one read of their places.
    expect(lectures).toEqual([`/api/mangas/${m}/idees/places`]);
    await page.getByRole('button', { name: /^Show 5 more ideas/ }).click();
    await expect.poll(() => page.locator('.hi-placement-ou').count()).toBe(45);
    expect(lectures).toHaveLength(2);
    expect(await cartes.count()).toBe(45);

    const carte = cartes.filter({ hasText: 'Idée numéro 45' });
    await carte.getByRole('button', { name: 'Place in the story' }).click();
    const element = carte.getByRole('combobox', { name: 'Where exactly' });
    await element.selectOption({ label: 'Chapter 2: Le pont' });
    // The chapter goes elsewhere (another tab, the agent) while the form is open.
    await api(page, zarn, `/mangas/${m}/niveau/chapitre/${pont}/retirer`, {});

    // The first press is held on its way: a second one meanwhile sends nothing.
    let lacher!: () => void;
    const retenue = new Promise<void>((ok) => (lacher = ok));
    await page.route('**/api/mangas/*/idees/*/place', async (r) => {
      await retenue;
      await r.continue();
    });
    const envoi = page.waitForRequest((q) => q.method() === 'POST' && q.url().endsWith('/place'));
    const bouton = carte.getByRole('button', { name: 'Place it', exact: true });
    await bouton.focus();
    await page.keyboard.press('Enter');
    await envoi;
    await expect(carte.locator('form').getAttribute('aria-busy')).resolves.toBe('true');
    await page.keyboard.press('Enter');
    await bouton.click({ force: true });
    expect(placements).toHaveLength(1);
    const refus = page.waitForResponse((r) => r.request().method() === 'POST' && r.url().endsWith('/place'));
    lacher();
    expect((await refus).status()).toBe(404);
    await page.unroute('**/api/mangas/*/idees/*/place');

    // Refused in the author's language, and the list read again no longer offers the chapter.
    await carte.getByRole('alert').getByText("This item doesn't exist, or no longer does.").waitFor();
    await expect.poll(() => element.locator('option').allTextContents()).toEqual(['Choose…', 'Chapter 1: Le départ']);
    expect(await element.inputValue()).toBe('');
    expect(await carte.textContent()).not.toMatch(/existe|Chapitre|Ranger|histoire/);
    expect(placements).toHaveLength(1);
    await capturer(page, 'idees', 'reserve-placement-refuse-en');

    await element.selectOption({ label: 'Chapter 1: Le départ' });
    await bouton.click();
    await carte.getByText('In the story: Chapter 1: Le départ').waitFor();
    expect(await (await page.request.get(`${zarn.base}/api/mangas/${m}/idees/places?ids=${ids[44]}`)).json()).toEqual([
      { idee: ids[44], place: { niveau: 'chapitre', id: depart } },
    ]);
    // Placing read nothing more than the outline.
    expect(lectures).toHaveLength(2);
  });

  test('pages a long reserve by 40, searches it, and reads the box in German', async ({ page, zarn }) => {
    const m = await creer_projet(page, zarn, 'Kiri');
    const textes = Array.from({ length: 45 }, (_, k) => k + 1).map((i) =>
      i === 7 ? 'Le sabre de glace' : i % 10 === 0 ? `Un sabre numéro ${i}` : `Idée numéro ${i}`,
    );
    await en_reserve(page, zarn, m, textes);

    await ouvrir(page, zarn, `#/m/${m}/idees/reserve`);
    await page.getByText("45 idées, les plus récentes d'abord. Tu en vois 40.").waitFor();
    const idees = page.locator('.id-idees li');
    expect(await idees.count()).toBe(40);
    expect(await idees.first().locator('.id-idee-texte').textContent()).toBe('Idée numéro 45');
    const suite = page.getByRole('button', { name: 'Voir 5 idées de plus (5 restent)' });
    await capturer(page, 'idees', 'reserve-longue');
    await suite.focus();
    await page.keyboard.press('Enter');
    await page.getByText("45 idées, les plus récentes d'abord.", { exact: true }).waitFor();
    expect(await idees.count()).toBe(45);
    expect(await idees.last().locator('.id-idee-texte').textContent()).toBe('Idée numéro 1');
    expect(await page.locator('.id-suite').count()).toBe(0);

    const champ = page.getByRole('searchbox', { name: 'Chercher dans ces idées' });
    await champ.fill('sabre');
    await champ.press('Enter');
    await page.getByText('5 idées contiennent « sabre ».').waitFor();
    expect(await idees.count()).toBe(5);
    await champ.fill('glace');
    await champ.press('Enter');
    await page.getByText('1 idée contient « glace ».').waitFor();
    await capturer(page, 'idees', 'reserve-cherche');
    await champ.fill('lune');
    await champ.press('Enter');
    await page.getByText('Aucune idée ne contient « lune ».').waitFor();
    expect(await idees.count()).toBe(0);
    await champ.fill('');
    await page.getByText("45 idées, les plus récentes d'abord. Tu en vois 40.").waitFor();

    await ouvrir(page, zarn, `#/m/${m}/idees`, { 'zarn-langue': 'de' });
    await page.getByRole('heading', { name: 'Ideenkiste', level: 1 }).waitFor();
    await page.getByText('Alles ist einsortiert').waitFor();
    const onglets = page.getByRole('navigation', { name: 'Ideenkiste' });
    expect(await onglets.getByRole('link').allTextContents()).toEqual(['Einzusortieren', 'Ideensturm', 'Einsortiert', 'Reserve']);
    expect(await onglets.locator('[aria-current="page"]').textContent()).toBe('Einzusortieren');
    await capturer(page, 'idees', 'boite-deutsch');
    await onglets.getByRole('link', { name: 'Reserve' }).click();
    await page.getByText('45 Ideen, die neuesten zuerst. Du siehst 40 davon.').waitFor();

    await ouvrir(page, zarn, `#/m/${m}/fiche/987654`, { 'zarn-langue': null });
    await page.getByText("Cette page n'existe plus : elle a peut-être été retirée.").waitFor();
  });
});
