// The import screens against the real zarn: manuscripts written by the test are sent, analysed,
// reviewed and created, by the keyboard alone; a cancelled import leaves nothing; a protected PDF
// is named in the author's words; the model's review comes from a stand-in marketplace. Each state
// is kept as screenshots and goes through axe-core.
import type { Locator, Page, Route } from 'playwright-core';
import { describe } from 'vitest';
import { capturer, expect, ouvrir, test, type Serveur } from './harnais';
import { docx, epub, pdf_protege, roman_txt, type Chapitre } from './manuscrits';
import { axe, poser_theme } from './mesures';
import { api, avec_modele, faux_marche } from './projet';

const FICHIER = 'import';

const PHARE: Chapitre = {
  titre: 'Chapitre 1 : Le phare',
  paragraphes: [
    'Aiko marchait vers la Forêt de Valmire. Ren, son frère, la suivait sans un mot.',
    '« Attends-moi ! » cria Ren. Aiko sourit à son frère Ren.',
    '* * *',
    'En 1850, la grande guerre éclata. Nul ne peut franchir le mur de Valmire.',
    'Aiko et Ren rentrèrent au village de Kosa. Kosa dormait déjà.',
  ],
};
const NUIT: Chapitre = {
  titre: 'Chapitre 2 : La nuit',
  paragraphes: [
    "Kenji, l'ennemi d'Aiko, attendait dans la Forêt de Valmire. Kenji détestait Aiko.",
    '— Tu ne passeras pas, dit Kenji.',
    'Ren revint à Kosa avant l’aube, et Aiko le rejoignit au village de Kosa.',
  ],
};

const fichier = (name: string, buffer: Buffer, mimeType = 'application/octet-stream') => ({ name, mimeType, buffer });

// The element the keyboard is on must show it: an outline of at least 2 px.
async function focus_visible(page: Page): Promise<void> {
  const contour = await page.evaluate(() => {
    const s = getComputedStyle(document.activeElement!);
    return { style: s.outlineStyle, largeur: parseFloat(s.outlineWidth) };
  });
  expect(contour.style).not.toBe('none');
  expect(contour.largeur).toBeGreaterThanOrEqual(2);
}

// Presses Tab (or Shift+Tab) until `cible` has the focus, which must show.
async function tabuler(page: Page, cible: Locator, arriere = false, max = 120): Promise<void> {
  await cible.waitFor();
  for (let i = 0; i < max; i++) {
    if (await cible.evaluate((e) => e === document.activeElement)) return focus_visible(page);
    await page.keyboard.press(arriere ? 'Shift+Tab' : 'Tab');
  }
  throw new Error(`le clavier n'atteint pas ${cible.toString()} en ${max} pressions`);
}

// Chooses files through the button, from the keyboard.
// The wait starts first: the browser takes the chooser over only once it is asked to, and a
// chooser opened before that would go nowhere.
async function choisir(page: Page, fichiers: Array<ReturnType<typeof fichier>>): Promise<void> {
  const choix = page.waitForEvent('filechooser');
  await tabuler(page, page.getByRole('button', { name: 'Choisir des fichiers' }));
  await page.keyboard.press('Enter');
  await (await choix).setFiles(fichiers);
}

// Drops files on the page, as the author drags them from a file manager.
async function deposer(page: Page, fichiers: Array<ReturnType<typeof fichier>>): Promise<void> {
  const transfert = await page.evaluateHandle(
    (liste) => {
      const d = new DataTransfer();
      for (const f of liste) d.items.add(new File([new Uint8Array(f.octets)], f.name, { type: f.mimeType }));
      return d;
    },
    fichiers.map((f) => ({ name: f.name, mimeType: f.mimeType, octets: [...f.buffer] })),
  );
  await page.dispatchEvent('main#ecran h1', 'dragover', { dataTransfer: transfert });
  await page.dispatchEvent('main#ecran h1', 'drop', { dataTransfer: transfert });
}

