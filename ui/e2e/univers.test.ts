// The universe against the real zarn: lore sheets of three kinds with answers and links, the world
// path, the chronology; the map imported, drawn on, a character pinned, a proposal accepted and
// exported; a computed style kept and shown; and, with a fake marketplace, the AI styles.
import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import type { Page } from 'playwright-core';
import { describe } from 'vitest';
import { capturer, demarrer_zarn, expect, GRAND, ouvrir, ouvrir_contexte, TELEPHONE, test, type Serveur } from './harnais';
import { memoire_page } from './memoire';
import { axe, contraste } from './mesures';
import { api, creer_projet, faux_marche, lier_compte_ia } from './projet';

interface Monde {
  fiches: Array<{ id: number; nom: string; genre: string; resume: string; champs: Record<string, string> }>;
  liens: Array<{ de: number; vers: number; nature: string; debut: number | null }>;
  eres: Array<{ nom: string; debut: number; fin: number | null }>;
  evenements: Array<{ annee: number; titre: string; fiche_id: number | null }>;
  monde: Record<string, string>;
  images: Array<{ id: number; origine: string; style: string; parent_id: number | null }>;
  carte: {
    image: number | null;
    style: number | null;
    zones: Array<{ nom: string; points: unknown[] }>;
    chemins: Array<{ points: unknown[] }>;
    reperes: Array<{ nom: string; fiche_id: number | null; symbole: string; x: number; y: number }>;
    notes: unknown[];
    echelle: { distance: number; unite: string } | null;
    propositions: unknown[];
  } & Record<string, unknown>;
}
const lire_monde = (page: Page, s: Serveur, m: string) => api(page, s).get<Monde>(`/mangas/${m}/univers`);

// A picture drawn by the browser itself: sea, land and a river.
async function png(page: Page, largeur = 480, hauteur = 320): Promise<Buffer> {
  const url = await page.evaluate(
    ([l, h]) => {
      const c = document.createElement('canvas');
      c.width = l;
      c.height = h;
      const x = c.getContext('2d')!;
      x.fillStyle = '#6aa0d8';
      x.fillRect(0, 0, l, h);
      x.fillStyle = '#c9b27a';
      x.beginPath();
      x.ellipse(l / 2, h / 2, l / 3, h / 3, 0.3, 0, Math.PI * 2);
      x.fill();
      x.strokeStyle = '#1d3f73';
      x.lineWidth = 4;
      x.beginPath();
      x.moveTo(l / 3, h / 4);
      x.quadraticCurveTo(l / 2, h / 2, (2 * l) / 3, (3 * h) / 4);
      x.stroke();
      return c.toDataURL('image/png');
    },
    [largeur, hauteur],
  );
  return Buffer.from(url.split(',')[1], 'base64');
}

async function importer_par_api(page: Page, s: Serveur, m: string): Promise<number> {
  const r = await page.request.post(`${s.base}/api/mangas/${m}/univers/images?nom=atlas&largeur=480&hauteur=320`, {
    data: await png(page),
    headers: { 'content-type': 'application/octet-stream' },
  });
  expect(r.status()).toBe(200);
  return ((await r.json()) as Monde).carte.image!;
}

