// The characters screens against the real zarn: cards, the network with its chapter strip, link
// sheets with their changes, arcs and chapters, and the portrait.
import type { Page } from 'playwright-core';
import { describe } from 'vitest';
import { capturer, expect, ouvrir, test, type Serveur } from './harnais';

async function envoyer(page: Page, s: Serveur, chemin: string, corps: unknown): Promise<unknown> {
  const r = await page.request.post(s.base + '/api' + chemin, {
    data: JSON.stringify(corps),
    headers: { 'content-type': 'application/json' },
  });
  expect(r.status(), chemin).toBe(200);
  return r.json();
}

// Character sheets, each with the ideas it answers on the guided path's first step (filed at once
// in the sheet, as kept ideas).
async function semer(page: Page, s: Serveur, manga: number, personnages: Array<{ nom: string; idees?: string[] }>) {
  for (const { nom, idees = [] } of personnages) {
    const f = (await envoyer(page, s, `/mangas/${manga}/fiches`, { nom, genre: 'personnage' })) as { id: number };
    for (const texte of idees)
      await envoyer(page, s, `/mangas/${manga}/histoire/reponses`, {
        etape: 'heros.faiblesse',
        texte,
        rangement: { vers: 'fiche', fiche_id: f.id },
      });
  }
}

async function creer_manga(page: Page, s: Serveur, titre: string): Promise<number> {
  return ((await envoyer(page, s, '/mangas', titre)) as { id: number }).id;
}

const compte = (page: Page) => page.locator('.reseau-compte').textContent();
const pose = (page: Page) => page.locator('.reseau-dessin canvas[data-pose]').waitFor();

async function choisir_ton(page: Page, zone: string, ton: string) {
  await page.locator(`${zone} .pastille-ton`, { hasText: ton }).click();
}

