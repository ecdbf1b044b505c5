// The agent's corner against the real zarn and a stand-in model: a chapter asked for, seen on the
// story screen and undone; a deletion proposed with the name of what it removes, then confirmed;
// a choice taken; a command run from the palette without the model; a name idea filling the new
// character's field; a world path step's sentence sent with the answer being typed.
import type { Page } from 'playwright-core';
import { describe } from 'vitest';
import { capturer, expect, GRAND, ouvrir, TELEPHONE, test, type Serveur } from './harnais';
import { axe, poser_theme, sous_le_coin } from './mesures';
import { api, avec_modele, creer_projet, faux_marche, PanneMarche } from './projet';

interface Monde {
  arcs: Array<{ titre: string; chapitres: Array<{ titre: string }> }>;
}

// The model's answer to each request, told apart by the author's words (or the name task).
function repondre(corps: string): unknown {
  const messages = (JSON.parse(corps) as { messages: Array<{ role: string; content: string }> }).messages;
  const tout = messages.map((m) => m.content).join('\n');
  const derniere = messages.filter((m) => m.role === 'user').at(-1)?.content ?? '';
  let contenu: unknown = { texte: 'Compris.' };
  if (tout.includes('Le texte à ranger')) contenu = { noms: ['Kai Murasame', 'Mei'] };
  else if (derniere.includes('tournoi'))
    contenu = { texte: 'Voilà le chapitre **Le tournoi**.', actions: [{ outil: 'creer_chapitre', titre: 'Le tournoi' }] };
  else if (derniere.includes('fantôme')) contenu = { texte: 'Je cherche.', actions: [{ outil: 'retirer', cible: 'chapitre fantôme' }] };
  else if (derniere.includes('arrivée')) contenu = { texte: 'Je le retire ?', actions: [{ outil: 'retirer', cible: 'chapitre 1' }] };
  else if (derniere.includes('finale'))
    contenu = {
      texte: 'Deux façons de faire.',
      choix: [
        { libelle: 'Un chapitre « La finale »', exact: true, actions: [{ outil: 'creer_chapitre', titre: 'La finale' }] },
        { libelle: 'Un chapitre « La revanche »', actions: [{ outil: 'creer_chapitre', titre: 'La revanche' }] },
      ],
    };
  return { choices: [{ message: { role: 'assistant', content: JSON.stringify(contenu) } }] };
}

// axe-core finds nothing on the page in either theme; the page is left in the dark one.
async function sans_faute_axe(page: Page, etat: string): Promise<void> {
  const fautes: string[] = [];
  for (const theme of ['clair', 'sombre']) {
    await poser_theme(page, theme);
    for (const v of await axe(page)) fautes.push(`${etat} (${theme}) ${v.regle} : ${v.noeuds.join(' | ')}`);
  }
  expect(fautes, fautes.join('\n')).toEqual([]);
}

const chapitres = async (page: Page, s: Serveur, m: string) =>
  (await api(page, s).get<Monde>(`/mangas/${m}/monde`)).arcs.flatMap((a) => a.chapitres.map((c) => c.titre));