describe('lore', () => {
  test('sheets of three kinds with answers and links, the world path and the chronology', async ({ page, zarn }) => {
    const m = await creer_projet(page, zarn, 'Le Sabre de Kiri');
    await ouvrir(page, zarn, `#/m/${m}/univers`);
    await page.getByRole('heading', { name: 'Univers & Lore', level: 1 }).waitFor();
    await page.getByText('Pas encore de fiche. Choisis une sorte au-dessus, ou suis la prochaine étape.').waitFor();
    await page.getByText('Étape 1 sur 12 · Le cœur du monde').waitFor();
    await capturer(page, 'univers', 'accueil-vide');

    const creer = async (sorte: string, nom: string) => {
      await ouvrir(page, zarn, `#/m/${m}/univers`);
      await page.getByRole('combobox', { name: 'Quelle sorte ?' }).selectOption({ label: sorte });
      await page.getByRole('textbox', { name: 'Son nom' }).fill(nom);
      await page.getByRole('button', { name: 'Créer la fiche' }).click();
      await page.getByRole('heading', { name: nom, level: 1 }).waitFor();
    };

    // A region answered one question at a time.
    await creer('Région', 'Kiri');
    await page.getByText('Maintenant, une seule chose').waitFor();
    await page.getByRole('textbox', { name: "En une ou deux phrases, c'est quoi ?" }).fill('Une vallée de forges sous la neige.');
    await page.getByRole('button', { name: 'Garder, et la suite' }).click();
    const relief = page.getByRole('textbox', { name: 'Quel relief : montagnes, plaines, côtes, îles ?' });
    await relief.waitFor();
    await capturer(page, 'univers', 'fiche-question');
    await relief.fill('Des cols étroits');
    await page.getByRole('button', { name: 'Garder, et la suite' }).click();
    await page.getByRole('textbox', { name: 'Quel climat, quelles saisons ?' }).waitFor();

    await creer('Faction', 'Clan du sabre noir');
    await page.getByRole('textbox', { name: "En une ou deux phrases, c'est quoi ?" }).fill('Des forgerons devenus seigneurs.');
    await page.getByRole('button', { name: 'Garder, et la suite' }).click();
    await page.getByRole('textbox', { name: 'Que veut cette faction, au fond ?' }).waitFor();

    // A character, the whole sheet at once, then linked.
    await creer('Personnage du lore', 'Rin');
    await page.getByRole('button', { name: 'Voir toute la fiche' }).click();
    await page.getByRole('textbox', { name: 'Quel rôle joue-t-il dans le monde ?' }).fill('Apprentie forgeronne');
    await page.getByRole('textbox', { name: 'Son secret (pour toi seul)' }).fill('Elle est la fille du chef.');
    await page.getByRole('button', { name: 'Garder', exact: true }).click();
    await page.getByText('Gardé.').waitFor();
    await page.getByText("Cette fiche n'est liée à rien.", { exact: false }).waitFor();
    const liens = page.getByRole('region', { name: 'Ses liens' });
    await liens.getByRole('combobox', { name: 'Quel lien ?' }).selectOption({ label: 'fait partie de' });
    await liens.getByRole('combobox', { name: 'Avec quelle fiche ?' }).selectOption({ label: 'Clan du sabre noir' });
    const envois: string[] = [];
    page.on('request', (q) => q.method() === 'POST' && q.url().endsWith('/univers/liens') && envois.push(q.postData() ?? ''));
    await liens.getByRole('textbox', { name: "Depuis l'an (facultatif)" }).fill('300 ap. J.-C.');
    await liens.getByRole('button', { name: 'Lier' }).click();
    await liens.getByText('Écris une année en chiffres (négative pour « avant »).').waitFor();
    expect(envois).toHaveLength(0);
    await liens.getByRole('textbox', { name: "Depuis l'an (facultatif)" }).fill('-250');
    await liens.getByRole('button', { name: 'Lier' }).click();
    await liens.getByText('Rin fait partie de Clan du sabre noir').waitFor();
    await capturer(page, 'univers', 'fiche-toute');

    let monde = await lire_monde(page, zarn, m);
    expect(monde.fiches.map((f) => [f.genre, f.nom]).sort()).toEqual([
      ['faction', 'Clan du sabre noir'],
      ['personnage', 'Rin'],
      ['region', 'Kiri'],
    ]);
    const kiri = monde.fiches.find((f) => f.nom === 'Kiri')!;
    expect(kiri.resume).toBe('Une vallée de forges sous la neige.');
    expect(kiri.champs.relief).toBe('Des cols étroits');
    expect(monde.liens).toEqual([expect.objectContaining({ nature: 'dans', debut: -250 })]);

    // The overview: the sheets by kind with their gauges.
    await ouvrir(page, zarn, `#/m/${m}/univers`);
    await page.getByRole('heading', { name: 'Région (1)' }).waitFor();
    expect(await page.locator('.uv-fiche').count()).toBe(3);
    await page.getByRole('button', { name: /^Kiri/ }).getByText('Esquisse').waitFor();
    await capturer(page, 'univers', 'accueil');

    // The world path: two answers, then the next step.
    await page.getByRole('button', { name: 'Y aller' }).click();
    await page.getByRole('heading', { name: 'Le cœur du monde', level: 2 }).waitFor();
    await page.getByRole('textbox', { name: "Qu'est-ce qui rend ton monde unique, en une phrase ?" }).fill('Les lames ont une âme.');
    await page.getByRole('textbox', { name: 'Quelle règle de ton monde ne se brise jamais ?' }).fill('Une lame ne tue pas son forgeron.');
    await page.getByRole('button', { name: "Garder, et l'étape suivante" }).click();
    await page.getByRole('heading', { name: 'La terre et le relief', level: 2 }).waitFor();
    await page.getByRole('button', { name: 'Étape 1 : Le cœur du monde, Faite. Bravo !' }).waitFor();
    await capturer(page, 'univers', 'parcours');
    monde = await lire_monde(page, zarn, m);
    expect(monde.monde).toEqual({ 'coeur.1': 'Les lames ont une âme.', 'coeur.2': 'Une lame ne tue pas son forgeron.' });

    // A step called done with one answer; its import waits on the map, the focus on it.
    await page.getByRole('textbox', { name: 'Où sont les grandes montagnes et les mers ?' }).fill('Au nord, la chaîne des Crocs.');
    const fini = page.getByRole('checkbox', { name: "J'ai fini cette étape" });
    await fini.check();
    await page.getByRole('button', { name: 'Étape 2 : La terre et le relief, Faite. Bravo !' }).waitFor();
    await page.getByText('Faite. Bravo !', { exact: true }).waitFor();
    await capturer(page, 'univers', 'parcours-etape-faite');
    monde = await lire_monde(page, zarn, m);
    expect(monde.monde).toMatchObject({ 'terre.2': 'Au nord, la chaîne des Crocs.', 'terre.fini': 'oui' });
    await page.getByRole('button', { name: 'Importer ma carte' }).click();
    await page.getByRole('heading', { name: 'Carte du monde', level: 1 }).waitFor();
    await expect.poll(() => page.evaluate(() => (document.activeElement as HTMLInputElement | null)?.type)).toBe('file');
    await capturer(page, 'univers', 'parcours-importer');
    // Unmarked, the step is only begun again.
    await ouvrir(page, zarn, `#/m/${m}/univers/etape/2`);
    await fini.uncheck();
    await page.getByRole('button', { name: 'Étape 2 : La terre et le relief, Commencée : continue quand tu veux.' }).waitFor();
    expect((await lire_monde(page, zarn, m)).monde['terre.fini']).toBeUndefined();
    // The key places open the map editor with the pin in hand.
    await ouvrir(page, zarn, `#/m/${m}/univers/etape/5`);
    await page.getByRole('button', { name: 'Épingler les lieux sur la carte' }).click();
    await page.getByRole('button', { name: 'Toile vierge' }).click();
    await page.getByRole('toolbar', { name: 'Outils de la carte' }).waitFor();
    expect(await page.getByRole('button', { name: 'Punaise', exact: true }).getAttribute('aria-pressed')).toBe('true');
    await capturer(page, 'univers', 'parcours-punaise');

    // The chronology: an era, a refused year, an event inside the era and one outside.
    await ouvrir(page, zarn, `#/m/${m}/univers/chronologie`);
    await page.getByRole('heading', { name: 'Chronologie du monde', level: 1 }).waitFor();
    const ere = page.getByRole('form', { name: 'Ajouter une ère' });
    await ere.getByRole('textbox', { name: 'Son nom' }).fill("L'âge des lames");
    await ere.getByRole('textbox', { name: 'Elle commence en' }).fill('-500');
    await ere.getByRole('button', { name: 'Ajouter une ère' }).click();
    await page.getByRole('heading', { name: "L'âge des lames -500 – aujourd'hui" }).waitFor();
    const evt = page.getByRole('form', { name: 'Ajouter un événement' });
    await evt.getByRole('textbox', { name: 'En quelle année ?' }).fill('12abc');
    await evt.getByRole('textbox', { name: "Que s'est-il passé ?" }).fill('La chute de Kiri');
    await evt.getByRole('button', { name: 'Ajouter un événement' }).click();
    await evt.getByText('Écris une année en chiffres (négative pour « avant »).').waitFor();
    await evt.getByRole('textbox', { name: 'En quelle année ?' }).fill('-250');
    await evt.getByRole('combobox', { name: "La fiche qu'il touche" }).selectOption({ label: 'Kiri' });
    await evt
      .getByRole('textbox', { name: 'Ce qu\u2019on raconte (la légende)' })
      .or(evt.getByRole('textbox', { name: "Ce qu'on raconte (la légende)" }))
      .fill('Le ciel a brûlé.');
    await evt.getByRole('button', { name: 'Ajouter un événement' }).click();
    await page.getByRole('region', { name: "L'âge des lames" }).getByText('La chute de Kiri').waitFor();
    await evt.getByRole('textbox', { name: 'En quelle année ?' }).fill('-900');
    await evt.getByRole('textbox', { name: "Que s'est-il passé ?" }).fill('La première forge');
    await evt.getByRole('button', { name: 'Ajouter un événement' }).click();
    await page.getByRole('region', { name: 'Hors des ères' }).getByText('La première forge').waitFor();
    await capturer(page, 'univers', 'chronologie');
    monde = await lire_monde(page, zarn, m);
    expect(monde.evenements.map((e) => [e.annee, e.titre, e.fiche_id])).toEqual([
      [-900, 'La première forge', null],
      [-250, 'La chute de Kiri', kiri.id],
    ]);

    // The event outside every era is one of the hints on the overview.
    await ouvrir(page, zarn, `#/m/${m}/univers`);
    await page.getByText('« La première forge » (an -900) tombe hors de toutes les ères.').waitFor();
    await page.getByText(/\d+ points? à vérifier/).waitFor();
    await capturer(page, 'univers', 'alertes');
  });
});

