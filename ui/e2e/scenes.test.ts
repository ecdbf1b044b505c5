// Scenes against the real zarn: created in a chapter, planned, checked for rhythm, written with
// autosave (the day's words counted, the text kept when a save fails), moved and removed.
import type { Page } from 'playwright-core';
import { describe } from 'vitest';
import { capturer, expect, ouvrir, test, type Serveur } from './harnais';
import { axe } from './mesures';
import { api, creer_projet } from './projet';
import { mesurer_frappe, ms, resume } from '../bench/frappe';

const jour = (page: Page) =>
  page.evaluate(() => {
    const d = new Date();
    return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
  });
const titres = (page: Page) => page.locator('.sc-carte .sc-titre').allTextContents();

describe('scenes', () => {
  test('creates, plans, writes with autosave, moves and removes scenes', async ({ page, zarn }) => {
    const m = await creer_projet(page, zarn, 'Le Sabre de Kiri');
    const arc = (await (await page.request.post(`${zarn.base}/api/mangas/${m}/arcs`, { data: { titre: 'Arc 1' } })).json()) as {
      chronologie: Array<{ id: number }>;
    };
    await page.request.post(`${zarn.base}/api/mangas/${m}/chapitres`, { data: { arc_id: arc.chronologie[0].id, titre: 'La forge' } });

    await ouvrir(page, zarn, `#/m/${m}/histoire/scenes`);
    await page.getByRole('heading', { name: 'Scènes', level: 1 }).waitFor();
    await page.getByText('Pas encore de scène. Ajoute la première ci-dessus.').waitFor();
    const titre = page.getByRole('textbox', { name: 'Titre de la scène' });
    expect(await titre.getAttribute('placeholder')).toBe('Ex. : Rin entre dans le dojo interdit');
    await page.getByRole('combobox', { name: 'Chapitre' }).selectOption({ label: 'La forge' });
    for (const t of ['Le dojo interdit', 'La lame volée', 'Le pont']) {
      await titre.fill(t);
      await page.getByRole('button', { name: 'Ajouter' }).click();
      await page.locator('.sc-titre', { hasText: t }).waitFor();
    }
    // An empty title is refused with the server's sentence; the field keeps nothing to lose.
    await page.getByRole('button', { name: 'Ajouter' }).click();
    await page.getByText('Donne un titre à la scène.').waitFor();
    expect(await titres(page)).toEqual(['Le dojo interdit', 'La lame volée', 'Le pont']);
    const scenes = await api(page, zarn).get<Array<{ id: number; chapitre_id: number | null }>>(`/mangas/${m}/scenes`);
    expect(scenes.every((s) => s.chapitre_id !== null)).toBe(true);
    // Three neutral scenes in a row, and no step served yet.
    await page.getByText("3 scènes neutres d'affilée : le rythme s'endort peut-être.").waitFor();
    await page.getByText('Scènes où le héros ne veut rien : Le dojo interdit, La lame volée et Le pont.').waitFor();
    await capturer(page, 'scenes', 'liste');

    // The plan of the first scene; the charge of the second breaks the neutral run.
    const dojo = page.locator('.sc-carte', { hasText: 'Le dojo interdit' });
    await dojo.getByRole('button', { name: 'Construire' }).click();
    const veut = dojo.getByRole('textbox', { name: "Ce qu'il veut" });
    await veut.fill('Voler la lame maudite');
    await veut.blur();
    await dojo.getByText('1/7').waitFor();
    await dojo.getByRole('combobox', { name: 'Place dans la trame' }).selectOption({ label: 'Le désir' });
    await page.getByRole('combobox', { name: 'Charge de « La lame volée »' }).selectOption({ label: 'Négative' });
    await expect.poll(() => page.getByText("scènes neutres d'affilée").count()).toBe(0);
    await page.getByText('Scènes où le héros ne veut rien : La lame volée et Le pont.').waitFor();
    // The open plan stays open across the saves.
    expect(await veut.isVisible()).toBe(true);
    await capturer(page, 'scenes', 'plan');

    // Writing: the text saves itself and the day's words rise.
    await dojo.getByRole('button', { name: 'Écrire' }).click();
    await page.getByRole('heading', { name: 'Le dojo interdit', level: 1 }).waitFor();
    const texte = page.getByRole('textbox', { name: 'Le texte de la scène' });
    expect(await texte.getAttribute('placeholder')).toBe("Écris ta scène ici. Le coach ne l'écrira pas pour toi : c'est ta voix.");
    await page.getByText('Aujourd\u2019hui : 0 mots').or(page.getByText("Aujourd'hui : 0 mots")).waitFor();
    await texte.click();
    await page.keyboard.type('Rin pousse la porte du dojo. ');
    await page.getByText('Gardé automatiquement.').waitFor();
    await page.getByText('6 / 500 mots').waitFor();
    await page.getByText("Aujourd'hui : 6 mots").waitFor();
    await page.getByText('Rappel de la scène').click();
    await page.getByText('Voler la lame maudite').waitFor();
    expect(await page.getByText('(pas encore écrit)').count()).toBe(6);
    await capturer(page, 'scenes', 'ecriture');

    await page.reload();
    await page.getByRole('heading', { name: 'Le dojo interdit', level: 1 }).waitFor();
    await expect.poll(() => texte.inputValue()).toBe('Rin pousse la porte du dojo. ');
    await page.getByText("Aujourd'hui : 6 mots").waitFor();
    const j = await jour(page);
    const campagne = await api(page, zarn).get<{ jour: { mots: number } }>(`/mangas/${m}/campagne?jour=${j}`);
    expect(campagne.jour.mots).toBe(6);

    // A save that fails keeps the text on screen and in the drafts; the retry saves it.
    await page.route('**/texte', (r) => r.abort());
    await texte.press('End');
    await page.keyboard.type('Le gardien dort.');
    await page
      .getByRole('alert')
      .getByText('Ton texte reste ici et dans les brouillons : rien n\u2019est perdu.')
      .or(page.getByRole('alert').getByText("Ton texte reste ici et dans les brouillons : rien n'est perdu."))
      .waitFor();
    expect(await texte.inputValue()).toBe('Rin pousse la porte du dojo. Le gardien dort.');
    const brouillons = await page.evaluate(() =>
      Object.keys(localStorage)
        .filter((k) => k.startsWith('zarn-brouillon:'))
        .map((k) => localStorage.getItem(k)),
    );
    expect(brouillons).toContain('Rin pousse la porte du dojo. Le gardien dort.');
    await capturer(page, 'scenes', 'ecriture-refusee');
    await page.unroute('**/texte');
    await page.getByRole('button', { name: 'Réessayer' }).click();
    await page.getByText('Gardé automatiquement.').waitFor();
    await page.getByText("Aujourd'hui : 9 mots").waitFor();
    const stockee = await api(page, zarn).get<{ texte: string }>(`/mangas/${m}/scenes/${scenes[0].id}`);
    expect(stockee.texte).toBe('Rin pousse la porte du dojo. Le gardien dort.');

    // Back to the list: moved by its buttons, by drag and drop, then removed after confirming.
    await page.getByRole('button', { name: 'Retour aux scènes' }).click();
    await page.locator('.sc-carte').first().waitFor();
    await page.getByText('9 / 500 mots').waitFor();
    await page.getByRole('button', { name: 'Monter « Le pont »' }).click();
    await expect.poll(() => titres(page)).toEqual(['Le dojo interdit', 'Le pont', 'La lame volée']);
    // Both cards in view first: a scroll between press and release loses the drag.
    await page.locator('.sc-liste').evaluate((e) => e.scrollIntoView({ block: 'center' }));
    await page.locator('.sc-carte', { hasText: 'La lame volée' }).dragTo(page.locator('.sc-carte', { hasText: 'Le dojo interdit' }), {
      targetPosition: { x: 20, y: 5 },
    });
    await expect.poll(() => titres(page)).toEqual(['La lame volée', 'Le dojo interdit', 'Le pont']);
    const ordre = await api(page, zarn).get<Array<{ titre: string }>>(`/mangas/${m}/scenes`);
    expect(ordre.map((s) => s.titre)).toEqual(['La lame volée', 'Le dojo interdit', 'Le pont']);
    await capturer(page, 'scenes', 'deplacee');

    await page.getByRole('button', { name: 'Retirer « Le pont »' }).click();
    const confirmer = page.getByRole('dialog', { name: 'Retirer cette scène et son texte ?' });
    await confirmer.waitFor();
    await capturer(page, 'scenes', 'retrait');
    await confirmer.getByRole('button', { name: 'Retirer' }).click();
    await expect.poll(() => titres(page)).toEqual(['La lame volée', 'Le dojo interdit']);
    expect((await api(page, zarn).get<unknown[]>(`/mangas/${m}/scenes`)).length).toBe(2);
  });

  test('draws a long list 40 cards at a time, read without the texts', async ({ page, zarn }) => {
    const m = await creer_projet(page, zarn, 'Le Sabre de Kiri');
    for (let i = 1; i <= 41; i++) await page.request.post(`${zarn.base}/api/mangas/${m}/scenes`, { data: { titre: `Scène ${i}` } });
    const lectures: string[] = [];
    page.on('request', (q) => lectures.push(new URL(q.url()).pathname));
    await ouvrir(page, zarn, `#/m/${m}/histoire/scenes`);
    await page.getByRole('heading', { name: 'Scènes', level: 1 }).waitFor();
    await expect.poll(() => page.locator('.sc-carte').count()).toBe(40);
    expect(lectures).toContain(`/api/mangas/${m}/scenes/sommaire`);
    expect(lectures).not.toContain(`/api/mangas/${m}/scenes`);
    // A scene added is drawn at once, before the ones not shown yet (the rhythm pages its own list).
    await page.getByRole('textbox', { name: 'Titre de la scène' }).fill('Le pont');
    await page.getByRole('button', { name: 'Ajouter' }).click();
    await page.locator('.sc-titre', { hasText: 'Le pont' }).waitFor();
    expect(await page.locator('.sc-carte').count()).toBe(41);
    await page.getByRole('button', { name: 'Voir 1 scène de plus (1 reste)' }).click();
    await expect.poll(() => page.locator('.sc-carte').count()).toBe(42);
    expect((await titres(page)).slice(-3)).toEqual(['Scène 40', 'Scène 41', 'Le pont']);
    await expect.poll(() => page.locator('ol.sc-liste + .sc-suite').count()).toBe(0);
    await capturer(page, 'scenes', 'liste-longue');
  });

  // What the route keeps: 200,000 characters of a text (the rest cut), a body of 2 MiB at most
  // (413 beyond, in plain text). The screen refuses what either would lose, says so with the limit,
  // keeps the text in the field and never claims a draft it does not have.
  test('a scene too long to be saved is said so, stays in the field, and is never claimed kept', async ({ page, zarn }) => {
    const m = await creer_projet(page, zarn, 'Le Sabre de Kiri');
    await page.request.post(`${zarn.base}/api/mangas/${m}/scenes`, { data: { titre: 'Le pont' } });
    const [{ id }] = await api(page, zarn).get<Array<{ id: number }>>(`/mangas/${m}/scenes`);
    const j = await jour(page);
    const stockee = async () => (await api(page, zarn).get<{ texte: string }>(`/mangas/${m}/scenes/${id}`)).texte;
    // A body of exactly 2 MiB goes in (its text cut), one byte more is turned away before the handler.
    const corps = (octets: number) => {
      const vide = JSON.stringify({ texte: '', jour: j });
      return JSON.stringify({ texte: 'a'.repeat(octets - vide.length), jour: j });
    };
    const envoyer = (data: string) =>
      page.request.post(`${zarn.base}/api/mangas/${m}/scenes/${id}/texte`, { data, headers: { 'content-type': 'application/json' } });
    expect((await envoyer(corps(2 * 1024 * 1024))).status()).toBe(200);
    expect((await stockee()).length).toBe(200_000);
    const refus = await envoyer(corps(2 * 1024 * 1024 + 1));
    expect([refus.status(), await refus.text()]).toEqual([413, 'Failed to buffer the request body: length limit exceeded']);
    const debut = 'Rin attend sur le pont.';
    await api(page, zarn).post(`/mangas/${m}/scenes/${id}/texte`, { texte: debut, jour: j });

    await ouvrir(page, zarn, `#/m/${m}/histoire/scene/${id}`);
    await page.getByRole('heading', { name: 'Le pont', level: 1 }).waitFor();
    const champ = page.getByRole('textbox', { name: 'Le texte de la scène' });
    await expect.poll(() => champ.inputValue()).toBe(debut);
    const envois: string[] = [];
    page.on('request', (q) => {
      if (q.method() === 'POST' && q.url().endsWith('/texte')) envois.push(q.url());
    });
    const brouillons = () =>
      page.evaluate(() =>
        Object.keys(localStorage)
          .filter((k) => k.startsWith('zarn-brouillon:'))
          .map((k) => localStorage.getItem(k)?.length),
      );
    const alerte = page.getByRole('alert');
    const trop_longue = alerte.getByText(/^Cette scène est trop longue pour être enregistrée : 200\s000 caractères au plus\./);
    const sans_brouillon = alerte.getByText(
      "Ton texte reste dans ce champ, mais il n'est gardé nulle part ailleurs, pas même dans les brouillons",
      {
        exact: false,
      },
    );
    const texte_de = (n: number) => ' Le vent se lève.'.repeat(Math.ceil(n / 17)).slice(0, n);

    // A paste of 5 MB: refused before it leaves, in the field still, in no draft, no retry offered.
    const colle = texte_de(5 * 1024 * 1024);
    await champ.click();
    await champ.press('End');
    await page.keyboard.insertText(colle);
    await trop_longue.waitFor();
    await sans_brouillon.waitFor();
    expect(await alerte.getByText('dans les brouillons : rien', { exact: false }).count()).toBe(0);
    expect(await alerte.getByRole('button', { name: 'Réessayer' }).count()).toBe(0);
    expect(await champ.inputValue()).toBe(debut + colle);
    expect(await brouillons()).toEqual([]);
    expect(await page.locator('.brouillon-signe').count()).toBe(0);
    expect(envois).toEqual([]);

    // Left and opened again: the stored text, and the page says the long one was not kept.
    await page.reload();
    await page.getByRole('heading', { name: 'Le pont', level: 1 }).waitFor();
    await expect.poll(() => champ.inputValue()).toBe(debut);
    const perdu = page
      .getByRole('status')
      .getByText("Le dernier texte tapé ici était trop long pour être enregistré : il n'a pas été gardé.", {
        exact: false,
      });
    await perdu.waitFor();
    expect(await page.locator('.brouillon-signe').count()).toBe(0);
    await capturer(page, 'scenes', 'trop-longue-rechargee');

    // Past the drafts' limit too, a text over the server's is said the same way; within the
    // drafts' limit, it is in a draft, which is then said. At the limit, the text is saved whole
    // and there is nothing more to say.
    await champ.click();
    await page.keyboard.press('Control+A');
    await page.keyboard.insertText(texte_de(400_001));
    await trop_longue.waitFor();
    await sans_brouillon.waitFor();
    expect(await brouillons()).toEqual([]);
    await capturer(page, 'scenes', 'trop-longue');
    await page.keyboard.press('Control+A');
    await page.keyboard.insertText(texte_de(200_001));
    await alerte.getByText('Ton texte reste ici et dans les brouillons', { exact: false }).waitFor();
    await trop_longue.waitFor();
    expect(await brouillons()).toEqual([200_001]);
    expect(envois).toEqual([]);
    await champ.press('End');
    await page.keyboard.press('Backspace');
    await page.getByText('Gardé automatiquement.').waitFor();
    expect(await perdu.count()).toBe(0);
    expect(await stockee()).toBe(texte_de(200_000));
    await page.reload();
    await page.getByRole('heading', { name: 'Le pont', level: 1 }).waitFor();
    await expect.poll(() => champ.inputValue()).toBe(texte_de(200_000));
    expect(await page.getByText('Le dernier texte tapé ici était trop long', { exact: false }).count()).toBe(0);
  });

  // A text without a space is one word the browser may break anywhere: its lines must not cost
  // the field seconds a key. The figures are printed, not asserted.
  test('a paste of 500,000 characters without a space leaves the field usable', async ({ page, zarn }) => {
    const m = await creer_projet(page, zarn, 'Le Sabre de Kiri');
    const { id } = await api(page, zarn).post<{ id: number }>(`/mangas/${m}/scenes`, { titre: 'Le mot sans fin' });
    await ouvrir(page, zarn, `#/m/${m}/histoire/scene/${id}`);
    await page.getByRole('heading', { name: 'Le mot sans fin', level: 1 }).waitFor();
    const champ = page.getByRole('textbox', { name: 'Le texte de la scène' });
    // The page's "anywhere" wrapping would make each letter of one long word a place to measure.
    expect(await champ.evaluate((e) => getComputedStyle(e).overflowWrap)).toBe('break-word');
    await champ.click();
    const colle = 'Rinattendsurlepont'.repeat(Math.ceil(500_000 / 18)).slice(0, 500_000);
    const debut = Date.now();
    await page.keyboard.insertText(colle);
    await page.evaluate(() => new Promise((ok) => requestAnimationFrame(() => setTimeout(ok, 0))));
    const collage = Date.now() - debut;
    // Too long to be saved, which the page says; the words typed after it land at its end.
    await page.getByRole('alert').getByText('Cette scène est trop longue pour être enregistrée', { exact: false }).waitFor();
    const mesures = await mesurer_frappe(page, 'fin', 12, 50);
    expect(await champ.evaluate((e: HTMLTextAreaElement) => [e.value.length, e.value.slice(-12)])).toEqual([500_012, 'finfinfinfin']);
    await capturer(page, 'scenes', 'mot-sans-fin');
    console.log(
      `500 000 caractères sans espace : collage ${ms(collage)} ; par touche après eux, jusqu'à l'image suivante : ` +
        resume(mesures.map((x) => x.image)),
    );
  });

  test('speaks of episodes in the scenario format, and shows a removed scene as gone', async ({ page, zarn }) => {
    const m = await creer_projet(page, zarn, 'Le Sabre de Kiri');
    const { reglage } = (await (await page.request.get(`${zarn.base}/api/mangas/${m}/atelier`)).json()) as { reglage: { version: string } };
    await page.request.post(`${zarn.base}/api/mangas/${m}/atelier/reglage`, {
      data: { format: 'scenario', genre: '', version: reglage.version },
    });
    await ouvrir(page, zarn, `#/m/${m}/histoire/scenes`);
    await page.getByRole('combobox', { name: 'Épisode' }).waitFor();
    expect(await page.getByRole('combobox', { name: 'Épisode' }).locator('option').first().textContent()).toBe('Sans épisode');
    await ouvrir(page, zarn, `#/m/${m}/histoire/scene/987654`);
    await page.getByText("Cette page n'existe plus : elle a peut-être été retirée.").waitFor();
  });

  // Two tabs on one scene. Tab A saves first; tab B's save finds the stored text moved: it asks,
  // showing A's text beside its own, and the scene keeps what B chooses. A, whose text may have
  // been replaced meanwhile, is asked in turn at its next save.
  const DEBUT = 'Le début.';
  const TEXTE_A = 'Le début. Rin entre.';
  const TEXTE_B = 'Le début. Kiri sort.';
  const CHOIX = [
    { bouton: 'Garder mon texte', garde: TEXTE_B, a_demande: true },
    { bouton: "Prendre l'autre texte", garde: TEXTE_A, a_demande: false },
    { bouton: "Garder les deux (le mien, puis l'autre)", garde: `${TEXTE_B}\n\n${TEXTE_A}`, a_demande: true },
  ];
  const champ = (p: Page) => p.getByRole('textbox', { name: 'Le texte de la scène' });
  const taper = async (p: Page, ajout: string) => {
    await champ(p).press('ControlOrMeta+End');
    await p.keyboard.type(ajout);
  };
  const conflit = (p: Page) => p.getByRole('alert').filter({ hasText: 'Cette scène a changé ailleurs' });
  const autre_texte = (p: Page) => conflit(p).getByRole('textbox', { name: 'Le texte enregistré ailleurs' }).inputValue();
  // The drafts kept in the tabs' shared storage, whichever tab typed them.
  const brouillons = (p: Page) =>
    p.evaluate(() =>
      Object.keys(localStorage)
        .filter((k) => k.startsWith('zarn-brouillon:'))
        .map((k) => localStorage.getItem(k)),
    );
  // A scene holding DEBUT, its stored text as read through the API, and the scene opened in a tab.
  const scene_a_deux = async (page: Page, zarn: Serveur) => {
    const a = api(page, zarn);
    const m = await creer_projet(page, zarn, 'Le Sabre de Kiri');
    const s = await a.post<{ id: number }>(`/mangas/${m}/scenes`, { titre: 'Le dojo' });
    await a.post(`/mangas/${m}/scenes/${s.id}/texte`, { texte: DEBUT, jour: await jour(page) });
    return {
      stockee: async () => (await a.get<{ texte: string }>(`/mangas/${m}/scenes/${s.id}`)).texte,
      ouvrir_scene: async (p: Page) => {
        await ouvrir(p, zarn, `#/m/${m}/histoire/scene/${s.id}`);
        await p.getByRole('heading', { name: 'Le dojo', level: 1 }).waitFor();
      },
    };
  };
  // Both tabs open on the scene; A saves its words, then B's save finds them and B is asked.
  const b_demande = async (page: Page, zarn: Serveur) => {
    const scene = await scene_a_deux(page, zarn);
    const onglet_a = page;
    const onglet_b = await page.context().newPage();
    for (const p of [onglet_a, onglet_b]) {
      await scene.ouvrir_scene(p);
      await expect.poll(() => champ(p).inputValue()).toBe(DEBUT);
    }
    await taper(onglet_a, ' Rin entre.');
    await onglet_a.getByText('Gardé automatiquement.').waitFor();
    expect(await scene.stockee()).toBe(TEXTE_A);
    await taper(onglet_b, ' Kiri sort.');
    await conflit(onglet_b).waitFor();
    return { ...scene, onglet_a, onglet_b };
  };

  for (const [i, choix] of CHOIX.entries()) {
    test(`two tabs on one scene: the second save asks, and « ${choix.bouton} » loses nothing`, async ({ page, zarn }) => {
      const { stockee, onglet_a, onglet_b } = await b_demande(page, zarn);
      // Neither text is lost: A's is stored and shown in B, B's stays in its field.
      expect(await autre_texte(onglet_b)).toBe(TEXTE_A);
      expect(await champ(onglet_b).inputValue()).toBe(TEXTE_B);
      expect(await stockee()).toBe(TEXTE_A);
      await expect(onglet_b.getByText('Gardé automatiquement.').count()).resolves.toBe(0);
      if (i === 0) {
        expect(await axe(onglet_b)).toEqual([]);
        await capturer(onglet_b, 'scenes', 'ecriture-conflit');
      }

      await conflit(onglet_b).getByRole('button', { name: choix.bouton }).click();
      await conflit(onglet_b).waitFor({ state: 'detached' });
      await onglet_b.getByText('Gardé automatiquement.').waitFor();
      await expect.poll(stockee).toBe(choix.garde);
      expect(await champ(onglet_b).inputValue()).toBe(choix.garde);
      await expect.poll(() => onglet_b.evaluate(() => document.activeElement?.id)).toBe('texte-scene');

      // Tab A writes on: asked in turn when its text was replaced, saved as before when not.
      await taper(onglet_a, ' Fin.');
      if (choix.a_demande) {
        await conflit(onglet_a).waitFor();
        expect(await autre_texte(onglet_a)).toBe(choix.garde);
        expect(await stockee()).toBe(choix.garde);
      } else {
        await expect.poll(stockee).toBe(`${TEXTE_A} Fin.`);
      }
      await onglet_b.close();
    });
  }

  // B leaves while asked, its text kept only as its draft; the draft that comes back was typed
  // over the text A replaced: B is asked again, nothing is sent before its choice, and the choice
  // saves as it does after a refused save.
  const DEPARTS = [
    {
      nom: 'goes back to the scene list and opens the scene again',
      revenir: async (b: Page) => {
        await b.getByRole('button', { name: 'Retour aux scènes' }).click();
        await b.getByRole('button', { name: 'Écrire' }).click();
        return b;
      },
      bouton: "Garder les deux (le mien, puis l'autre)",
      garde: `${TEXTE_B}\n\n${TEXTE_A}`,
    },
    { nom: 'reloads the page', revenir: async (b: Page) => (await b.reload(), b), bouton: 'Garder mon texte', garde: TEXTE_B },
    {
      nom: 'closes the tab, and the scene is opened in a new one',
      revenir: async (b: Page, ouvrir_scene: (p: Page) => Promise<void>) => {
        const c = await b.context().newPage();
        await b.close();
        await ouvrir_scene(c);
        return c;
      },
      bouton: "Prendre l'autre texte",
      garde: TEXTE_A,
    },
  ];
  for (const [i, depart] of DEPARTS.entries()) {
    test(`two tabs: the one asked ${depart.nom}: asked again, neither text lost`, async ({ page, zarn }) => {
      const { stockee, ouvrir_scene, onglet_b } = await b_demande(page, zarn);
      const envois: string[] = [];
      page.context().on('request', (q) => {
        if (q.method() === 'POST' && q.url().endsWith('/texte')) envois.push(q.postDataJSON()?.texte);
      });
      const revenu = await depart.revenir(onglet_b, ouvrir_scene);
      await conflit(revenu).getByText('Ton brouillon est revenu dans son champ', { exact: false }).waitFor();
      await expect.poll(() => champ(revenu).inputValue()).toBe(TEXTE_B);
      expect(await autre_texte(revenu)).toBe(TEXTE_A);
      await revenu.getByRole('status').filter({ hasText: 'Brouillon gardé' }).waitFor();
      expect([await stockee(), envois]).toEqual([TEXTE_A, []]);
      if (i === 0) {
        expect(await axe(revenu)).toEqual([]);
        await capturer(revenu, 'scenes', 'ecriture-brouillon-ancien');
      }

      await conflit(revenu).getByRole('button', { name: depart.bouton }).click();
      await conflit(revenu).waitFor({ state: 'detached' });
      await expect.poll(stockee).toBe(depart.garde);
      expect(await champ(revenu).inputValue()).toBe(depart.garde);
      // The draft has served.
      await expect.poll(() => brouillons(revenu)).toEqual([]);
    });
  }

  test("two tabs opened in quick succession: neither takes the other's unsaved words, neither text is lost", async ({ page, zarn }) => {
    const { stockee, ouvrir_scene } = await scene_a_deux(page, zarn);
    // The clock lets the test step past the drafts script's tries on B's new field.
    await page.clock.install();
    const onglet_a = page;
    await ouvrir_scene(onglet_a);
    await expect.poll(() => champ(onglet_a).inputValue()).toBe(DEBUT);
    // A's save waits: its words are in its field and its draft only.
    let laisser = () => undefined as void;
    const retenue = new Promise<void>((r) => (laisser = r));
    await onglet_a.route('**/texte', async (r) => {
      await retenue;
      await r.continue();
    });
    await taper(onglet_a, ' Rin entre.');
    await expect.poll(() => brouillons(onglet_a)).toEqual([TEXTE_A]);

    const onglet_b = await page.context().newPage();
    await ouvrir_scene(onglet_b);
    await expect.poll(() => champ(onglet_b).inputValue()).toBe(DEBUT);
    await onglet_b.clock.runFor(1000);
    await taper(onglet_b, ' Kiri sort.');
    expect(await champ(onglet_b).inputValue()).toBe(TEXTE_B);
    expect(await onglet_b.locator('.brouillon-signe').count()).toBe(0);
    await onglet_b.getByText('Gardé automatiquement.').waitFor();
    expect(await stockee()).toBe(TEXTE_B);
    // B's save forgot B's draft, not A's.
    expect(await brouillons(onglet_b)).toEqual([TEXTE_A]);

    // A's save now finds B's text: A is asked, with its own text still in its field.
    laisser();
    await conflit(onglet_a).waitFor();
    expect([await champ(onglet_a).inputValue(), await autre_texte(onglet_a), await stockee()]).toEqual([TEXTE_A, TEXTE_B, TEXTE_B]);
    await conflit(onglet_a).getByRole('button', { name: "Garder les deux (le mien, puis l'autre)" }).click();
    await expect.poll(stockee).toBe(`${TEXTE_A}\n\n${TEXTE_B}`);
    await onglet_b.close();
  });

  test('one tab: a draft left unsaved comes back after a reload and saves itself as before', async ({ page, zarn }) => {
    const { stockee, ouvrir_scene } = await scene_a_deux(page, zarn);
    await ouvrir_scene(page);
    await expect.poll(() => champ(page).inputValue()).toBe(DEBUT);
    await page.route('**/texte', (r) => r.abort());
    await taper(page, ' Rin entre.');
    await page.getByRole('alert').getByText('Ton texte reste ici et dans les brouillons', { exact: false }).waitFor();
    await page.unroute('**/texte');
    await page.reload();
    await page.getByRole('status').filter({ hasText: 'Brouillon gardé' }).waitFor();
    expect(await champ(page).inputValue()).toBe(TEXTE_A);
    await page.getByText('Gardé automatiquement.').waitFor();
    expect([await stockee(), await conflit(page).count()]).toEqual([TEXTE_A, 0]);
  });
});