async function sans_faute_axe(page: Page, etat: string): Promise<void> {
  const fautes = (await axe(page)).map((v) => `${etat} ${v.regle} : ${v.noeuds.join(' | ')}`);
  expect(fautes, fautes.join('\n')).toEqual([]);
}

// The same, in the dark theme then the light one; the page is left as it was.
async function sans_faute_axe_deux_themes(page: Page, etat: string): Promise<void> {
  const avant = await page.evaluate(() => document.documentElement.getAttribute('data-theme'));
  for (const theme of ['sombre', 'clair']) {
    await poser_theme(page, theme);
    await sans_faute_axe(page, `${etat} (${theme})`);
  }
  await poser_theme(page, avant ?? 'sombre');
}

// The text of the element that has the focus: a new phase gives it to its heading.
const focus_sur = (page: Page) => page.evaluate(() => (document.activeElement?.matches('h2') ? document.activeElement.textContent : null));

// Holds the requests to `motif` until `lacher` is called, so that the screen is seen between two
// steps of the real server. `apres`: the request reaches the server and only its answer is held.
function retenir(page: Page, motif: RegExp, methode: string, apres = false) {
  const retenues: Array<() => Promise<void>> = [];
  let lache = false;
  let vu: () => void = () => {};
  const arrivee = new Promise<void>((ok) => (vu = ok));
  void page.route(motif, async (r) => {
    if (lache || r.request().method() !== methode) return r.fallback();
    if (apres) {
      const reponse = await r.fetch();
      retenues.push(() => r.fulfill({ response: reponse }));
    } else retenues.push(() => r.continue());
    vu();
  });
  return {
    arrivee,
    lacher: async () => {
      lache = true;
      for (const f of retenues.splice(0)) await f();
    },
  };
}

// The name field of the review that holds `valeur` (fields keep their text as a property).
async function champ_nom(page: Page, valeur: string): Promise<Locator> {
  const champs = page.locator('.im-nom-champ input');
  const i = await champs.evaluateAll((l, v) => l.findIndex((e) => (e as HTMLInputElement).value === v), valeur);
  expect(i, `aucun champ ne porte « ${valeur} »`).toBeGreaterThanOrEqual(0);
  return champs.nth(i);
}