// Points of the map surface as fractions of its box.
async function toucher_carte(page: Page, fx: number, fy: number, options: { double?: boolean } = {}) {
  await page.locator('.uv-toile').scrollIntoViewIfNeeded();
  const b = (await page.locator('.uv-toile').boundingBox())!;
  const x = b.x + b.width * fx;
  const y = b.y + b.height * fy;
  if (options.double) await page.mouse.dblclick(x, y);
  else await page.mouse.click(x, y);
}

const attendre_enregistre = async (page: Page) => {
  await page.getByRole('status').filter({ hasText: 'Enregistré' }).waitFor();
};

describe('lore sheet in two tabs', () => {
  // The older tab's save is refused and said; the sheet read again shows the other tab's summary
  // under the name typed here, which its next save keeps with it.
  test("two tabs on one sheet: the older tab's save keeps what the other saved", async ({ page, zarn }) => {
    const a = api(page, zarn);
    const m = await creer_projet(page, zarn, 'Le Sabre de Kiri');
    const { id } = await a.post<{ id: number }>(`/mangas/${m}/univers/fiches`, { genre: 'lieu', nom: 'Port' });
    const stockee = async () => (await a.get<{ fiches: Array<{ nom: string; resume: string }> }>(`/mangas/${m}/univers`)).fiches[0];
    const onglet_a = page;
    const onglet_b = await page.context().newPage();
    for (const o of [onglet_a, onglet_b]) {
      await ouvrir(o, zarn, `#/m/${m}/univers/${id}`);
      await o.getByRole('heading', { name: 'Port', level: 1 }).waitFor();
      await o.getByRole('button', { name: 'Voir toute la fiche' }).click();
    }
    const resume = (o: Page) => o.getByLabel("En une ou deux phrases, c'est quoi ?");
    await resume(onglet_a).fill('Un port gris sous la brume');
    await onglet_a.getByRole('button', { name: 'Garder', exact: true }).click();
    await expect.poll(stockee).toMatchObject({ nom: 'Port', resume: 'Un port gris sous la brume' });

    await onglet_b.getByLabel('Nom', { exact: true }).fill('Port-Brume');
    await onglet_b.getByRole('button', { name: 'Garder', exact: true }).click();
    await onglet_b.getByText('Ceci a changé dans un autre onglet').waitFor();
    expect(await resume(onglet_b).inputValue()).toBe('Un port gris sous la brume');
    expect(await onglet_b.getByLabel('Nom', { exact: true }).inputValue()).toBe('Port-Brume');
    expect(await stockee()).toMatchObject({ nom: 'Port', resume: 'Un port gris sous la brume' });
    await capturer(onglet_b, 'univers', 'fiche-change-ailleurs');

    await onglet_b.getByRole('button', { name: 'Garder', exact: true }).click();
    await expect.poll(stockee).toMatchObject({ nom: 'Port-Brume', resume: 'Un port gris sous la brume' });
  });
});

