// The story screens against the real zarn: an outline built from the timeline, a chapter dragged
// to another arc and moved from the keyboard, the pawn, a level page edited and marked, an idea
// filed with the placement widget, a removal cancelled then confirmed, refusals shown as sent, an
// arc summarised by the agent.
import type { Page } from 'playwright-core';
import { describe } from 'vitest';
import { capturer, deposer, expect, ouvrir, test, type Serveur } from './harnais';
import { avec_modele, creer_projet, faux_marche } from './projet';

interface MondeApi {
  parties: Array<{ id: number; titre: string }>;
  arcs: Array<{
    id: number;
    titre: string;
    partie_id: number | null;
    chapitres: Array<{ id: number; titre: string; resume: string; marque: string | null }>;
  }>;
  courant: number | null;
  etoiles: Array<{ cle: string; chapitre_id: number | null }>;
}

const lire_monde = async (page: Page, s: Serveur, m: string) =>
  (await (await page.request.get(`${s.base}/api/mangas/${m}/monde`)).json()) as MondeApi;
const ordre = (w: MondeApi) => w.arcs.map((a) => [a.titre, a.chapitres.map((c) => c.titre)]);
const ligne = (page: Page, nom: string) =>
  page.locator('.hi-ligne').filter({ has: page.locator('.hi-ligne-nom', { hasText: new RegExp(`^${nom}$`) }) });