describe('import', () => {
  test('a DOCX and an EPUB become a new project, from the keyboard alone', async ({ page, zarn }) => {
    const etats: Array<{ etat: string; pourcent: number }> = [];
    page.on('response', async (r) => {
      if (r.request().method() === 'GET' && /\/api\/import\/\d+$/.test(r.url()) && r.ok()) etats.push(await r.json().catch(() => null));
    });
    await ouvrir(page, zarn, '#/');
    await tabuler(page, page.getByRole('link', { name: 'Intégrer une histoire existante' }));
    await page.keyboard.press('Enter');
    await expect.poll(() => page.locator('main#ecran h1').textContent()).toBe('Intégrer une histoire');
    await sans_faute_axe(page, 'vide');

    // Nothing chosen: the screen says so and asks nothing of the server.
    const creations: string[] = [];
    page.on('request', (q) => q.method() === 'POST' && q.url().endsWith('/api/import') && creations.push(q.url()));
    await tabuler(page, page.getByRole('button', { name: 'Analyser' }));
    await page.keyboard.press('Enter');
    await expect.poll(() => page.getByRole('alert').textContent()).toBe('Choisis au moins un fichier.');
    expect(creations).toEqual([]);

    const recit = docx([PHARE]);
    const suite = epub([NUIT]);
    await choisir(page, [fichier('Le phare.docx', recit), fichier('La nuit.epub', suite, 'application/epub+zip')]);
    await expect.poll(() => page.locator('.im-fichier .im-nom').allTextContents()).toEqual(['Le phare.docx', 'La nuit.epub']);
    await capturer(page, FICHIER, '1-fichiers');
    await sans_faute_axe(page, 'fichiers');

    // The second file is held at the server's door: the first one is sent whole, the second not yet.
    const second = retenir(page, /\/api\/import\/\d+\/fichier\?nom=La%20nuit\.epub$/, 'POST');
    const lecture = retenir(page, /\/api\/import\/\d+$/, 'GET');
    await tabuler(page, page.getByRole('button', { name: 'Analyser' }));
    await page.keyboard.press('Enter');
    await second.arrivee;
    await expect.poll(() => page.locator('.im-envoi h2').textContent()).toBe('Envoi du fichier 2 sur 2…');
    // The keyboard follows the new phase instead of falling to the page.
    expect(await focus_sur(page)).toBe('Envoi du fichier 2 sur 2…');
    const barres = page.locator('.im-fichier-envoi progress');
    await expect.poll(() => barres.nth(0).evaluate((p: HTMLProgressElement) => p.value)).toBe(recit.length);
    expect(await barres.nth(1).evaluate((p: HTMLProgressElement) => p.value)).toBe(0);
    await capturer(page, FICHIER, '2-envoi');
    await sans_faute_axe(page, 'envoi');
    await second.lacher();

    // The first progress read is held: the analysis is shown from its start.
    await lecture.arrivee;
    await expect.poll(() => page.locator('.im-analyse h2').textContent()).toBe('Lecture des fichiers');
    await capturer(page, FICHIER, '3-analyse');
    await sans_faute_axe(page, 'analyse');
    await lecture.lacher();

    // The review: progress reached its end on the server.
    await page.locator('.im-revue').waitFor();
    expect(etats.at(-1)).toMatchObject({ etat: 'fini', pourcent: 100 });
    await capturer(page, FICHIER, '4-revue');
    await sans_faute_axe(page, 'revue');

    // Kenji is left out, Kosa becomes "Village de Kosa".
    await tabuler(page, page.getByRole('tab', { selected: true }));
    const personnages = page.getByRole('tab', { name: /^Personnages/ });
    for (let i = 0; i < 11 && !(await personnages.evaluate((e) => e === document.activeElement)); i++)
      await page.keyboard.press('ArrowRight');
    await expect.poll(() => personnages.getAttribute('aria-selected')).toBe('true');
    const creer = page.locator('.im-creer');
    const coches = async () => Number(/\((\d+)/.exec((await creer.textContent()) ?? '')?.[1]);
    const avant = await coches();
    const kenji = page.getByRole('checkbox', { name: 'Garder Kenji' });
    await tabuler(page, kenji);
    expect(await kenji.isChecked()).toBe(true);
    await page.keyboard.press('Space');
    expect(await kenji.isChecked()).toBe(false);
    await expect.poll(coches).toBe(avant - 1);
    await capturer(page, FICHIER, '5-personnages');

    await tabuler(page, page.getByRole('tab', { selected: true }), true);
    const lieux = page.getByRole('tab', { name: /^Lieux/ });
    for (let i = 0; i < 11 && !(await lieux.evaluate((e) => e === document.activeElement)); i++) await page.keyboard.press('ArrowRight');
    await expect.poll(() => lieux.getAttribute('aria-selected')).toBe('true');
    await tabuler(page, await champ_nom(page, 'Kosa'));
    await page.keyboard.press('ControlOrMeta+a');
    await page.keyboard.type('Village de Kosa');
    await champ_nom(page, 'Village de Kosa');
    await capturer(page, FICHIER, '6-lieux');
    await sans_faute_axe(page, 'lieux');

    await tabuler(page, creer);
    expect(await coches()).toBe(avant - 1);
    await page.keyboard.press('Enter');
    await page.locator('.im-bilan').waitFor();
    expect(await page.locator('.im-bilan li').allTextContents()).toContain('2 chapitres');
    await capturer(page, FICHIER, '7-bilan');
    await sans_faute_axe(page, 'bilan');

    await tabuler(page, page.getByRole('link', { name: 'Ouvrir le projet' }));
    await page.keyboard.press('Enter');
    const projets = await api(page, zarn).get<Array<{ id: number; titre: string }>>('/mangas');
    expect(projets).toHaveLength(1);
    const m = projets[0].id;
    await expect.poll(() => page.evaluate(() => location.hash)).toBe(`#/m/${m}`);

    // The characters, the story map and the universe hold what was kept, as it was corrected.
    await ouvrir(page, zarn, `#/m/${m}/personnages`);
    await expect.poll(() => page.locator('main#ecran').textContent()).toContain('Aiko');
    const noms = await page.locator('main#ecran').textContent();
    expect(noms).toContain('Ren');
    expect(noms).not.toContain('Kenji');
    await ouvrir(page, zarn, `#/m/${m}/histoire`);
    await expect.poll(() => page.locator('main#ecran').textContent()).toContain('Le phare');
    expect(await page.locator('main#ecran').textContent()).toContain('La nuit');
    const univers = await api(page, zarn).get<unknown>(`/mangas/${m}/univers`);
    expect(JSON.stringify(univers)).toContain('Village de Kosa');
  });

  test('a cancelled analysis stops the server job and leaves no project', async ({ page, zarn }) => {
    await ouvrir(page, zarn, '#/importer');
    await choisir(page, [fichier('long.txt', roman_txt(600_000), 'text/plain')]);
    // The job has started when the answer to "analyse" comes; the cancel goes before the screen hears it.
    let id = '';
    const depart = retenir(page, /\/api\/import\/\d+\/analyser$/, 'POST', true);
    await tabuler(page, page.getByRole('button', { name: 'Analyser' }));
    await page.keyboard.press('Enter');
    await tabuler(page, page.getByRole('button', { name: "Annuler l'envoi" }));
    await depart.arrivee;
    const annulation = page.waitForResponse((r) => {
      const x = /\/api\/import\/(\d+)\/annuler$/.exec(r.url());
      if (x) id = x[1];
      return x !== null;
    });
    await page.keyboard.press('Enter');
    expect((await annulation).status()).toBe(200);
    await depart.lacher();
    await expect.poll(() => page.locator('.im-fin').textContent()).toContain("Import annulé : rien n'a été créé.");
    await expect.poll(() => focus_sur(page)).toBe("Import annulé : rien n'a été créé.");
    await capturer(page, FICHIER, '8-annule');
    await sans_faute_axe(page, 'annulé');
    await expect.poll(async () => (await api(page, zarn).get<{ etat: string }>(`/import/${id}`)).etat).toBe('annule');
    expect(await api(page, zarn).get<unknown[]>('/mangas')).toEqual([]);

    // Starting again keeps the chosen files.
    await tabuler(page, page.getByRole('button', { name: 'Recommencer' }));
    await page.keyboard.press('Enter');
    await expect.poll(() => page.locator('.im-fichier .im-nom').allTextContents()).toEqual(['long.txt']);
    await expect.poll(() => focus_sur(page)).toBe('Tes fichiers');
  });

  test('files dropped on the page: a protected PDF is named in the review, beside what could be read', async ({ page, zarn }) => {
    await ouvrir(page, zarn, '#/importer');
    await deposer(page, [fichier('secret.pdf', pdf_protege(), 'application/pdf'), fichier('Le phare.docx', docx([PHARE]))]);
    await expect.poll(() => page.locator('.im-fichier .im-nom').allTextContents()).toEqual(['secret.pdf', 'Le phare.docx']);
    await tabuler(page, page.getByRole('button', { name: 'Analyser' }));
    await page.keyboard.press('Enter');
    await page.locator('.im-revue').waitFor();
    await expect
      .poll(() => page.locator('.im-problemes li').allTextContents())
      .toEqual(['secret.pdf — Fichier protégé par un mot de passe.']);
    await capturer(page, FICHIER, '9-pdf-protege');
  });

  test("the model's review shows its changes, and the findings it touched", async ({ navigateur }) => {
    // The stand-in reads the entities' ids in the request and moves Kosa to the objects, adds a place.
    const modele = await faux_marche((corps) => {
      const kosa = /id (\d+) \| Kosa \|/.exec(JSON.parse(corps).messages[1].content)?.[1];
      const contenu = JSON.stringify({
        corrections: kosa ? [{ id: Number(kosa), sorte: 'objet' }] : [],
        fusions: [],
        ajouts: [{ nom: 'Mont Hiei', sorte: 'lieu', description: 'La montagne au nord de Kosa.' }],
      });
      return { choices: [{ message: { content: contenu } }] };
    });
    await avec_modele(navigateur, modele, async (page: Page, zarn: Serveur) => {
      await ouvrir(page, zarn, '#/importer');
      await choisir(page, [fichier('Le phare.docx', docx([PHARE, NUIT]))]);
      await tabuler(page, page.getByRole('button', { name: 'Analyser' }));
      await page.keyboard.press('Enter');
      await page.locator('.im-revue').waitFor();
      await tabuler(page, page.getByRole('button', { name: 'Demander à mon IA de relire' }));
      await page.keyboard.press('Enter');
      await expect.poll(() => page.locator('.im-changements > p').textContent()).toBe("2 changements proposés par l'IA");
      expect(await page.locator('.im-changements li').allTextContents()).toEqual(['Kosa : lieu → objet', '+ Mont Hiei (lieu)']);
      expect(modele.demandes).toHaveLength(1);
      await page.getByRole('tab', { name: /^Objets/ }).click();
      const champ = await champ_nom(page, 'Kosa');
      const ligne = page.locator('.im-element').filter({ has: champ });
      await expect.poll(() => ligne.locator('.im-ia').textContent()).toBe("corrigé par l'IA");
      await capturer(page, FICHIER, '10-relecture');
      await sans_faute_axe(page, 'relecture');
    });
  });

  // A line of dialogue keeps its own quotation marks; a review that changes nothing says so in the
  // review, and neither the result nor the next import repeats it.
  test('a quoted line is quoted once; the notice of a review stays with that review', async ({ navigateur }) => {
    const porte: Chapitre = {
      titre: 'Chapitre 1 : La porte',
      // The manuscript as its author typed it: garde l'espace ordinaire.
      paragraphes: ['« Maître Soren, ouvrez ! » cria Mei devant la forge.', 'Soren ouvrit enfin la porte à Mei.'],
    };
    const modele = await faux_marche(() => ({
      choices: [{ message: { content: JSON.stringify({ corrections: [], fusions: [], ajouts: [] }) } }],
    }));
    await avec_modele(navigateur, modele, async (page: Page, zarn: Serveur) => {
      const revoir = async () => {
        await choisir(page, [fichier('La porte.docx', docx([porte]))]);
        await tabuler(page, page.getByRole('button', { name: 'Analyser' }));
        await page.keyboard.press('Enter');
        await page.locator('.im-revue').waitFor();
        await page.getByRole('tab', { name: /^Personnages/ }).click();
      };
      await ouvrir(page, zarn, '#/importer');
      await revoir();
      const sources = page.locator('.im-source p');
      // The analysis cuts the line at its "!": Soren's passage is the line, Mei's what follows it.
      // The author's quotation as the reading gives it back: garde l'espace ordinaire.
      const tapee = '« Maître Soren, ouvrez ! »';
      await expect.poll(async () => (await sources.allTextContents()).sort()).toEqual([tapee, '« cria Mei devant la forge. »']);
      await capturer(page, FICHIER, '11-citation');

      const rien = 'Ton IA ne propose aucun changement.';
      await page.getByRole('button', { name: 'Demander à mon IA de relire' }).click();
      await page.locator('.im-changements').getByText(rien).waitFor();
      await page.locator('.im-creer').click();
      await page.locator('.im-bilan').waitFor();
      await capturer(page, FICHIER, '12-bilan-apres-relecture');
      expect(await page.getByText(rien).count()).toBe(0);
      await page.getByRole('button', { name: "Importer d'autres fichiers" }).click();
      await revoir();
      expect(await page.getByText(rien).count()).toBe(0);
    });
  });

  test('the review keeps its edits across the settings and a new visit; leaving it edited asks first', async ({ page, zarn }) => {
    await ouvrir(page, zarn, '#/importer');
    await choisir(page, [fichier('Le phare.docx', docx([PHARE, NUIT]))]);
    await tabuler(page, page.getByRole('button', { name: 'Analyser' }));
    await page.keyboard.press('Enter');
    await page.locator('.im-revue').waitFor();
    // The review has its job's number in the address, and its heading has the focus.
    const adresse = await page.evaluate(() => location.hash);
    expect(adresse).toMatch(/^#\/importer\/\d+$/);
    await expect.poll(() => focus_sur(page)).toBe('Ce que Zarn a trouvé');

    // Untouched, the review is left without a word.
    await page.locator('header.bandeau .bandeau-reglages').click();
    await page.waitForURL(/#\/reglages$/);
    await page.goBack();
    await page.locator('.im-revue').waitFor();

    // Kenji left out, Kosa renamed.
    await page.getByRole('tab', { name: /^Personnages/ }).click();
    await page.getByRole('checkbox', { name: 'Garder Kenji' }).uncheck();
    const ecarte = page.locator('.im-element.im-ecarte');
    await expect.poll(() => ecarte.locator('.im-ecarte-mot').textContent()).toBe('Laissé de côté');
    await capturer(page, FICHIER, '11-ecarte');
    await sans_faute_axe_deux_themes(page, 'écarté');
    await page.getByRole('tab', { name: /^Lieux/ }).click();
    await (await champ_nom(page, 'Kosa')).fill('Village de Kosa');

    // The header's settings link asks first; staying keeps the review where it was.
    const dialogue = page.getByRole('dialog');
    await page.locator('header.bandeau .bandeau-reglages').click();
    await dialogue.getByRole('heading', { name: 'Quitter la relecture ?' }).waitFor();
    await dialogue.getByText('Tes modifications restent sur cet appareil', { exact: false }).waitFor();
    await capturer(page, FICHIER, '12-quitter');
    await dialogue.getByRole('button', { name: 'Rester sur la relecture' }).click();
    await expect.poll(() => dialogue.count()).toBe(0);
    expect(await page.evaluate(() => location.hash)).toBe(adresse);
    await champ_nom(page, 'Village de Kosa');
    // "← Retour" is asked about the same way; leaving after all opens the settings.
    await page.locator('header.bandeau .bandeau-reglages').click();
    await dialogue.getByRole('button', { name: 'Quitter' }).click();
    await page.waitForURL(/#\/reglages$/);
    await page.locator('main#ecran h1').first().waitFor();

    // Back: the edits are there.
    await page.goBack();
    await page.locator('.im-revue').waitFor();
    expect(await page.evaluate(() => location.hash)).toBe(adresse);
    await page.getByRole('tab', { name: /^Lieux/ }).click();
    await champ_nom(page, 'Village de Kosa');
    await page.getByRole('tab', { name: /^Personnages/ }).click();
    expect(await page.getByRole('checkbox', { name: 'Garder Kenji' }).isChecked()).toBe(false);

    // A new visit to the import offers the review again, edits included.
    await ouvrir(page, zarn, '#/importer');
    await page.locator('.im-reprendre').getByText('« Le phare »', { exact: false }).waitFor();
    await capturer(page, FICHIER, '13-reprendre');
    await sans_faute_axe_deux_themes(page, 'reprendre');
    await page.getByRole('link', { name: 'Reprendre la relecture' }).click();
    await page.locator('.im-revue').waitFor();
    await page.getByRole('tab', { name: /^Lieux/ }).click();
    await champ_nom(page, 'Village de Kosa');

    // Closing the page with edits: the browser asks, and staying keeps everything.
    await page.getByRole('tab', { name: /^Personnages/ }).click();
    await page.getByRole('checkbox', { name: 'Garder Ren' }).uncheck();
    const question = page.waitForEvent('dialog');
    await page.close({ runBeforeUnload: true });
    const d = await question;
    expect(d.type()).toBe('beforeunload');
    await d.dismiss();
    expect(page.isClosed()).toBe(false);
    expect(await page.getByRole('checkbox', { name: 'Garder Ren' }).isChecked()).toBe(false);

    // Created: nothing is offered any more.
    await page.locator('.im-creer').click();
    await page.locator('.im-bilan').waitFor();
    await ouvrir(page, zarn, '#/importer');
    await page.getByRole('button', { name: 'Choisir des fichiers' }).waitFor();
    expect(await page.locator('.im-reprendre').count()).toBe(0);
    const projets = await api(page, zarn).get<Array<{ id: number }>>('/mangas');
    expect(projets).toHaveLength(1);
    const lus = await api(page, zarn).get<{ personnages: Array<{ fiche: { nom: string } }> }>(`/mangas/${projets[0].id}/personnages`);
    const noms = lus.personnages.map((p) => p.fiche.nom);
    expect(noms).toContain('Aiko');
    expect(noms).not.toContain('Kenji');
    expect(noms).not.toContain('Ren');
  });

  test('a file chosen twice is set aside with a sentence; the read-over waits for a model, saying why', async ({ page, zarn }) => {
    await ouvrir(page, zarn, '#/importer');
    const recit = docx([PHARE]);
    await choisir(page, [fichier('Le phare.docx', recit), fichier('Le phare.docx', recit)]);
    await choisir(page, [fichier('Le phare.docx', recit)]);
    await expect.poll(() => page.locator('.im-fichier .im-nom').allTextContents()).toEqual(['Le phare.docx']);
    await expect
      .poll(() => page.getByRole('alert').locator('li').allTextContents())
      .toEqual(["Le phare.docx — Ce fichier est déjà dans la liste : il ne sera analysé qu'une fois."]);
    await capturer(page, FICHIER, '14-double');
    await sans_faute_axe_deux_themes(page, 'double');

    // Another file of the same name but another content is a file of its own.
    await choisir(page, [fichier('Le phare.docx', docx([NUIT]))]);
    await expect.poll(() => page.locator('.im-fichier .im-nom').allTextContents()).toEqual(['Le phare.docx', 'Le phare.docx']);
    await page.locator('.im-fichier .im-retirer').nth(1).click();

    await tabuler(page, page.getByRole('button', { name: 'Analyser' }));
    await page.keyboard.press('Enter');
    await page.locator('.im-revue').waitFor();
    await page.getByRole('tab', { name: /^Chapitres/ }).click();
    await expect.poll(() => page.locator('.im-elements > li').count()).toBe(1);
    // No model: the read-over is offered disabled, the reason beside it, and nothing is asked.
    const relire = page.getByRole('button', { name: 'Demander à mon IA de relire' });
    await expect.poll(() => relire.isDisabled()).toBe(true);
    const raison = page.locator('#im-sans-ia');
    expect(await raison.textContent()).toContain("Aucune IA n'est reliée");
    expect(await relire.getAttribute('aria-describedby')).toBe('im-sans-ia');
    expect(await raison.getByRole('link', { name: 'Relier mon IA' }).getAttribute('href')).toBe('#/reglages/ia');
    await capturer(page, FICHIER, '15-sans-ia');
    await sans_faute_axe_deux_themes(page, 'sans IA');
  });
});