describe('world map', () => {
  test('imports a picture, draws a zone, a path and a landmark, pins a character, accepts a proposal and exports', async ({
    page,
    zarn,
  }) => {
    const m = await creer_projet(page, zarn, 'Le Sabre de Kiri');
    const rin = await page.request.post(`${zarn.base}/api/mangas/${m}/univers/fiches`, { data: { genre: 'personnage', nom: 'Rin' } });
    const id_rin = ((await rin.json()) as { id: number }).id;

    await ouvrir(page, zarn, `#/m/${m}/univers/carte`);
    await page.getByText("Ton monde n'a pas encore de carte.", { exact: false }).waitFor();
    await capturer(page, 'univers', 'carte-vide');
    await page.getByLabel('Importer ma carte').setInputFiles({ name: 'atlas.png', mimeType: 'image/png', buffer: await png(page) });
    await page.locator('.uv-toile-image').waitFor();
    let monde = await lire_monde(page, zarn, m);
    expect(monde.carte.image).not.toBeNull();
    expect([monde.carte.largeur, monde.carte.hauteur]).toEqual([480, 320]);
    await capturer(page, 'univers', 'carte-importee');

    await page.getByRole('button', { name: 'Modifier la carte' }).click();
    await page.locator('.uv-toile').focus();
    // A region, point by point, closed on its first point.
    await page.keyboard.press('r');
    expect(await page.getByRole('button', { name: /^Région/ }).getAttribute('aria-pressed')).toBe('true');
    await toucher_carte(page, 0.3, 0.3);
    await toucher_carte(page, 0.5, 0.28);
    await toucher_carte(page, 0.45, 0.5);
    await page.getByText('3 points posés').waitFor();
    await toucher_carte(page, 0.3, 0.3);
    await page.getByRole('complementary', { name: 'Région' }).waitFor();
    await attendre_enregistre(page);
    await capturer(page, 'univers', 'carte-region');

    // A path ended with Enter.
    await page.locator('.uv-toile').focus();
    await page.keyboard.press('c');
    await toucher_carte(page, 0.2, 0.7);
    await toucher_carte(page, 0.4, 0.6);
    await toucher_carte(page, 0.6, 0.72);
    await page.getByText('3 points posés').waitFor();
    await page.keyboard.press('Enter');
    await page.getByRole('complementary', { name: 'Chemin' }).waitFor();
    // A landmark.
    await page.locator('.uv-toile').focus();
    await page.keyboard.press('p');
    await toucher_carte(page, 0.7, 0.4);
    await page.getByRole('complementary', { name: 'Lieu' }).getByRole('textbox', { name: 'Son nom' }).fill('Forge haute');
    await page.getByRole('complementary', { name: 'Lieu' }).getByRole('textbox', { name: 'Son nom' }).press('Tab');
    await attendre_enregistre(page);
    monde = await lire_monde(page, zarn, m);
    expect(monde.carte.zones.map((z) => [z.nom, z.points.length])).toEqual([['Nouvelle région', 3]]);
    expect(monde.carte.chemins.map((c) => c.points.length)).toEqual([3]);
    expect(monde.carte.reperes.map((r) => r.nom)).toEqual(['Forge haute']);
    await capturer(page, 'univers', 'carte-dessin');

    // The eraser, then Ctrl+Z gives the landmark back.
    await page.locator('.uv-toile').focus();
    await page.keyboard.press('e');
    await toucher_carte(page, 0.7, 0.4);
    await attendre_enregistre(page);
    expect((await lire_monde(page, zarn, m)).carte.reperes).toHaveLength(0);
    await page.keyboard.press('Control+z');
    await page
      .getByRole('status')
      .filter({ hasText: 'Enregistrement…' })
      .or(page.getByRole('status').filter({ hasText: 'Enregistré' }))
      .first()
      .waitFor();
    await expect.poll(async () => (await lire_monde(page, zarn, m)).carte.reperes.length).toBe(1);

    // The scale, then a measure with travel times.
    await page.locator('.uv-toile').focus();
    await page.keyboard.press('k');
    await toucher_carte(page, 0.2, 0.9);
    await toucher_carte(page, 0.4, 0.9);
    const echelle = page.getByRole('dialog', { name: 'Échelle' });
    await echelle.getByRole('textbox', { name: 'Distance' }).fill('50');
    await echelle.getByRole('button', { name: "Garder l'échelle" }).click();
    await page.locator('.uv-toile').focus();
    await page.keyboard.press('m');
    await toucher_carte(page, 0.2, 0.85);
    await toucher_carte(page, 0.6, 0.85);
    await page.getByText('100 km').waitFor();
    await page.getByText(/À pied : 3,33 jours/).waitFor();
    await capturer(page, 'univers', 'carte-mesure');
    await page.keyboard.press('Escape');

    // A character placed from its sheet.
    await ouvrir(page, zarn, `#/m/${m}/univers/${id_rin}`);
    await page.getByText('Où est-ce, sur ta carte ?').waitFor();
    await page.getByRole('button', { name: 'Placer sur la carte' }).click();
    await page.getByText('Touche la carte pour placer « Rin ».').waitFor();
    await toucher_carte(page, 0.55, 0.45);
    await attendre_enregistre(page);
    monde = await lire_monde(page, zarn, m);
    expect(monde.carte.reperes.find((r) => r.nom === 'Rin')).toEqual(expect.objectContaining({ fiche_id: id_rin, symbole: 'personnage' }));
    await capturer(page, 'univers', 'carte-personnage');

    // A proposal of the agent and a secret note, as the agent and the author leave them.
    const avec = {
      ...monde.carte,
      notes: [{ texte: 'Le trésor dort sous le pont', x: 100, y: 100 }],
      propositions: [
        { sorte: 'repere', repere: { nom: 'Temple des cendres', x: 240, y: 60, symbole: 'temple' }, pourquoi: 'Le clan prie ses lames.' },
      ],
    };
    const version = (monde.carte as unknown as { version: string }).version;
    expect((await page.request.post(`${zarn.base}/api/mangas/${m}/univers/carte?version=${version}`, { data: avec })).status()).toBe(200);
    await page.reload();
    const propositions = page.getByRole('region', { name: "L'agent propose" });
    await propositions.getByText('Un lieu : « Temple des cendres »').waitFor();
    await capturer(page, 'univers', 'carte-proposition');
    let decision: (() => void) | null = null;
    await page.route('**/carte/propositions/0/oui', async (r) => {
      await new Promise<void>((ok) => (decision = ok));
      await r.continue();
    });
    const oui = propositions.getByRole('button', { name: 'Oui, je garde' });
    await oui.click();
    await expect.poll(() => decision !== null).toBe(true);
    expect(await oui.isDisabled()).toBe(true);
    decision!();
    await propositions.waitFor({ state: 'detached' });
    monde = await lire_monde(page, zarn, m);
    expect(monde.carte.reperes.map((r) => r.nom)).toContain('Temple des cendres');
    expect(monde.carte.propositions).toEqual([]);

    // Export: SVG without then with the secret notes, and PNG.
    const exporter = async (bouton: string, notes: boolean) => {
      await page.getByRole('button', { name: 'Exporter' }).click();
      const d = page.getByRole('dialog', { name: 'Exporter' });
      if (notes) await d.getByRole('checkbox', { name: 'Avec mes notes secrètes' }).check();
      const [telechargement] = await Promise.all([page.waitForEvent('download'), d.getByRole('button', { name: bouton }).click()]);
      return readFileSync((await telechargement.path())!);
    };
    const svg = (await exporter('Fichier SVG', false)).toString('utf8');
    // The file carries the map's picture, read back from the page's own object address.
    expect(svg).toContain('<image href="data:image/png;base64,');
    expect(svg).toContain('Temple des cendres');
    expect(svg).toContain('Nouvelle région');
    expect(svg).not.toContain('Le trésor dort sous le pont');
    expect((await exporter('Fichier SVG', true)).toString('utf8')).toContain('Le trésor dort sous le pont');
    const image = await exporter('Image PNG', false);
    expect(image.subarray(1, 4).toString('latin1')).toBe('PNG');
    await capturer(page, 'univers', 'carte-exportee');
  });

  test('an SVG map takes the size its root tag states, and shows as the server draws it', async ({ page, zarn }) => {
    const m = await creer_projet(page, zarn, 'Le Sabre de Kiri');
    await ouvrir(page, zarn, `#/m/${m}/univers/carte`);
    // Six inches by four, the view box only wider: 576 by 384 pixels.
    const svg =
      '<?xml version="1.0"?><!-- atlas --><svg xmlns="http://www.w3.org/2000/svg" width="6in" height="4in" viewBox="0 0 600 400">' +
      '<rect width="600" height="400" fill="#6aa0d8"/><ellipse cx="300" cy="200" rx="200" ry="120" fill="#c9b27a"/></svg>';
    await page.getByLabel('Importer ma carte').setInputFiles({ name: 'atlas.svg', mimeType: 'image/svg+xml', buffer: Buffer.from(svg) });
    const image = page.locator('.uv-toile-image');
    await expect
      .poll(() => image.evaluate((i: HTMLImageElement) => i.src.startsWith('blob:') && i.complete && i.naturalWidth > 0))
      .toBe(true);
    const monde = await lire_monde(page, zarn, m);
    expect([monde.carte.largeur, monde.carte.hauteur]).toEqual([576, 384]);
    // The drawing of the whole picture, a PNG of the map's overview size (1024 pixels on its long
    // side), never the SVG.
    const dessin = await image.evaluate(async (i: HTMLImageElement) => {
      const b = await (await fetch(i.src)).blob();
      return { genre: b.type, l: i.naturalWidth, h: i.naturalHeight };
    });
    expect(dessin).toEqual({ genre: 'image/png', l: 1024, h: 683 });
    await capturer(page, 'univers', 'carte-svg');
  });

  test('a failed save keeps the map on screen and the next change tries again', async ({ page, zarn }) => {
    const m = await creer_projet(page, zarn, 'Atlas');
    await importer_par_api(page, zarn, m);
    await ouvrir(page, zarn, `#/m/${m}/univers/carte`);
    await page.getByRole('button', { name: 'Modifier la carte' }).click();
    await page.route(/\/univers\/carte(\?|$)/, (r) => r.abort());
    await page.locator('.uv-toile').focus();
    await page.keyboard.press('p');
    await toucher_carte(page, 0.5, 0.5);
    await page.getByRole('alert').waitFor();
    expect(await page.getByRole('complementary', { name: 'Lieu' }).count()).toBe(1);
    await capturer(page, 'univers', 'carte-echec');
    await page.unroute(/\/univers\/carte(\?|$)/);
    await toucher_carte(page, 0.3, 0.5);
    await attendre_enregistre(page);
    expect((await lire_monde(page, zarn, m)).carte.reperes).toHaveLength(2);
    expect(await page.getByRole('alert').count()).toBe(0);
  });
});