describe('agent corner', () => {
  test('creates and undoes a chapter, confirms a deletion, takes a choice, runs a command, and names a character', async ({
    navigateur,
  }) => {
    const modele = await faux_marche(repondre);
    await avec_modele(navigateur, modele, async (page, zarn) => {
      const a = api(page, zarn);
      const m = await creer_projet(page, zarn, 'Le Sabre de Kiri');
      const arc = await a.post<{ chronologie: Array<{ id: number }> }>(`/mangas/${m}/arcs`, { titre: 'Le départ' });
      await a.post(`/mangas/${m}/chapitres`, { arc_id: arc.chronologie[0].id, titre: "L'arrivée" });

      // The panel opens beside the story screen, its field ready.
      await ouvrir(page, zarn, `#/m/${m}/histoire`);
      const ecran = page.locator('#ecran');
      await ecran.getByText("L'arrivée").first().waitFor();
      await page.getByRole('button', { name: 'Agent', exact: true }).click();
      const panneau = page.locator('.panneau-agent');
      await panneau.getByText('Dis-moi quoi faire', { exact: false }).waitFor();
      const champ = panneau.getByRole('textbox', { name: 'Demande-lui quelque chose… (Entrée pour envoyer)' });
      await expect.poll(() => champ.evaluate((e) => e === document.activeElement)).toBe(true);
      await capturer(page, 'agent', 'panneau-vide');
      // "?" typed in the field is a character, not the list of shortcuts.
      await champ.press('?');
      expect(await champ.inputValue()).toBe('?');
      expect(await page.locator('[aria-modal="true"]').count()).toBe(0);

      // A chapter asked for: the action line, the bold of the answer, the story screen rebuilt.
      await champ.fill('Imagine le chapitre du tournoi pour cet arc');
      await champ.press('Enter');
      await panneau.getByText('Chapitre « Le tournoi » créé').waitFor();
      expect(await panneau.locator('.bulle-agent-texte strong').textContent()).toBe('Le tournoi');
      await ecran.getByText('Le tournoi').first().waitFor();
      expect(await chapitres(page, zarn, m)).toEqual(["L'arrivée", 'Le tournoi']);
      const premiere = JSON.parse(modele.demandes[0]) as { messages: Array<{ content: string }> };
      const envoye = premiere.messages.map((x) => x.content).join('\n');
      expect(envoye).toContain('Imagine le chapitre du tournoi pour cet arc');
      // The screen's sentence goes with the request.
      expect(envoye).toContain(
        "Carte du monde du mode Histoire, manga « Le Sabre de Kiri » : 0 partie(s), 1 arc(s), 1 chapitre(s). Le pion est sur : L'arrivée.",
      );
      await capturer(page, 'agent', 'chapitre-cree');

      // Undone from its line: the story screen loses it.
      await panneau.locator('.action-agent', { hasText: 'Le tournoi' }).getByRole('button', { name: 'Annuler' }).click();
      await panneau.locator('.action-agent', { hasText: 'Le tournoi' }).getByText('Annulé').waitFor();
      await expect.poll(() => ecran.getByText('Le tournoi').count()).toBe(0);
      expect(await chapitres(page, zarn, m)).toEqual(["L'arrivée"]);

      // What cannot be done says so, and the rest of the thread keeps its states.
      await champ.fill('Retire le chapitre fantôme');
      await champ.press('Enter');
      await panneau.locator('.action-agent[data-etat="refuse"]').getByText('Pas fait').waitFor();

      // A deletion waits for the author's yes, named by what it removes, even in direct mode.
      const direct = panneau.getByRole('checkbox', { name: 'Mode direct' });
      await direct.check();
      const envoi = page.waitForRequest((q) => q.method() === 'POST' && new URL(q.url()).pathname === `/api/mangas/${m}/agent`);
      await champ.fill("Retire le chapitre de l'arrivée");
      await champ.press('Enter');
      expect((await envoi).postDataJSON()).toMatchObject({ message: "Retire le chapitre de l'arrivée", direct: true });
      const suppression = panneau.locator('.action-agent[data-etat="a_confirmer"]');
      await suppression.getByText("Supprimer le chapitre « L'arrivée » ?").waitFor();
      expect(await chapitres(page, zarn, m)).toEqual(["L'arrivée"]);
      await capturer(page, 'agent', 'suppression');
      // Undone, not done and waiting states read in both themes; on a phone the thread has room and
      // nothing of the panel lies under the corner buttons or the music pill.
      await sans_faute_axe(page, 'suppression');
      await page.setViewportSize(TELEPHONE);
      expect(await sous_le_coin(page, '#coin-panneau')).toEqual([]);
      const fil = await panneau.locator('.panneau-fil').evaluate((e) => e.getBoundingClientRect().height);
      expect(fil, `fil de ${fil} px`).toBeGreaterThanOrEqual(TELEPHONE.height / 3);
      await page.setViewportSize(GRAND);
      await suppression.getByRole('button', { name: 'Oui, supprimer' }).click();
      await panneau.getByText("Chapitre « L'arrivée » supprimé").waitFor();
      expect(await chapitres(page, zarn, m)).toEqual([]);
      await direct.uncheck();

      // A choice taken.
      await champ.fill('Il me faut une finale');
      await champ.press('Enter');
      const choix = panneau.locator('.choix-agent').last();
      await choix.getByText('Exactement ce que tu as demandé').waitFor();
      await choix.getByRole('button', { name: /La revanche/ }).click();
      await expect.poll(() => choix.getByRole('button', { name: /La revanche/ }).getAttribute('aria-pressed')).toBe('true');
      await choix.getByText('Choisi', { exact: true }).waitFor();
      await expect.poll(() => chapitres(page, zarn, m)).toEqual(['La revanche']);
      await capturer(page, 'agent', 'choix');
      await sans_faute_axe(page, 'choix');
      await poser_theme(page, 'clair');
      await capturer(page, 'agent', 'choix-clair');
      await poser_theme(page, 'sombre');
      const appels_modele = modele.demandes.length;

      // Escape closes the panel; "?" away from a field shows the shortcuts, Escape hides them.
      await page.keyboard.press('Escape');
      await panneau.waitFor({ state: 'detached' });
      await page.keyboard.press('?');
      const raccourcis = page.getByRole('dialog', { name: 'Raccourcis clavier' });
      await raccourcis.getByText('Alt + 1').waitFor();
      await capturer(page, 'agent', 'raccourcis');
      await page.keyboard.press('Escape');
      await raccourcis.waitFor({ state: 'detached' });

      // The palette runs a catalogue command without the model.
      await page.getByRole('button', { name: 'Commandes', exact: true }).click();
      const palette = page.locator('.panneau-palette');
      await palette.getByRole('textbox', { name: 'Que veux-tu faire ?' }).fill('crée un personnage');
      await palette
        .getByRole('button', { name: /Créer un personnage/ })
        .first()
        .click();
      await capturer(page, 'agent', 'palette');
      await palette.getByRole('textbox').first().fill('Rin');
      await palette.getByRole('button', { name: 'Lancer' }).click();
      await palette.getByText('Personnage « Rin » créé').waitFor();
      const personnages = async () =>
        (await a.get<{ personnages: Array<{ fiche: { nom: string } }> }>(`/mangas/${m}/personnages`)).personnages.map((p) => p.fiche.nom);
      expect(await personnages()).toEqual(['Rin']);
      expect(modele.demandes.length).toBe(appels_modele);
      await capturer(page, 'agent', 'palette-lancee');

      // A name idea fills the new character's field; the sheet is made only when the form is sent.
      await page.keyboard.press('Escape');
      await ouvrir(page, zarn, `#/m/${m}/personnages`);
      const formulaire = page.locator('form.nouvelle-fiche');
      await formulaire.getByRole('button', { name: "D'autres idées de noms (agent)" }).click();
      await formulaire.getByText('Agent · noms proposés, à toi de choisir').waitFor();
      await formulaire.getByRole('button', { name: 'Kai Murasame' }).click();
      await expect.poll(() => formulaire.getByRole('textbox', { name: 'Son nom' }).inputValue()).toBe('Kai Murasame');
      expect(await personnages()).toEqual(['Rin']);
      await capturer(page, 'agent', 'idees-noms');
      await formulaire.getByRole('button', { name: 'Créer sa fiche' }).click();
      await page.getByText('Kai Murasame a sa fiche.').waitFor();
      expect((await personnages()).sort()).toEqual(['Kai Murasame', 'Rin']);

      // A world path step says its questions with the answer being typed, not saved yet.
      await ouvrir(page, zarn, `#/m/${m}/univers/etape/1`);
      await page.getByRole('textbox', { name: "Qu'est-ce qui rend ton monde unique, en une phrase ?" }).fill('Le vent parle');
      await page.getByRole('button', { name: 'Agent', exact: true }).click();
      const avant = modele.demandes.length;
      await champ.fill('Relis ma réponse');
      await champ.press('Enter');
      await expect.poll(() => modele.demandes.length).toBe(avant + 1);
      const ecrit = (JSON.parse(modele.demandes[avant]) as { messages: Array<{ content: string }> }).messages;
      expect(ecrit.map((x) => x.content).join('\n')).toContain(
        "Mode Univers, parcours guidé, étape 1 sur 12 « Le cœur du monde ». Questions : 1) Qu'est-ce qui rend ton monde unique, " +
          'en une phrase ? → « Le vent parle » ; 2) Quelle règle de ton monde ne se brise jamais ? → «  »',
      );

      // The discussions list shows what was said: the agent's bold as bold, never its marks nor the
      // screen description it keeps for the model, every exchange named after the agent.
      await ouvrir(page, zarn, `#/m/${m}/discussions`);
      const echanges = page.locator('.bi-echange');
      await echanges.filter({ hasText: 'Relis ma réponse' }).waitFor();
      const tournoi = echanges.filter({ hasText: 'Imagine le chapitre du tournoi' });
      expect(await tournoi.locator('.bi-reponse').textContent()).toBe("L'agent : Voilà le chapitre Le tournoi.");
      expect(await tournoi.locator('.bi-reponse strong').textContent()).toBe('Le tournoi');
      const textes = (await echanges.allTextContents()).join('\n');
      for (const interne of ['**', 'Carte du monde du mode Histoire', 'Mode Univers, parcours guidé', 'manga « Le Sabre de Kiri »'])
        expect(textes).not.toContain(interne);
      expect(new Set(await echanges.locator('.bi-echange-tete strong').allTextContents())).toEqual(new Set(['Agent']));
      await capturer(page, 'agent', 'discussions');
    });
  });

  // The palette runs without a model: its labels and examples read as an author writes them, in
  // French and in English (the catalogue's two languages).
  test('names the commands and gives their examples as an author writes them', async ({ page, zarn }) => {
    const m = await creer_projet(page, zarn, 'Le Sabre de Kiri');
    const cas: Array<[string, string, string, string]> = [
      ['fr', 'crée une scène', 'Créer une scène dans un chapitre', 'crée une scène La fuite'],
      ['fr', 'opposant de la scène', "Modifier le champ « opposant » d'une scène", "l'opposant de la scène La fuite : …"],
      ['fr', 'faiblesse du personnage', "Modifier le champ « faiblesse » d'un personnage", 'la faiblesse du personnage Rin : …'],
      [
        'fr',
        'jamais personnage',
        "Modifier le champ « ne dirait jamais » d'un personnage",
        'ce que ne dirait jamais le personnage Rin : …',
      ],
      ['fr', 'supprime une scène', 'Supprimer une scène', 'supprime la scène La fuite'],
      ['fr', 'liste les lieux du drame', 'Lister les lieux', 'liste mes lieux'],
      ['en', 'create arc', 'Create an arc', 'crée un arc Le tournoi'],
      ['en', 'jamais personnage', 'Edit the “would never say” field of a character', 'ce que ne dirait jamais le personnage Rin : …'],
      ['en', 'list branches', 'List the branches', 'liste mes branches'],
    ];
    let langue = '';
    let tapee = '';
    const palette = page.locator('.panneau-palette');
    const champ = palette.locator('#palette-phrase');
    for (const [l, phrase, libelle, exemple] of cas) {
      if (l !== langue) {
        langue = l;
        await ouvrir(page, zarn, `#/m/${m}`, { 'zarn-langue': l });
        await page.locator('.coin .coin-bouton').first().click();
        // The phrase typed before the reload comes back as the field's draft, a moment after the
        // field shows. The next is typed once it did: typed before, it could come back between the
        // field's selection and the typing (two steps here) and join the two.
        if (tapee) await expect.poll(() => champ.inputValue()).toBe(tapee);
      }
      await champ.fill(phrase);
      tapee = phrase;
      const commande = palette.locator('.palette-commande', { has: page.getByText(libelle, { exact: true }) });
      await expect.poll(() => commande.locator('.palette-exemple').allTextContents(), { message: `${l} « ${phrase} »` }).toEqual([exemple]);
    }
    await capturer(page, 'agent', 'palette-exemples');
  });

  // On an English screen, what the server says in fixed French sentences reads in English: the
  // readings' refusals, the agent's answers when no model answered (none linked, the quota, no
  // reply), the way to a screen by its title, and the same answer in the history. The server keeps
  // its French.
  test('says its fixed answers and the readings refusals in the author language', async ({ navigateur, page, zarn }) => {
    const a = api(page, zarn);
    const m = await creer_projet(page, zarn, 'Le Sabre de Kiri');
    const rin = (await a.post<{ id: number }>(`/mangas/${m}/fiches`, { genre: 'personnage', nom: 'Rin' })).id;
    const seance = (await a.post<{ seance: { id: number } }>(`/mangas/${m}/seance`, {})).seance.id;
    const en_anglais = { 'zarn-langue': 'en', 'zarn-calme': 'oui' };

    // A character with nothing written yet: no portrait, and its sheet of ideas has nothing to sum up.
    await ouvrir(page, zarn, `#/m/${m}/personnages/${rin}`, en_anglais);
    await page.getByRole('button', { name: 'Ask the agent to sum them up' }).click();
    await page.getByText('Nothing has been written about this character yet. File an idea in their sheet first.').waitFor();
    await ouvrir(page, zarn, `#/m/${m}/fiche/${rin}`);
    await page.getByRole('button', { name: 'Summarise with the agent' }).click();
    await page.getByText("This sheet is still empty: there's nothing to summarise.").waitFor();
    // A session filed in another tab: the idea noted here is refused.
    await ouvrir(page, zarn, `#/m/${m}/idees/rafale`);
    await a.post(`/mangas/${m}/seance/${seance}/rangement`, []);
    await page.getByRole('textbox', { name: 'Your idea' }).fill('Un corbeau suit Rin.');
    await page.getByRole('button', { name: 'Note this idea' }).press('Enter');
    await page.getByText("This session isn't open for this project.").waitFor();

    // No model linked: the agent says so, and leads to the screen by its title.
    await ouvrir(page, zarn, `#/m/${m}/univers`);
    await page.getByRole('button', { name: 'Agent', exact: true }).click();
    const panneau = page.locator('.panneau-agent');
    const champ = panneau.getByRole('textbox', { name: 'Ask it something… (Enter to send)' });
    await champ.fill('Que penses-tu de la suite ?');
    await champ.press('Enter');
    await panneau.getByText(/^🔌 No AI is connected, and I couldn't understand this request on my own\./).waitFor();
    await panneau.getByText('Taking you to World', { exact: true }).waitFor();
    await capturer(page, 'agent', 'sans-modele-anglais');
    const fil = await a.get<{ repliques: Array<{ reponse: string; actions: Array<{ nom: string }> }> }>(`/mangas/${m}/agent`);
    expect(fil.repliques[0].reponse).toMatch(/^🔌 Aucune IA n'est branchée/);
    expect(fil.repliques[0].actions[0].nom).toBe('univers');
    await ouvrir(page, zarn, `#/m/${m}/discussions`);
    await page
      .locator('.bi-reponse')
      .getByText(/🔌 No AI is connected, and I couldn't understand this request/)
      .waitFor();

    // A model that is out of quota, then one that fails.
    let panne = 429;
    const modele = await faux_marche(() => new PanneMarche(panne));
    await avec_modele(navigateur, modele, async (page, zarn) => {
      const m = await creer_projet(page, zarn, 'Kiri');
      await ouvrir(page, zarn, `#/m/${m}/histoire`, en_anglais);
      await page.getByRole('button', { name: 'Agent', exact: true }).click();
      const panneau = page.locator('.panneau-agent');
      const champ = panneau.getByRole('textbox', { name: 'Ask it something… (Enter to send)' });
      await champ.fill('Que penses-tu de la suite ?');
      await champ.press('Enter');
      await panneau.getByText(/^⏳ Today's free AI quota is used up\./).waitFor();
      panne = 500;
      await champ.fill('Et pour la fin ?');
      await champ.press('Enter');
      await panneau.getByText(/^⚠️ The AI didn't answer \(network or model overloaded\)\./).waitFor();
      await panneau.getByText('Taking you to Story').first().waitFor();
      await capturer(page, 'agent', 'sans-reponse-anglais');
    });
  });
});
