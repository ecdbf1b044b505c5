// The power screens against the real zarn: the vision, a system built from its guided path with
// tiers, branches, techniques and a user, the matrix between two systems, the free tree with a
// rubrique turned into a sheet and back, the emblem editor, and the agent's proposals answered.
import type { Page } from 'playwright-core';
import { describe } from 'vitest';
import { capturer, expect, ouvrir, test } from './harnais';
import { api, avec_modele, creer_projet, faux_modele } from './projet';

interface Etat {
  vision: { relation: string; role: string; fini: boolean };
  systemes: Array<{
    id: number;
    nom: string;
    source: string;
    acces: string[];
    paliers: Array<{ nom: string }>;
    embleme: { symbole: string; couleur: string };
  }>;
  rubriques: Array<{ nom: string }>;
  fiches: Array<{ nom: string }>;
  interactions: Array<{ de: number; vers: number; nature: string }>;
  propositions: unknown[];
}

describe('power systems', () => {
  test('states the vision, builds a system and draws it, meets a second one, and grows its free tree', async ({ page, zarn }) => {
    const a = api(page, zarn);
    const m = await creer_projet(page, zarn, 'Le Sabre de Kiri');
    await a.post(`/mangas/${m}/fiches`, { genre: 'personnage', nom: 'Rin' });
    await ouvrir(page, zarn, `#/m/${m}/pouvoir`);
    await page.getByRole('heading', { name: 'Système de pouvoir', level: 1 }).waitFor();
    await page.getByText("Aucun système pour l'instant. Choisis une nature juste en dessous.").waitFor();
    await capturer(page, 'pouvoir', 'vide');

    // The vision, one question at a time; the third is passed.
    await page.getByRole('link', { name: 'Commencer : dis-moi ta vision du pouvoir' }).click();
    await page.getByRole('heading', { name: 'Vision', level: 1 }).waitFor();
    await page.getByRole('radio', { name: 'Plusieurs systèmes' }).check();
    await capturer(page, 'pouvoir', 'vision');
    await page.getByRole('button', { name: 'Suivante →' }).click();
    await page.getByLabel('Quel rôle joue le pouvoir dans ton histoire ?').fill('Il sépare les clans');
    await page.getByRole('button', { name: 'Suivante →' }).click();
    await page.getByText('Question 3 sur 4').waitFor();
    await page.getByRole('button', { name: 'Passer' }).click();
    await page.getByLabel('De quoi le pouvoir parle-t-il, au fond ?').fill("Le prix de l'héritage");
    await page.getByRole('button', { name: 'Terminer' }).click();
    await page.getByText("Rôle dans l'histoire :").waitFor();
    await page.getByText('Il sépare les clans').waitFor();
    expect((await a.get<Etat>(`/mangas/${m}/pouvoir`)).vision).toMatchObject({
      relation: 'plusieurs',
      role: 'Il sépare les clans',
      fini: true,
    });

    // A new system starts on its guided path.
    await page.getByRole('radio', { name: 'Magie' }).check();
    await page.getByLabel('Nom du système').fill('Souffle');
    await page.getByRole('button', { name: 'Créer le système' }).click();
    await page.getByText('Question 1 sur 10').waitFor();
    await page.getByRole('button', { name: 'Le sang' }).click();
    await expect.poll(() => page.getByLabel("D'où vient ce pouvoir ?").inputValue()).toBe('Le sang');
    await capturer(page, 'pouvoir', 'guide');
    await page.getByRole('button', { name: 'Suivante →' }).click();
    await page.getByText('Tu peux en choisir plusieurs.').waitFor();
    await page.getByRole('checkbox', { name: 'Inné' }).check();
    await page.getByRole('checkbox', { name: 'Par un objet' }).check();
    await page.getByRole('button', { name: 'Suivante →' }).click();
    await page.getByRole('button', { name: 'Je ne sais pas encore →' }).click();
    await page.getByText('Question 4 sur 10').waitFor();
    await page.getByRole('button', { name: 'Aller à la question 10' }).click();
    await page.getByText('Question 10 sur 10').waitFor();
    await page.getByRole('button', { name: "C'est fini : voir le résultat" }).click();
    await page.getByRole('heading', { name: 'Souffle', level: 1 }).waitFor();
    const [souffle] = (await a.get<Etat>(`/mangas/${m}/pouvoir`)).systemes;
    expect(souffle).toMatchObject({ source: 'Le sang', acces: ['inne', 'objet'] });
    await page.getByText('2/10 questions').waitFor();

    // Tiers, then a branch, a technique and a user who rises without a reason.
    await page.getByRole('tab', { name: 'Paliers' }).click();
    for (const [nom, comment] of [
      ['Novice', 'Un premier serment'],
      ['Maître', 'Survivre à son maître'],
    ]) {
      await page.getByLabel('Nom du palier').fill(nom);
      await page.getByLabel('Comment on y arrive').fill(comment);
      await page.getByRole('button', { name: 'Ajouter le palier' }).click();
      await page.locator('.pv-marches strong').getByText(nom, { exact: true }).waitFor();
    }
    await page.getByText('Palier 2').first().waitFor();
    await capturer(page, 'pouvoir', 'paliers');

    const branches = page.locator('#pv-branches');
    await branches.getByLabel('Nom').fill('Vent');
    await branches.getByRole('button', { name: 'Ajouter la branche' }).click();
    await branches.locator('.pv-element strong').getByText('Vent', { exact: true }).waitFor();
    const techniques = page.locator('#pv-techniques');
    await techniques.getByLabel('Nom').fill("Lame d'air");
    await techniques.getByLabel('Branche').selectOption({ label: 'Vent' });
    await techniques.getByLabel('Palier demandé').selectOption({ label: 'Palier 2 — Maître' });
    await techniques.getByRole('button', { name: 'Ajouter la technique' }).click();
    await techniques.locator('.pv-element strong').getByText("Lame d'air", { exact: true }).waitFor();
    await page.getByRole('tab', { name: 'Roue' }).click();
    await page.locator('.pv-roue .pv-etiquette').getByText('Vent').waitFor();
    await capturer(page, 'pouvoir', 'roue');

    const users = page.locator('#pv-utilisateurs');
    await users.getByRole('button', { name: '+ Une montée' }).click();
    await users.getByRole('button', { name: 'Donner le pouvoir' }).click();
    await users.locator('.pv-element').getByText('!?').waitFor();
    await page.getByText('Rin monte du palier 0 au palier 1 sans raison écrite.').waitFor();
    await page.getByRole('tab', { name: 'Puissance' }).click();
    await page.locator('.pv-puissance').getByText('Rin : palier 0 au début, 1 au plus haut').waitFor();
    await page.locator('.pv-puissance').getByText('!?').waitFor();
    await capturer(page, 'pouvoir', 'puissance');
    // "Look" brings the user forward.
    await page.locator('.pv-alertes li', { hasText: 'Rin monte' }).getByRole('button', { name: 'Regarder' }).click();
    await expect.poll(() => page.evaluate(() => document.activeElement?.id ?? '')).toMatch(/^pv-utilisateur-/);

    // The balance says that nothing is paid.
    await page.getByRole('tab', { name: 'Balance' }).click();
    await page.getByText('!? Aucun prix').waitFor();
    await page.getByRole('button', { name: "★ C'est mon schéma" }).click();
    await page.getByRole('tab', { name: '★ Balance' }).waitFor();

    // A second system, and what the first does to it.
    await a.post(`/mangas/${m}/pouvoir/systemes`, { nom: 'Lames', nature: 'discipline' });
    await ouvrir(page, zarn, `#/m/${m}/pouvoir`);
    await page.getByRole('link', { name: 'Lames' }).waitFor();
    await page.getByRole('button', { name: 'Que fait « Souffle » sur « Lames » ? aucun effet' }).click();
    const dialogue = page.getByRole('dialog', { name: 'Que fait « Souffle » sur « Lames » ?' });
    await dialogue.getByRole('radio', { name: 'contre' }).check();
    await dialogue.getByRole('button', { name: 'Enregistrer' }).click();
    await dialogue.waitFor({ state: 'detached' });
    await page.getByRole('button', { name: 'Que fait « Souffle » sur « Lames » ? contre' }).waitFor();
    await capturer(page, 'pouvoir', 'systemes');
    const apres = await a.get<Etat>(`/mangas/${m}/pouvoir`);
    expect(apres.interactions).toEqual([expect.objectContaining({ de: souffle.id, vers: apres.systemes[1].id, nature: 'contre' })]);

    // The free tree: a rubrique with a sheet, the rubrique turned into a sheet and back.
    await page.getByRole('link', { name: 'Souffle' }).click();
    const arbre = page.locator('#pv-arbre');
    await arbre.getByLabel('Nouvelle rubrique').fill('Écoles');
    await arbre
      .locator('form', { has: page.getByLabel('Nouvelle rubrique') })
      .getByRole('button', { name: 'Ajouter' })
      .click();
    await arbre.locator('.pv-rubrique strong').getByText('Écoles', { exact: true }).waitFor();
    await arbre.locator('.pv-rubrique').getByRole('button', { name: 'Modifier Écoles' }).click();
    await arbre.locator('.pv-rubrique').getByRole('button', { name: 'En faire une fiche' }).click();
    await arbre.locator('.pv-fiche .pv-element-resume').getByText('Écoles', { exact: true }).waitFor();
    expect((await a.get<Etat>(`/mangas/${m}/pouvoir`)).fiches.map((f) => f.nom)).toEqual(['Écoles']);
    await arbre.getByRole('button', { name: 'En faire une rubrique Écoles' }).click();
    await arbre.locator('.pv-rubrique strong').getByText('Écoles', { exact: true }).waitFor();
    const libre = await a.get<Etat>(`/mangas/${m}/pouvoir`);
    expect([libre.rubriques.map((r) => r.nom), libre.fiches]).toEqual([['Écoles'], []]);
    await arbre.getByLabel('Nouvelle fiche de pouvoir').first().fill('Souffle du dragon');
    await arbre
      .locator('form', { has: page.getByLabel('Nouvelle fiche de pouvoir').first() })
      .first()
      .getByRole('button', { name: 'Ajouter' })
      .click();
    await arbre.locator('.pv-fiche .pv-element-resume').getByText('Souffle du dragon', { exact: true }).waitFor();
    // Dragged into the rubrique: the tree sends one move, and only one.
    const ops: string[] = [];
    page.on('request', (q) => {
      if (q.method() === 'POST' && new URL(q.url()).pathname === `/api/mangas/${m}/pouvoir/libre`)
        ops.push((q.postDataJSON() as { op: string }).op);
    });
    // Both rows in view first: the browser starts a drag from what lies under the pressed point
    // when the pointer moves, so a scroll between the press and the move would drag something else.
    await arbre.locator('.pv-racine').scrollIntoViewIfNeeded();
    await arbre.locator('.pv-fiche', { hasText: 'Souffle du dragon' }).dragTo(arbre.locator('.pv-rubrique').first());
    await arbre.locator('.pv-rubrique .pv-fiche .pv-element-resume').getByText('Souffle du dragon', { exact: true }).waitFor();
    expect(ops).toEqual(['deplacer_fiche']);
    await capturer(page, 'pouvoir', 'arbre-rubriques');
    await arbre.getByRole('button', { name: 'Ouvrir Souffle du dragon' }).click();
    const fiche = page.getByRole('dialog', { name: 'Souffle du dragon' });
    await fiche.getByLabel('Apparence (Texte)').fill('Une brume rouge');
    await fiche.getByLabel('Qui a ce pouvoir').selectOption({ label: 'Rin' });
    await capturer(page, 'pouvoir', 'fiche-libre');
    await fiche.getByRole('button', { name: 'Enregistrer' }).click();
    await fiche.waitFor({ state: 'detached' });
    await arbre.getByRole('button', { name: 'Par personnage' }).click();
    await arbre.getByRole('heading', { name: 'Rin' }).waitFor();
    await capturer(page, 'pouvoir', 'arbre');
  });

  test('keeps what the question in view holds when the author leaves the guided path for later', async ({ page, zarn }) => {
    const a = api(page, zarn);
    const m = await creer_projet(page, zarn, 'Le Sabre de Kiri');
    const s = (await a.post<{ id: number }>(`/mangas/${m}/pouvoir/systemes`, { nom: 'Souffle', nature: 'magie' })).id;
    const souffle = async () => (await a.get<Etat>(`/mangas/${m}/pouvoir`)).systemes.find((x) => x.id === s)!;
    const plus_tard = page.getByRole('link', { name: 'Continuer plus tard' });
    const systeme = page.getByRole('heading', { name: 'Souffle', level: 1 });

    // A tick on the second question, left at once from the keyboard.
    await ouvrir(page, zarn, `#/m/${m}/pouvoir/${s}/guide`);
    await page.getByText('Question 1 sur 10').waitFor();
    await page.getByRole('button', { name: 'Aller à la question 2' }).click();
    await page.getByText('Tu peux en choisir plusieurs.').waitFor();
    await page.getByRole('checkbox', { name: 'Par un contrat' }).check();
    await plus_tard.focus();
    await page.keyboard.press('Enter');
    await systeme.waitFor();
    expect((await souffle()).acces).toEqual(['contrat']);
    await page.getByText('1/10 questions').waitFor();

    // Back on the path: the tick is there, and a text being written is kept the same way.
    await ouvrir(page, zarn, `#/m/${m}/pouvoir/${s}/guide`);
    await page.getByRole('button', { name: 'Aller à la question 2' }).click();
    expect(await page.getByRole('checkbox', { name: 'Par un contrat' }).isChecked()).toBe(true);
    expect(await page.getByRole('checkbox', { name: 'Inné' }).isChecked()).toBe(false);
    await page.getByRole('button', { name: 'Aller à la question 1', exact: true }).click();
    await page.getByLabel("D'où vient ce pouvoir ?").fill('Le sang');
    await plus_tard.click();
    await systeme.waitFor();
    expect(await souffle()).toMatchObject({ source: 'Le sang', acces: ['contrat'] });
  });

  // Two tabs on one guided path: the older tab's tick never sends back empty what the newer one
  // saved; it is refused and said in the older tab's language, which then shows both tabs' answers
  // and ticks and saves them all on its next step.
  test('two tabs on one guided path: a tick in the older tab keeps what the other saved', async ({ page, zarn }) => {
    const a = api(page, zarn);
    const m = await creer_projet(page, zarn, 'Le Sabre de Kiri');
    const s = (await a.post<{ id: number }>(`/mangas/${m}/pouvoir/systemes`, { nom: 'Souffle', nature: 'magie' })).id;
    const guide = `#/m/${m}/pouvoir/${s}/guide`;
    const souffle = async () => (await a.get<Etat>(`/mangas/${m}/pouvoir`)).systemes.find((x) => x.id === s)!;
    const onglet_a = page;
    await ouvrir(onglet_a, zarn, guide);
    await onglet_a.getByText('Question 1 sur 10').waitFor();
    const onglet_b = await page.context().newPage();
    await ouvrir(onglet_b, zarn, guide, { 'zarn-langue': 'en' });
    await onglet_b.getByRole('button', { name: 'Go to question 2' }).click();
    await onglet_b.getByText('You can choose several.').waitFor();

    await onglet_a.getByLabel("D'où vient ce pouvoir ?").fill('Le sang des anciens');
    await onglet_a.getByRole('button', { name: 'Suivante →' }).click();
    await onglet_a.getByRole('checkbox', { name: 'Par un contrat' }).check();
    await expect.poll(souffle).toMatchObject({ source: 'Le sang des anciens', acces: ['contrat'] });

    await onglet_b.getByRole('checkbox', { name: 'Through an object' }).check();
    await onglet_b.getByText('This changed in another tab or on another device since you opened it').waitFor();
    expect(await onglet_b.getByRole('checkbox', { name: 'Through a contract' }).isChecked()).toBe(true);
    expect(await onglet_b.getByRole('checkbox', { name: 'Through an object' }).isChecked()).toBe(true);
    expect(await souffle()).toMatchObject({ source: 'Le sang des anciens', acces: ['contrat'] });
    await capturer(onglet_b, 'pouvoir', 'guide-change-ailleurs');

    await onglet_b.getByRole('button', { name: 'Next →' }).click();
    await onglet_b.getByText('Question 3 of 10').waitFor();
    expect(await souffle()).toMatchObject({ source: 'Le sang des anciens', acces: ['contrat', 'objet'] });
    // Back at the front, the first tab reads again what it shows.
    await onglet_a.bringToFront();
    await onglet_a.evaluate(() => document.dispatchEvent(new Event('visibilitychange')));
    await expect.poll(() => onglet_a.getByRole('checkbox', { name: 'Par un objet' }).isChecked()).toBe(true);
  });

  // Every open tab of the studio once held two event streams, each a connection of the six the
  // browser gives a site: from the third tab on, every call of every tab waited, and "Next →"
  // did nothing. The tabs now share one stream of each address.
  test('four tabs open: the streams are shared, and the newest tab saves at once', async ({ page, zarn }) => {
    const a = api(page, zarn);
    const m = await creer_projet(page, zarn, 'Le Sabre de Kiri');
    const s = (await a.post<{ id: number }>(`/mangas/${m}/pouvoir/systemes`, { nom: 'Souffle', nature: 'magie' })).id;
    const guide = `#/m/${m}/pouvoir/${s}/guide`;
    const flux = new Set<unknown>();
    page.context().on('request', (q) => {
      if (new URL(q.url()).pathname.endsWith('/flux')) flux.add(q);
    });
    page.context().on('requestfinished', (q) => flux.delete(q));
    page.context().on('requestfailed', (q) => flux.delete(q));
    const onglets = [page];
    for (let i = 0; i < 3; i++) onglets.push(await page.context().newPage());
    for (const o of onglets) {
      await o.goto(zarn.base + '/' + guide);
      await o.getByText('Question 1 sur 10').waitFor();
    }
    await onglets[1].getByRole('button', { name: 'Aller à la question 2' }).click();
    const dernier = onglets[3];
    await dernier.getByLabel("D'où vient ce pouvoir ?").fill('Le sang des anciens');
    await dernier.getByRole('button', { name: 'Suivante →' }).click();
    await dernier.getByText('Question 2 sur 10').waitFor();
    expect((await a.get<Etat>(`/mangas/${m}/pouvoir`)).systemes[0].source).toBe('Le sang des anciens');
    // One stream of each address (dictation, rhythm) for the four tabs.
    expect(flux.size).toBeLessThanOrEqual(2);
  });

  // A tick is saved as it is made: leaving right after it, by the header, the project bar, the
  // browser's back or a reload, keeps it, in either language.
  test('keeps a tick on the guided path however the author leaves, in French and in English', async ({ page, zarn }) => {
    const a = api(page, zarn);
    const m = await creer_projet(page, zarn, 'Le Sabre de Kiri');
    const textes = {
      fr: { question: 'Question 1 sur 10', aller: 'Aller à la question 2', contrat: 'Par un contrat' },
      en: { question: 'Question 1 of 10', aller: 'Go to question 2', contrat: 'Through a contract' },
    };
    const sorties: Array<[string, (p: Page) => Promise<unknown>]> = [
      ['le bandeau', (p) => p.locator('header.bandeau a.bandeau-marque').click()],
      ['la barre du projet', (p) => p.locator(`.barre-projet a[href="#/m/${m}/univers"]`).click()],
      ['le retour du navigateur', (p) => p.goBack()],
      ['un rechargement', (p) => p.reload()],
    ];
    for (const langue of ['fr', 'en'] as const) {
      const t = textes[langue];
      for (const [sortie, sortir] of sorties) {
        const quoi = `${sortie} (${langue})`;
        const s = (await a.post<{ id: number }>(`/mangas/${m}/pouvoir/systemes`, { nom: `Souffle ${quoi}`, nature: 'magie' })).id;
        const guide = `#/m/${m}/pouvoir/${s}/guide`;
        // The system's page first: the browser's back returns to it.
        await ouvrir(page, zarn, `#/m/${m}/pouvoir/${s}`, { 'zarn-langue': langue });
        await page.evaluate((f) => (location.hash = f), guide);
        await page.getByText(t.question).waitFor();
        await page.getByRole('button', { name: t.aller }).click();
        await page.getByRole('checkbox', { name: t.contrat }).check();
        await sortir(page);
        await page.locator('header.bandeau').waitFor();
        if (sortie !== 'un rechargement') {
          await expect.poll(() => page.evaluate(() => location.hash), { message: quoi }).not.toBe(guide);
          await page.evaluate((f) => (location.hash = f), guide);
        }
        await page.getByRole('button', { name: t.aller }).click();
        expect(await page.getByRole('checkbox', { name: t.contrat }).isChecked(), quoi).toBe(true);
        const acces = async () => (await a.get<Etat>(`/mangas/${m}/pouvoir`)).systemes.find((x) => x.id === s)!.acces;
        await expect.poll(acces, { message: quoi }).toEqual(['contrat']);
      }
    }
  });

  test('edits the emblem with a symbol and a colour, and refuses a heavy picture before sending it', async ({ page, zarn }) => {
    const a = api(page, zarn);
    const m = await creer_projet(page, zarn, 'Le Sabre de Kiri');
    const s = await a.post<{ id: number }>(`/mangas/${m}/pouvoir/systemes`, { nom: 'Souffle', nature: 'magie' });
    await ouvrir(page, zarn, `#/m/${m}/pouvoir/${s.id}`);
    await page.getByRole('heading', { name: 'Souffle', level: 1 }).waitFor();
    await page.locator('.pv-entete').getByRole('button', { name: "Changer l'emblème" }).last().click();
    const editeur = page.getByRole('dialog', { name: "L'emblème" });
    await editeur.getByLabel('Catégorie').selectOption({ label: 'Toutes' });
    await editeur.getByLabel('Chercher un symbole').fill('feu');
    const premier = editeur.locator('.pv-symbole').first();
    await premier.waitFor();
    const nom = (await premier.getAttribute('title'))!.replace(/ /g, '-');
    await premier.click();
    await editeur.getByRole('button', { name: 'Couleur 2' }).click();
    await editeur.getByLabel('Cadre').selectOption({ label: 'Hexagone' });
    await editeur.locator('.pv-apercu svg path').last().waitFor();
    await capturer(page, 'pouvoir', 'embleme');

    // One byte over the limit: refused on the page, nothing reaches the server (the project's
    // writes only; the dictation script may warm its engine meanwhile).
    let envois = 0;
    page.on('request', (r) => {
      if (r.method() === 'POST' && new URL(r.url()).pathname.startsWith('/api/mangas/')) envois++;
    });
    await editeur
      .getByLabel('Importer mon image')
      .setInputFiles({ name: 'lourde.png', mimeType: 'image/png', buffer: Buffer.alloc(307_201) });
    await editeur.getByText('Cette image est trop lourde. Choisis-en une plus petite.').waitFor();
    expect(envois).toBe(0);

    await editeur.getByRole('button', { name: 'Garder cet emblème' }).click();
    await editeur.waitFor({ state: 'detached' });
    const etat = await a.get<Etat>(`/mangas/${m}/pouvoir`);
    expect(etat.systemes[0].embleme).toMatchObject({ symbole: nom, couleur: '#e89b2f', cadre: 'hexagone' });
    await page.locator('.pv-entete svg path').last().waitFor();
    await capturer(page, 'pouvoir', 'embleme-pose');
  });

  test('takes an SVG emblem only once the server has drawn it, and shows its drawing', async ({ page, zarn }) => {
    const a = api(page, zarn);
    const m = await creer_projet(page, zarn, 'Le Sabre de Kiri');
    const s = await a.post<{ id: number }>(`/mangas/${m}/pouvoir/systemes`, { nom: 'Souffle', nature: 'magie' });
    await ouvrir(page, zarn, `#/m/${m}/pouvoir/${s.id}`);
    await page.locator('.pv-entete').getByRole('button', { name: "Changer l'emblème" }).last().click();
    const editeur = page.getByRole('dialog', { name: "L'emblème" });
    const choisir = (name: string, texte: string) =>
      editeur.getByLabel('Importer mon image').setInputFiles({ name, mimeType: 'image/svg+xml', buffer: Buffer.from(texte) });
    const dessins: string[] = [];
    page.on('request', (r) => {
      if (new URL(r.url()).pathname === '/api/rendus/svg') dessins.push(r.method());
    });

    // No SVG the server keeps: refused on the page with its sentence, nothing kept.
    await choisir('pas-une-image.svg', 'ceci est un texte');
    const refus = editeur.getByRole('alert');
    await refus.waitFor();
    expect(await refus.textContent()).not.toBe('');
    expect(await editeur.locator('.pv-apercu img').count()).toBe(0);

    // A picture: sent to be drawn at once, its drawing previewed, kept with the emblem.
    await choisir(
      'sceau.svg',
      '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10"><circle cx="5" cy="5" r="4" fill="#c33"/></svg>',
    );
    const apercu = editeur.locator('.pv-apercu img.pv-embleme');
    await expect
      .poll(() => apercu.evaluate((i: HTMLImageElement) => i.src.startsWith('blob:') && i.complete && i.naturalWidth > 0))
      .toBe(true);
    expect(await refus.count()).toBe(0);
    await capturer(page, 'pouvoir', 'embleme-svg');
    await editeur.getByRole('button', { name: 'Garder cet emblème' }).click();
    await editeur.waitFor({ state: 'detached' });
    const etat = await a.get<{ systemes: Array<{ embleme: { image: string } }> }>(`/mangas/${m}/pouvoir`);
    expect(etat.systemes[0].embleme.image).toMatch(/^data:image\/svg\+xml;base64,/);
    // Shown as its drawing on the system's page and the power screen, never as the SVG itself.
    const entete = page.locator('.pv-entete img.pv-embleme');
    await expect
      .poll(() => entete.evaluate((i: HTMLImageElement) => i.src.startsWith('blob:') && i.complete && i.naturalWidth > 0))
      .toBe(true);
    await ouvrir(page, zarn, `#/m/${m}/pouvoir`);
    const carte = page.locator('.pv-carte img.pv-embleme');
    await expect.poll(() => carte.evaluate((i: HTMLImageElement) => i.src.startsWith('blob:') && i.complete)).toBe(true);
    expect(await page.locator('img[src^="data:image/svg"]').count()).toBe(0);
    expect(dessins.every((m) => m === 'POST')).toBe(true);
    expect(dessins.length).toBeGreaterThanOrEqual(2);
  });

  test('asks the power agent, then takes one proposal and turns down the other', async ({ navigateur }) => {
    const reponse = {
      texte: 'Ton souffle vient du sang : il faut un prix.',
      question: 'Qui paie quand Rin souffle ?',
      propositions: [
        { sorte: 'limite', systeme: 'Souffle', nom: '', texte: 'Jamais sur les morts' },
        { sorte: 'technique', systeme: 'Souffle', nom: 'Vent tranchant', texte: "Une lame d'air <b>fine</b>" },
      ],
    };
    const modele = await faux_modele(JSON.stringify(reponse));
    await avec_modele(navigateur, modele, async (page, zarn) => {
      const a = api(page, zarn);
      const m = await creer_projet(page, zarn, 'Le Sabre de Kiri');
      const s = await a.post<{ id: number }>(`/mangas/${m}/pouvoir/systemes`, { nom: 'Souffle', nature: 'magie' });
      await ouvrir(page, zarn, `#/m/${m}/pouvoir/${s.id}`);
      await page.getByLabel('Ta question ou ton idée').fill('Que coûte mon souffle ?');
      await page.getByRole('button', { name: 'Demander' }).click();
      await page.getByText('Qui paie quand Rin souffle ?').waitFor();
      expect(modele.demandes).toHaveLength(1);
      const liste = page.locator('.pv-propositions');
      await liste.getByRole('heading', { name: '2 propositions attendent ta réponse' }).waitFor();
      // The model's markup stays text.
      await liste.getByText("Une lame d'air <b>fine</b>").waitFor();
      await capturer(page, 'pouvoir', 'propositions');

      await liste.locator('.pv-proposition', { hasText: 'Jamais sur les morts' }).getByRole('button', { name: 'Oui, je prends' }).click();
      await liste.getByRole('heading', { name: '1 proposition attend ta réponse' }).waitFor();
      expect(await liste.getByRole('button', { name: 'Non merci' }).isEnabled()).toBe(true);
      await liste.getByRole('button', { name: 'Non merci' }).click();
      await liste.waitFor({ state: 'detached' });
      const etat = await a.get<Etat & { systemes: Array<{ limites: string }>; techniques: unknown[] }>(`/mangas/${m}/pouvoir`);
      expect([etat.systemes[0].limites, etat.techniques, etat.propositions]).toEqual(['Jamais sur les morts', [], []]);
      await capturer(page, 'pouvoir', 'propositions-faites');
    });
  });
});