describe('map from the keyboard', () => {
  test('places and removes a landmark, zooms and shows the whole map without a pointer', async ({ page, zarn }) => {
    const m = await creer_projet(page, zarn, 'Atlas');
    await importer_par_api(page, zarn, m);
    await ouvrir(page, zarn, `#/m/${m}/univers/carte`);
    const modifier = page.getByRole('button', { name: 'Modifier la carte' });
    await modifier.focus();
    await page.keyboard.press('Enter');
    await page.locator('.uv-toile').focus();
    expect(await page.evaluate(() => document.activeElement?.classList.contains('uv-toile'))).toBe(true);
    await page.keyboard.press('p');
    for (let i = 0; i < 3; i++) await page.keyboard.press('ArrowRight');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Space');
    const lieu = page.getByRole('complementary', { name: 'Lieu' });
    await lieu.waitFor();
    await attendre_enregistre(page);
    const [r] = (await lire_monde(page, zarn, m)).carte.reperes;
    expect(r.nom).toBe('Nouveau lieu');
    expect(r.x).toBeGreaterThan(240);
    expect(r.y).toBeGreaterThan(160);
    await capturer(page, 'univers', 'carte-clavier');
    // + zooms in and 0 shows everything again: the mini-map's frame of the view says how much.
    const part_vue = () => page.locator('.uv-mini-vue').evaluate((e) => parseFloat((e as HTMLElement).style.width));
    await expect.poll(part_vue).toBe(100);
    await page.keyboard.press('+');
    await expect.poll(part_vue).toBeLessThan(90);
    await page.keyboard.press('0');
    await expect.poll(part_vue).toBe(100);
    // Delete removes the selection, Ctrl+Z brings it back.
    await page.keyboard.press('Delete');
    await lieu.waitFor({ state: 'detached' });
    await attendre_enregistre(page);
    await expect.poll(async () => (await lire_monde(page, zarn, m)).carte.reperes.length).toBe(0);
    await page.keyboard.press('Control+z');
    await expect.poll(async () => (await lire_monde(page, zarn, m)).carte.reperes.length).toBe(1);
  });
});