describe('characters', () => {
  test('links two characters, changes and breaks the link, plays the strip, hides a tone and opens a portrait', async ({ page, zarn }) => {
    const m = await creer_manga(page, zarn, 'Les Ombres de Kiri');
    await semer(page, zarn, m, [
      { nom: 'Aiko', idees: ['Aiko cache une cicatrice.', 'Elle a peur du feu depuis l’incendie.'] },
      { nom: 'Bren', idees: ['Bren parle trop vite quand il ment.'] },
    ]);
    await ouvrir(page, zarn, `#/m/${m}/personnages`);
    await page.getByText('2 personnages. Regarde-les en cartes, ou vois qui est lié à qui.').waitFor();
    // The third one is born from the screen.
    await page.getByRole('button', { name: 'Créer sa fiche' }).click();
    await page.getByText('Donne un nom à ton personnage.').waitFor();
    await page.getByLabel('Son nom').fill('Chihiro');
    await page.getByRole('button', { name: 'Créer sa fiche' }).click();
    await page.getByText('Chihiro a sa fiche.').waitFor();
    await page.getByText('3 personnages. Regarde-les en cartes, ou vois qui est lié à qui.').waitFor();
    expect(await page.getByLabel('Son nom').inputValue()).toBe('');
    await page.getByLabel("Étape de l'histoire").selectOption({ label: 'Sa faiblesse' });
    await page.getByText('2 personnage(s) sur 3.').waitFor();
    await page.getByRole('button', { name: 'Tout afficher' }).click();
    await capturer(page, 'personnages', 'cartes');
    await page.getByRole('button', { name: 'Retourner la carte de Aiko' }).click();
    await page.getByRole('link', { name: 'Voir son portrait' }).waitFor();
    await capturer(page, 'personnages', 'carte-retournee');

    await page.getByRole('tab', { name: 'Réseau' }).click();
    await page.getByText('Aucun lien encore. Relie deux personnages juste en dessous.').waitFor();
    await page.getByText('Crée ton premier arc pour voir tes liens évoluer.').waitFor();

    // The arcs and chapters under the network.
    await page.getByRole('button', { name: "Créer l'arc" }).click();
    await page.getByText("Donne un titre à l'arc : « L'examen », « Le siège »…").waitFor();
    await page.fill('#nouvel-arc', 'L’examen');
    await page.getByRole('button', { name: "Créer l'arc" }).click();
    await page.getByLabel('Titre du nouveau chapitre').waitFor();
    for (const titre of ['Arrivée', 'La première épreuve', 'Trahison']) {
      await page.getByLabel('Titre du nouveau chapitre').fill(titre);
      await page.getByRole('button', { name: 'Ajouter le chapitre' }).click();
      await expect.poll(() => page.getByLabel('Titre du nouveau chapitre').inputValue()).toBe('');
    }
    await page.getByRole('textbox', { name: 'Titre du chapitre 3' }).waitFor();

    // Two links from the screen; the second is born at chapter 2.
    await page.selectOption('#relier-de', { label: 'Aiko' });
    await page.selectOption('#relier-vers', { label: 'Bren' });
    await choisir_ton(page, 'form.relier', 'Rivaux');
    await page.fill('#relier-nature', 'rivaux');
    await page.getByRole('button', { name: 'Relier', exact: true }).click();
    await page.getByText('Aiko et Bren sont reliés.').waitFor();
    await page.selectOption('#relier-de', { label: 'Bren' });
    await page.selectOption('#relier-vers', { label: 'Chihiro' });
    await choisir_ton(page, 'form.relier', 'Alliés');
    await page.fill('#relier-nature', 'frères d’armes');
    await page.selectOption('#relier-debut', { label: 'Chapitre 2 · La première épreuve' });
    await page.getByRole('button', { name: 'Relier', exact: true }).click();
    await page.getByText('Bren et Chihiro sont reliés.').waitFor();
    expect(await compte(page)).toBe('2 liens entre 3 personnages (sur 3).');
    await pose(page);
    await capturer(page, 'personnages', 'reseau');

    // The sheet of Bren → Chihiro: a change before its birth is the server's to refuse.
    await page.getByLabel("Un nom, et le réseau s'y rend").fill('chi');
    await page.getByRole('heading', { name: 'Les liens de Chihiro ici' }).waitFor();
    await page.locator('.reseau-choisi-liens button', { hasText: 'Bren' }).click();
    const fiche = page.getByRole('dialog');
    await fiche.getByRole('heading', { name: 'Bren → Chihiro' }).waitFor();
    await fiche.getByText('Chapitre 2 · La première épreuve').waitFor();
    await fiche.getByRole('button', { name: 'Ajouter un changement' }).click();
    await fiche.getByRole('button', { name: 'Ajouter ce changement' }).click();
    await fiche.getByText('Choisis le chapitre où le lien change.').waitFor();
    await page.selectOption('#changement-chapitre', { label: 'Chapitre 1 · Arrivée' });
    await page.fill('#changement-nature', 'inséparables');
    await fiche.getByRole('button', { name: 'Ajouter ce changement' }).click();
    await fiche.getByText("Ce lien n'existe pas encore à ce chapitre : il naît plus tard.").waitFor();
    expect(await page.inputValue('#changement-nature')).toBe('inséparables');
    await capturer(page, 'personnages', 'refus-serveur');
    await fiche.getByRole('button', { name: 'Annuler' }).click();
    await page.keyboard.press('Escape');
    await expect.poll(() => fiche.count()).toBe(0);

    // Aiko → Bren: allies at chapter 2, broken at chapter 3.
    await page.getByLabel("Un nom, et le réseau s'y rend").fill('aiko');
    await page.locator('.reseau-choisi-liens button', { hasText: 'Bren' }).click();
    await fiche.getByRole('heading', { name: 'Aiko → Bren' }).waitFor();
    await fiche.getByText('Il ne change pas encore au fil des chapitres.').waitFor();
    await fiche.getByRole('button', { name: 'Ajouter un changement' }).click();
    await page.selectOption('#changement-chapitre', { label: 'Chapitre 2 · La première épreuve' });
    await choisir_ton(page, '[role="dialog"]', 'Alliés');
    await page.fill('#changement-nature', 'alliés forcés');
    await fiche.getByRole('button', { name: 'Ajouter ce changement' }).click();
    await fiche.getByText('alliés forcés').waitFor();
    await fiche.getByRole('button', { name: 'Ajouter un changement' }).click();
    await page.selectOption('#changement-chapitre', { label: 'Chapitre 3 · Trahison' });
    await page.locator('.case-rompue input').check();
    await fiche.getByRole('button', { name: 'Ajouter ce changement' }).click();
    await fiche.locator('.fiche-lien-etats li').nth(1).getByText('Rupture :').waitFor();
    await fiche.getByRole('button', { name: 'Modifier' }).click();
    await page.fill('#lien-detail', 'Depuis l’incendie du village.');
    await fiche.getByRole('button', { name: 'Enregistrer le lien' }).click();
    await fiche.getByText('Depuis l’incendie du village.').waitFor();
    await capturer(page, 'personnages', 'fiche-lien');
    await fiche.getByRole('button', { name: 'Fermer' }).click();

    // The end of the story: the broken link is gone.
    await page.getByText("L'état des liens à la fin.").waitFor();
    expect(await compte(page)).toBe('1 lien entre 2 personnages (sur 3).');
    await page.getByText("Aiko n'a aucun lien à ce moment de l'histoire.").waitFor();

    // Chapter by chapter.
    await page.getByLabel('Aller au chapitre n°').fill('9');
    await page.getByRole('button', { name: 'Aller', exact: true }).click();
    await page.getByText('Choisis un numéro de chapitre entre 1 et 3.').waitFor();
    await page.getByLabel('Aller au chapitre n°').fill('1');
    await page.getByRole('button', { name: 'Aller', exact: true }).click();
    await page.getByText('L’examen, chapitre n° 1 sur 3').waitFor();
    expect(await compte(page)).toBe('1 lien entre 2 personnages (sur 3).');
    await page.locator('.reseau-choisi-liens button', { hasText: 'rivaux' }).waitFor();
    await page.getByRole('button', { name: 'Lecture' }).click();
    await page.getByText('L’examen, chapitre n° 2 sur 3').waitFor();
    await page.getByText('L’examen, chapitre n° 3 sur 3').waitFor();
    await page.getByText("L'état des liens à la fin.").waitFor();
    await page.getByRole('button', { name: 'Lecture' }).waitFor();

    // The three characters gather around the most linked one.
    await page.getByLabel('Montrer les groupes').check();
    await page.getByRole('button', { name: 'Autour de Bren' }).waitFor();
    await pose(page);
    await capturer(page, 'personnages', 'groupes');

    // At chapter 2 both links are allies; hiding the tone hides both.
    await page.getByRole('button', { name: 'Chapitre 2 · La première épreuve' }).click();
    await expect.poll(() => compte(page)).toBe('2 liens entre 3 personnages (sur 3).');
    await page.getByRole('button', { name: 'Alliés', exact: true }).click();
    await expect.poll(() => compte(page)).toBe('Aucun lien montré entre les 3 personnages.');
    await capturer(page, 'personnages', 'ton-cache');

    // From the drawing, by the keyboard: Aiko is still chosen, the next one is Bren.
    await page.locator('.reseau-dessin canvas').focus();
    await page.keyboard.press('ArrowRight');
    await page.getByRole('heading', { name: 'Les liens de Bren ici' }).waitFor();
    await page.keyboard.press('Enter');
    await page.getByRole('heading', { name: 'Bren', level: 1 }).waitFor();
    expect(page.url()).toMatch(new RegExp(`#/m/${m}/personnages/\\d+$`));
    await page.locator('.portrait-idees').getByText('Bren parle trop vite quand il ment.').waitFor();
    await page.locator('.portrait-etapes').getByRole('heading', { name: 'Sa faiblesse' }).waitFor();
    // The hidden tone stays hidden in the small network: the only link left at the end is an ally.
    expect(await page.locator('.petit-reseau line').count()).toBe(0);
    await page.getByRole('button', { name: 'Alliés', exact: true }).click();
    expect(await page.locator('.petit-reseau line').count()).toBe(1);
    await capturer(page, 'personnages', 'portrait');
    await page.getByRole('button', { name: '← Retour' }).click();
    await page.getByRole('tab', { name: 'Réseau', selected: true }).waitFor();
  });

  test('finds, sorts and filters the cards, a slice at a time', async ({ page, zarn }) => {
    const m = await creer_manga(page, zarn, 'Kiri');
    await semer(page, zarn, m, [
      ...Array.from({ length: 28 }, (_, i) => ({ nom: `Ninja ${String(i + 1).padStart(2, '0')}` })),
      { nom: 'Éloïse', idees: ['Une.', 'Deux.', 'Trois.'] },
      { nom: 'Zora', idees: ['Une.'] },
    ]);
    await ouvrir(page, zarn, `#/m/${m}/personnages`);
    await page.getByText('30 personnages.', { exact: true }).waitFor();
    expect(await page.locator('.carte-perso').count()).toBe(24);
    await page.getByText('24 cartes affichées sur 30.').waitFor();
    await page.getByRole('button', { name: 'Voir 6 de plus' }).click();
    expect(await page.locator('.carte-perso').count()).toBe(30);

    await page.getByLabel('Trier par').selectOption({ label: "Nombre d'idées" });
    expect(await page.locator('.carte-perso-nom').first().textContent()).toBe('Éloïse');
    await page.getByLabel('Chercher un nom').fill('elo');
    await page.getByText('1 personnage(s) sur 30.').waitFor();
    await page.getByLabel('Liens', { exact: true }).selectOption({ label: 'Avec des liens' });
    await page.getByText('Aucun personnage ne correspond.').waitFor();
    await capturer(page, 'personnages', 'cartes-sans-resultat');
    await page.getByRole('button', { name: 'Tout afficher' }).click();
    await page.getByText('30 personnages.', { exact: true }).waitFor();
    // A press anywhere on a card's face opens its portrait.
    await page.locator('.carte-perso', { hasText: 'Éloïse' }).click();
    await page.getByRole('heading', { name: 'Éloïse', level: 1 }).waitFor();

    // One character only: the network has nothing to link.
    const seul = await creer_manga(page, zarn, 'Seul');
    await semer(page, zarn, seul, [{ nom: 'Aiko' }]);
    await ouvrir(page, zarn, `#/m/${seul}/personnages`);
    await page.getByRole('tab', { name: 'Réseau' }).click();
    await page.getByText('Il faut deux personnages pour faire un lien.').waitFor();
    expect(await page.locator('.reseau-dessin').count()).toBe(0);
  });
});