// The story's writes the page sends, by path after the project.
function ecritures(page: Page) {
  const vues: string[] = [];
  page.on('request', (q) => {
    const u = new URL(q.url());
    if (q.method() === 'POST' && /\/(monde|niveau)\//.test(u.pathname)) vues.push(u.pathname.replace(/^\/api\/mangas\/\d+\//, ''));
  });
  return vues;
}

describe('story screens', () => {
  test('build an outline, move it, walk the path, edit a level and file an idea', async ({ page, zarn }) => {
    const m = await creer_projet(page, zarn, 'Le Sabre de Kiri');

    // An empty outline: the empty-path texts and the new chapter field only.
    await ouvrir(page, zarn, `#/m/${m}/histoire`);
    await page.getByRole('heading', { name: "Chemin de l'histoire" }).waitFor();
    await page.getByText('Ta carte est vide. Pose le premier niveau : un chapitre.').waitFor();
    await page.getByText('Chaque chapitre sera un niveau. Les parties et les arcs les regroupent ; tu pourras tout réordonner.').waitFor();
    await page.getByRole('textbox', { name: 'Titre du nouveau chapitre' }).waitFor();
    expect(await page.getByRole('link', { name: 'Modifier la frise' }).count()).toBe(0);
    await capturer(page, 'histoire', 'chemin-vide');

    // The project bar's entry leads here; the timeline builds a part, two arcs and chapters.
    expect(await page.locator('.barre-projet a', { hasText: 'Histoire' }).getAttribute('href')).toBe(`#/m/${m}/histoire`);
    await ouvrir(page, zarn, `#/m/${m}/histoire/plan`);
    await page.getByRole('heading', { name: 'Modifier la frise', level: 1 }).waitFor();
    await page.getByRole('button', { name: '+ Partie' }).click();
    await ligne(page, 'Partie 1').waitFor();
    await page.getByRole('button', { name: '+ Arc dans cette partie' }).click();
    await ligne(page, 'Arc 1').waitFor();
    await page.getByRole('button', { name: '+ Arc dans cette partie' }).click();
    await ligne(page, 'Arc 2').waitFor();
    const ajouter_dans = (arc: string) =>
      page.locator('.hi-branche-arc', { has: ligne(page, arc) }).getByRole('button', { name: '+ Chapitre dans cet arc' });
    await ajouter_dans('Arc 1').click();
    await ligne(page, 'Chapitre 1 : Chapitre 1').waitFor();
    await ajouter_dans('Arc 1').click();
    await ligne(page, 'Chapitre 2 : Chapitre 2').waitFor();
    await ajouter_dans('Arc 2').click();
    await ligne(page, 'Chapitre 3 : Chapitre 3').waitFor();
    expect(ordre(await lire_monde(page, zarn, m))).toEqual([
      ['Arc 1', ['Chapitre 1', 'Chapitre 2']],
      ['Arc 2', ['Chapitre 3']],
    ]);
    await capturer(page, 'histoire', 'frise');

    // A chapter dragged by its handle onto the lower half of a chapter of the other arc.
    const envois = ecritures(page);
    const cible = ligne(page, 'Chapitre 3 : Chapitre 3');
    // The target in view above the corner first, so that the drag itself scrolls nothing.
    await cible.scrollIntoViewIfNeeded();
    const boite = (await cible.boundingBox())!;
    await ligne(page, 'Chapitre 1 : Chapitre 1')
      .locator('.hi-poignee')
      .dragTo(cible, { targetPosition: { x: 20, y: boite.height - 4 } });
    await ligne(page, 'Chapitre 3 : Chapitre 1').waitFor();
    expect(envois).toEqual(['monde/deplacer']);
    expect(ordre(await lire_monde(page, zarn, m))).toEqual([
      ['Arc 1', ['Chapitre 2']],
      ['Arc 2', ['Chapitre 3', 'Chapitre 1']],
    ]);

    // ↓ on the handle of the last chapter of arc 1 takes it to the start of arc 2, focus kept.
    await ligne(page, 'Chapitre 1 : Chapitre 2').locator('.hi-poignee').focus();
    await page.keyboard.press('ArrowDown');
    await ligne(page, 'Chapitre 1 : Chapitre 2').locator('.hi-poignee:focus').waitFor();
    expect(ordre(await lire_monde(page, zarn, m))).toEqual([
      ['Arc 1', []],
      ['Arc 2', ['Chapitre 2', 'Chapitre 3', 'Chapitre 1']],
    ]);
    // "Monter" and the arc selector do the same through their own controls.
    await ligne(page, 'Chapitre 3 : Chapitre 1').getByRole('button', { name: 'Monter' }).click();
    await ligne(page, 'Chapitre 2 : Chapitre 1').waitFor();
    const selecteur = ligne(page, 'Chapitre 1 : Chapitre 2').getByRole('combobox', { name: 'Dans quel arc' });
    await selecteur.focus();
    await selecteur.selectOption({ label: 'Arc 1' });
    await expect
      .poll(async () => ordre(await lire_monde(page, zarn, m)))
      .toEqual([
        ['Arc 1', ['Chapitre 2']],
        ['Arc 2', ['Chapitre 1', 'Chapitre 3']],
      ]);

    // Alt+1 opens the path; the arrow keys walk the levels and Enter opens one.
    await page.keyboard.press('Alt+1');
    await expect.poll(() => new URL(page.url()).hash).toBe(`#/m/${m}/histoire`);
    await page.getByText('1 partie, 2 arcs et 3 chapitres.', { exact: false }).waitFor();
    await page.getByText('Les 7 étapes : 0 écrite(s), 0 posée(s) sur 7').waitFor();
    const niveaux = page.locator('.hi-niveau');
    expect(await niveaux.count()).toBe(3);
    await capturer(page, 'histoire', 'chemin');
    await niveaux.first().focus();
    await page.keyboard.press('ArrowRight');
    // Its name reads the visible number and title, with the hidden words around them.
    expect(await page.getByRole('button', { name: /^Chapitre 2 Chapitre 1 / }).evaluate((e) => e === document.activeElement)).toBe(true);
    await page.keyboard.press('Enter');
    await page.getByText('Mode Histoire : chapitre').waitFor();
    await page.getByText('Chapitre 2 sur 3').waitFor();
    const chapitre = (await lire_monde(page, zarn, m)).arcs[1].chapitres[0];
    expect(new URL(page.url()).hash).toBe(`#/m/${m}/histoire/${chapitre.id}`);

    // The pawn.
    await page.getByRole('button', { name: 'Poser le pion ici' }).click();
    await page.getByText('Le pion est sur ce chapitre.').waitFor();
    expect((await lire_monde(page, zarn, m)).courant).toBe(chapitre.id);

    // A refused save shows the server's sentence and keeps what was typed.
    await page.getByRole('button', { name: 'Modifier le titre et le résumé' }).click();
    const titre = page.getByRole('textbox', { name: 'Titre', exact: true });
    const resume = page.getByRole('textbox', { name: "Ce qui s'y passe" });
    await titre.fill('   ');
    await resume.fill('Kiri traverse le pont qui cède.');
    await page.getByRole('button', { name: 'Enregistrer' }).click();
    await page.getByRole('alert').filter({ hasText: 'Donne un titre à cet élément.' }).waitFor();
    expect(await resume.inputValue()).toBe('Kiri traverse le pont qui cède.');
    await capturer(page, 'histoire', 'niveau-refus');
    await titre.fill('Le pont brisé');
    await page.getByRole('button', { name: 'Enregistrer' }).click();
    await page.getByRole('heading', { name: 'Le pont brisé' }).waitFor();
    await page.getByText('Kiri traverse le pont qui cède.').waitFor();
    expect(await page.getByRole('alert').filter({ hasText: 'Donne un titre' }).count()).toBe(0);

    // The chapter's mark.
    await page.getByText("(d'après ce que tu as écrit)").waitFor();
    await page.getByRole('radio', { name: 'Fini' }).check();
    await page.getByText('(marqué à la main)').waitFor();
    const apres = (await lire_monde(page, zarn, m)).arcs[1].chapitres[0];
    expect(apres).toMatchObject({ titre: 'Le pont brisé', resume: 'Kiri traverse le pont qui cède.', marque: 'fini' });

    // An idea filed here: an empty one is refused on the page, before any request.
    const nombre = envois.length;
    await page.getByRole('button', { name: 'Ranger ici' }).click();
    await page.getByText("Écris ton idée d'abord.").waitFor();
    expect(envois.length).toBe(nombre);
    await page.getByRole('textbox', { name: 'Une idée pour ce chapitre' }).fill('Un corbeau suit Kiri.');
    await page.getByRole('button', { name: 'Ranger ici' }).click();
    const idee = page.locator('.hi-idee', { hasText: 'Un corbeau suit Kiri.' });
    await idee.getByText("Dans l'histoire : Chapitre 2 : Le pont brisé").waitFor();
    await capturer(page, 'histoire', 'niveau');

    // The placement widget files it on arc 1: it leaves this chapter's page.
    const page_niveau = (await (await page.request.get(`${zarn.base}/api/mangas/${m}/niveau/chapitre/${chapitre.id}`)).json()) as {
      idees: Array<{ idee: { id: number } }>;
    };
    const idee_id = page_niveau.idees[0].idee.id;
    await idee.getByRole('button', { name: "Ranger dans l'histoire" }).click();
    await idee.getByText('Je sais que ça se passe dans…').waitFor();
    await idee.getByRole('combobox', { name: 'Niveau' }).selectOption({ label: 'Arc' });
    await idee.getByRole('combobox', { name: 'Où exactement' }).selectOption({ label: 'Arc : Arc 1' });
    await capturer(page, 'histoire', 'placement');
    await idee.getByRole('button', { name: 'Ranger', exact: true }).click();
    await idee.waitFor({ state: 'detached' });
    const arc1 = (await lire_monde(page, zarn, m)).arcs[0];
    expect(await (await page.request.get(`${zarn.base}/api/mangas/${m}/idees/${idee_id}/place`)).json()).toEqual({
      niveau: 'arc',
      id: arc1.id,
    });

    // Removing arc 1 asks first; cancelling sends nothing, confirming removes it and lifts the idea.
    await ouvrir(page, zarn, `#/m/${m}/histoire/plan`);
    const avant = envois.length;
    await ligne(page, 'Arc 1').getByRole('button', { name: 'Retirer' }).click();
    const dialogue = page.getByRole('dialog', {
      name: "Retirer « Arc 1 » ? Les idées rangées là remontent d'un cran, elles ne sont pas effacées.",
    });
    await dialogue.waitFor();
    await capturer(page, 'histoire', 'retrait');
    await dialogue.getByRole('button', { name: 'Annuler' }).click();
    await dialogue.waitFor({ state: 'detached' });
    await ligne(page, 'Arc 1').getByRole('button', { name: 'Retirer' }).click();
    await page.keyboard.press('Escape');
    await dialogue.waitFor({ state: 'detached' });
    expect(envois.length).toBe(avant);
    expect((await lire_monde(page, zarn, m)).arcs).toHaveLength(2);
    await ligne(page, 'Arc 1').getByRole('button', { name: 'Retirer' }).click();
    await dialogue.getByRole('button', { name: 'Retirer' }).click();
    await ligne(page, 'Arc 1').waitFor({ state: 'detached' });
    const final = await lire_monde(page, zarn, m);
    expect(final.arcs.map((a) => a.titre)).toEqual(['Arc 2']);
    expect(await (await page.request.get(`${zarn.base}/api/mangas/${m}/idees/${idee_id}/place`)).json()).toEqual({
      niveau: 'partie',
      id: final.parties[0].id,
    });
  });

  test('an arc is summarised by the agent on its page, and the summary continued once the arc grew', async ({ navigateur }) => {
    const RESUME = 'Kiri quitte le port et perd son sabre dans la forêt.';
    const modele = await faux_marche(() => ({ choices: [{ message: { content: RESUME } }] }));
    // What the agent was given to read, the second message of each request.
    const lu = (i: number) => (JSON.parse(modele.demandes[i]) as { messages: Array<{ content: string }> }).messages[1].content;
    await avec_modele(navigateur, modele, async (page, zarn) => {
      const m = await creer_projet(page, zarn, 'Kiri');
      for (const titre of ['Le départ', 'La forêt'])
        await page.request.post(`${zarn.base}/api/mangas/${m}/monde/chapitres`, { data: { arc_id: null, titre } });
      const arc = (await lire_monde(page, zarn, m)).arcs[0];
      const boite = page.getByRole('region', { name: "Résumé de l'agent" });

      await ouvrir(page, zarn, `#/m/${m}/histoire/arc/${arc.id}`);
      await page.getByText('Mode Histoire : arc').waitFor();
      await boite
        .getByText("Une longue histoire ? L'agent peut résumer cet arc en quelques lignes. Il relira ce résumé au lieu de tout reprendre.")
        .waitFor();
      await boite.getByRole('button', { name: "Résumer avec l'agent" }).click();
      await boite.getByText(RESUME).waitFor();
      await boite.getByText("Résumé de l'agent, fait à ta demande. Il a tout lu.").waitFor();
      expect(lu(0)).toContain('Arc à résumer : ' + arc.titre);
      expect(lu(0)).toContain('La forêt');
      await capturer(page, 'histoire', 'arc-resume');

      // A third chapter: the summary read two of three, and goes on.
      await page.request.post(`${zarn.base}/api/mangas/${m}/monde/chapitres`, { data: { arc_id: arc.id, titre: 'La tempête' } });
      await ouvrir(page, zarn, `#/m/${m}/histoire/arc/${arc.id}`);
      await boite.getByText("Résumé de l'agent, fait à ta demande. Il a lu 2 chapitres sur 3.").waitFor();
      await capturer(page, 'histoire', 'arc-resume-partiel');
      await boite.getByRole('button', { name: 'Continuer le résumé : 1 chapitre à lire' }).click();
      await boite.getByText("Résumé de l'agent, fait à ta demande. Il a tout lu.").waitFor();
      expect(modele.demandes).toHaveLength(2);
      expect(lu(1)).toContain('La tempête');
      const resumes = (await (await page.request.get(`${zarn.base}/api/mangas/${m}/resumes`)).json()) as Array<{ sujet: unknown }>;
      expect(resumes.map((r) => r.sujet)).toEqual([{ genre: 'arc', id: arc.id }]);
    });
  });

  test('a refused move shows its sentence and leaves the timeline as it was', async ({ page, zarn }) => {
    const m = await creer_projet(page, zarn, 'Kiri');
    for (const titre of ['Le départ', 'La forêt'])
      await page.request.post(`${zarn.base}/api/mangas/${m}/monde/chapitres`, { data: { arc_id: null, titre } });
    await ouvrir(page, zarn, `#/m/${m}/histoire/plan`);
    await ligne(page, 'Chapitre 1 : Le départ').waitFor();
    // The chapter goes behind the page's back: its move is refused, and the timeline stays.
    const w = await lire_monde(page, zarn, m);
    await page.request.post(`${zarn.base}/api/mangas/${m}/niveau/chapitre/${w.arcs[0].chapitres[0].id}/retirer`, { data: {} });
    await ligne(page, 'Chapitre 1 : Le départ').getByRole('button', { name: 'Descendre' }).click();
    await page.getByRole('alert').filter({ hasText: "Cet élément n'existe pas ou plus." }).waitFor();
    expect(await page.locator('.hi-branche-chapitre').count()).toBe(2);
    await capturer(page, 'histoire', 'refus');
  });

  test('structure steps are placed from their list and by a drop; a gone element selects nothing', async ({ page, zarn }) => {
    const m = await creer_projet(page, zarn, 'Kiri');
    for (const titre of ['Le départ', 'La forêt'])
      await page.request.post(`${zarn.base}/api/mangas/${m}/monde/chapitres`, { data: { arc_id: null, titre } });
    const w = await lire_monde(page, zarn, m);
    const [c1, c2] = w.arcs[0].chapitres;
    await ouvrir(page, zarn, `#/m/${m}/histoire/etoiles`);
    await page.getByRole('heading', { name: 'Structure', level: 1 }).waitFor();
    await page.getByText('Glisse une étape sur le chapitre où elle se joue, ou choisis-le dans sa liste.').waitFor();
    const faiblesse = page.getByRole('combobox', { name: "Chapitre de l'étape La faiblesse et le besoin" });
    await faiblesse.selectOption({ label: 'Chapitre 2 : La forêt' });
    await expect
      .poll(async () => (await lire_monde(page, zarn, m)).etoiles.find((e) => e.cle === 'etapes.faiblesse')?.chapitre_id)
      .toBe(c2.id);
    await page.locator('.hi-etape', { hasText: 'La faiblesse et le besoin' }).getByText('Posée, à écrire').waitFor();
    // The second step dropped on the first chapter.
    await deposer(page, '.hi-etape:nth-child(2)', `.hi-cibles li[data-chapitre="${c1.id}"]`);
    await expect.poll(async () => (await lire_monde(page, zarn, m)).etoiles.find((e) => e.cle === 'etapes.desir')?.chapitre_id).toBe(c1.id);
    // The page shows the reply once it arrives.
    await expect.poll(() => page.getByRole('combobox', { name: "Chapitre de l'étape Le désir" }).inputValue()).toBe(String(c1.id));
    await capturer(page, 'histoire', 'etoiles');

    await ouvrir(page, zarn, `#/m/${m}/histoire`);
    await page.getByText('Les 7 étapes : 0 écrite(s), 2 posée(s) sur 7').waitFor();
    // The arc's page on the path; then an address whose chapter is gone.
    await ouvrir(page, zarn, `#/m/${m}/histoire/arc/${w.arcs[0].id}`);
    await page.getByText('Mode Histoire : arc').waitFor();
    await page.locator('.hi-arc.hi-choisi').waitFor();
    await capturer(page, 'histoire', 'arc');
    await ouvrir(page, zarn, `#/m/${m}/histoire/chapitre/987654`);
    await page.getByRole('heading', { name: "Chemin de l'histoire" }).waitFor();
    expect(await page.locator('.hi-choisi').count()).toBe(0);
    expect(await page.locator('.hi-niveau').count()).toBe(2);
  });
});