describe('map styles', () => {
  test('computes a style in the page, keeps it and shows it on the map', async ({ page, zarn }) => {
    const m = await creer_projet(page, zarn, 'Atlas');
    await ouvrir(page, zarn, `#/m/${m}/univers/carte/styles`);
    await page.getByText("Importe d'abord ta carte : les styles partent de ton dessin.").waitFor();
    const source = await importer_par_api(page, zarn, m);
    await page.reload();
    await page.getByRole('heading', { name: 'Styles de Zarn (sans IA)' }).waitFor();
    await page.getByRole('button', { name: 'Parchemin' }).click();
    await page.getByRole('button', { name: 'Garder ce style' }).waitFor();
    await page.getByRole('slider', { name: 'Côte à côte' }).waitFor();
    await capturer(page, 'univers', 'styles-parchemin');
    await page.getByRole('button', { name: 'Garder ce style' }).click();
    await page.getByRole('button', { name: 'Montrer sur la carte' }).first().click();
    await page.getByText('La carte montre ce style.').waitFor();
    const monde = await lire_monde(page, zarn, m);
    const copie = monde.images.find((i) => i.parent_id === source);
    expect(copie).toEqual(expect.objectContaining({ origine: 'style', style: 'parchemin' }));
    expect(monde.carte.style).toBe(copie!.id);
    const dessinees = page.getByRole('region', { name: 'Cartes dessinées' });
    expect(await dessinees.locator('li').count()).toBe(2);
    await capturer(page, 'univers', 'styles-garde');
    await ouvrir(page, zarn, `#/m/${m}/univers/carte`);
    // The map shows the kept copy, fetched with the session and shown from an object URL.
    const attendu = createHash('sha256')
      .update(await (await page.request.get(`${zarn.base}/api/mangas/${m}/univers/images/${copie!.id}`)).body())
      .digest('hex');
    await expect
      .poll(() =>
        page.locator('.uv-toile-image').evaluate(async (img: HTMLImageElement) => {
          if (!img.src.startsWith('blob:')) return img.src;
          const octets = await (await fetch(img.src)).arrayBuffer();
          return [...new Uint8Array(await crypto.subtle.digest('SHA-256', octets))].map((o) => o.toString(16).padStart(2, '0')).join('');
        }),
      )
      .toBe(attendu);
  });
});

// The marketplace's one free image model; a chat with "modalities" is a redraw and gets the
// picture, any other chat asks for style ideas.
const MODELE_IMAGE = {
  id: 'atelier/pinceau:free',
  name: 'Pinceau',
  created: 10,
  pricing: { prompt: '0', completion: '0' },
  architecture: { output_modalities: ['image', 'text'] },
};
const IDEES = { directions: [{ titre: 'Encre <b>et</b> or', consigne: 'Traits à l’encre noire, rehauts dorés.' }] };

describe('AI styles', () => {
  test('lists the image models, asks for ideas and redraws the map', async ({ navigateur }) => {
    let image: Buffer = Buffer.alloc(0);
    const marche = await faux_marche(
      (corps) =>
        corps.includes('"modalities"')
          ? { choices: [{ message: { images: [{ image_url: { url: 'data:image/png;base64,' + image.toString('base64') } }] } }] }
          : { choices: [{ message: { content: JSON.stringify(IDEES) } }] },
      [MODELE_IMAGE],
    );
    const dessins = () => marche.demandes.filter((d) => d.includes('"modalities"'));
    const zarn = await demarrer_zarn({ ZARN_OPENROUTER_ADRESSE: marche.adresse });
    const { contexte, page } = await ouvrir_contexte(navigateur, zarn);
    try {
      image = await png(page, 64, 48);
      const m = await creer_projet(page, zarn, 'Atlas');
      const source = await importer_par_api(page, zarn, m);
      await ouvrir(page, zarn, `#/m/${m}/univers/carte/styles`);
      const ia = page.getByRole('region', { name: 'Styles par ton IA' });
      await ia.getByText('Branche ton IA dans les réglages', { exact: false }).waitFor();

      await lier_compte_ia(page, zarn);
      await page.reload();
      await ia.getByText('Choisis un modèle gratuit qui dessine', { exact: false }).waitFor();
      await capturer(page, 'univers', 'styles-ia-modeles');
      await ia.getByRole('button', { name: 'Pinceau' }).click();
      await ia.getByText('Modèle qui dessine : atelier/pinceau:free').waitFor();

      await ia.getByRole('button', { name: 'Des idées de style ?' }).click();
      await ia.getByText('Encre <b>et</b> or').waitFor();
      expect(await ia.locator('b').count()).toBe(0);
      await capturer(page, 'univers', 'styles-ia-idees');
      await ia.getByRole('button', { name: 'Dessiner ce style' }).click();
      await ia.getByRole('button', { name: 'Montrer sur la carte' }).waitFor();
      expect(dessins()).toHaveLength(1);
      expect(dessins()[0]).toContain('Traits à l’encre noire, rehauts dorés.');
      await capturer(page, 'univers', 'styles-ia-dessin');
      await ia.getByRole('button', { name: 'Montrer sur la carte' }).click();
      await page.getByText('La carte montre ce style.').waitFor();
      const monde = await lire_monde(page, zarn, m);
      const copie = monde.images.find((i) => i.origine === 'ia');
      expect(copie).toEqual(expect.objectContaining({ parent_id: source, style: 'Traits à l’encre noire, rehauts dorés.' }));
      expect(monde.carte.style).toBe(copie!.id);
    } finally {
      await contexte.close();
      await zarn.arreter();
      await marche.fermer();
    }
  });
});

describe('map editor layout', () => {
  test('the map starts in the first view, its tools read in both themes, and their letters work from anywhere on the screen', async ({
    page,
    zarn,
  }) => {
    const m = await creer_projet(page, zarn, 'Le Sabre de Kiri');
    await ouvrir(page, zarn, `#/m/${m}/univers/carte`);
    await page.getByRole('button', { name: 'Toile vierge' }).click();
    const outil = (nom: string) => page.locator('.uv-outils-liste').getByRole('button', { name: new RegExp(`^${nom}`) });
    await outil('Choisir').waitFor();

    for (const taille of [GRAND, TELEPHONE]) {
      await page.setViewportSize(taille);
      await page.evaluate(() => window.scrollTo(0, 0));
      const haut = (await page.locator('.uv-toile').boundingBox())!.y;
      expect(haut, `haut de la carte à ${taille.width} px`).toBeGreaterThanOrEqual(0);
      expect(haut, `haut de la carte à ${taille.width} px`).toBeLessThan(taille.height - 100);
    }
    await page.setViewportSize(GRAND);
    // The mini-view stays clear of the corner buttons.
    const mini = (await page.locator('.uv-mini').boundingBox())!;
    for (const b of await page.locator('.coin-bouton').all()) {
      const k = (await b.boundingBox())!;
      const croise = mini.x < k.x + k.width && mini.x + mini.width > k.x && mini.y < k.y + k.height && mini.y + mini.height > k.y;
      expect(croise, 'la mini-vue sous un bouton du coin').toBe(false);
    }
    await capturer(page, 'univers', 'editeur-premiere-vue');

    // A letter chooses its tool from the page itself and from a tool's button, never in a field.
    await page.locator('main#ecran').focus();
    await page.keyboard.press('r');
    await expect.poll(() => outil('Région').getAttribute('aria-pressed')).toBe('true');
    await outil('Main').focus();
    await page.keyboard.press('c');
    await expect.poll(() => outil('Chemin').getAttribute('aria-pressed')).toBe('true');
    await page.getByLabel('Sorte de chemin').focus();
    await page.keyboard.press('r');
    expect(await outil('Chemin').getAttribute('aria-pressed')).toBe('true');

    // The letters read at 4.5:1 on the chosen tool and on the others, in both themes.
    for (const theme of ['sombre', 'clair']) {
      await page.evaluate((t) => document.documentElement.setAttribute('data-theme', t), theme);
      for (const [nom, etat] of [
        ['Chemin', 'choisi'],
        ['Gomme', 'libre'],
      ]) {
        const kbd = outil(nom).locator('kbd');
        const couleur = await kbd.evaluate((e) => getComputedStyle(e).color);
        const fond = await kbd.evaluate((e) => {
          for (let x: Element | null = e; x; x = x.parentElement) {
            const c = getComputedStyle(x).backgroundColor;
            if (c !== 'rgba(0, 0, 0, 0)' && c !== 'transparent') return c;
          }
          return getComputedStyle(document.documentElement).backgroundColor;
        });
        expect(await contraste(page, couleur, fond), `lettre de ${nom} (${etat}), thème ${theme}`).toBeGreaterThanOrEqual(4.5);
      }
      for (const v of await axe(page)) expect.fail(`${theme} ${v.regle} : ${v.noeuds.join(' | ')}`);
    }
  });
});

// Thirty nested groups, each drawing the previous one twice: 2^30 copies for the browser to build,
// in under two kilobytes.
function eventail(): string {
  let svg = '<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 400 300"><defs><rect id="n0" width="1" height="1"/>';
  for (let i = 1; i <= 30; i++) svg += `<g id="n${i}"><use href="#n${i - 1}"/><use href="#n${i - 1}"/></g>`;
  return svg + '</defs><use href="#n30"/></svg>';
}

describe('pictures an older version stored', () => {
  test('a picture the renderer cannot draw is named on each screen, never given to the page', async ({ navigateur }) => {
    // A data folder that outlives one start: made by the first, then, zarn stopped, given what an
    // older version stored (its cleaning done, of an older kind): the picture as the map's own.
    const donnees = mkdtempSync(join(tmpdir(), 'zarn-e2e-eventail-'));
    const premier = await demarrer_zarn({ ZARN_DONNEES: donnees });
    await premier.arreter();
    const svg = Buffer.from(eventail()).toString('hex');
    execFileSync('sqlite3', [
      join(donnees, 'zarn.sqlite'),
      "INSERT INTO manga (titre) VALUES ('Atlas');" +
        'INSERT INTO lore_image (manga_id, nom, genre_image, largeur, hauteur, origine, image) ' +
        `VALUES ((SELECT max(id) FROM manga), 'Éventail', 'image/svg+xml', 400, 300, 'import', X'${svg}');` +
        'INSERT INTO lore_carte (manga_id, donnees) VALUES ((SELECT max(id) FROM manga), ' +
        `'{"largeur":400,"hauteur":300,"image":' || (SELECT max(id) FROM lore_image) || '}');` +
        "INSERT OR REPLACE INTO synchro_etat (cle, valeur) VALUES ('nettoyage_svg', '1');",
    ]);
    const zarn = await demarrer_zarn({ ZARN_DONNEES: donnees });
    const { contexte, page } = await ouvrir_contexte(navigateur, zarn);
    try {
      const m = String((await api(page, zarn).get<Array<{ id: number }>>('/mangas'))[0].id);
      // The renderer cannot draw it (billions of elements once its uses are followed): named in
      // its place, on the drawn maps and on the map that rests on it.
      await ouvrir(page, zarn, `#/m/${m}/univers/carte/styles`);
      const dessinees = page.getByRole('region', { name: 'Cartes dessinées' });
      await dessinees.getByText('Éventail').waitFor();
      await dessinees.locator('.uv-vignette-non-dessinee').waitFor();
      const apres_vignette = await memoire_page(navigateur, page);
      await capturer(page, 'univers', 'dessinees-image-ancienne');
      await ouvrir(page, zarn, `#/m/${m}/univers/carte`);
      await page.locator('.uv-non-dessinee').waitFor();
      const apres_carte = await memoire_page(navigateur, page);
      console.log(`mémoire de la page : vignette ${JSON.stringify(apres_vignette)}, carte ${JSON.stringify(apres_carte)}`);
      for (const mesure of [apres_vignette, apres_carte]) {
        expect(mesure.noeuds).toBeLessThan(20_000);
        expect(mesure.rendu_max).toBeLessThan(400 * 1024 * 1024);
      }
      // The read route serves the picture as the cleaner leaves it; the stored bytes stay the author's.
      const image = (await api(page, zarn).get<Monde>(`/mangas/${m}/univers`)).images[0].id;
      const servie = await page.request.get(`${zarn.base}/api/mangas/${m}/univers/images/${image}`);
      expect((await servie.body()).toString()).toBe(eventail());
      const gardee = execFileSync('sqlite3', [join(donnees, 'zarn.sqlite'), `SELECT hex(image) FROM lore_image WHERE id = ${image}`], {
        encoding: 'utf8',
      });
      expect(gardee.trim()).toBe(svg.toUpperCase());
    } finally {
      await contexte.close();
      await zarn.arreter();
      rmSync(donnees, { recursive: true, force: true });
    }
  });
});
