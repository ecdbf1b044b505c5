// Every screen of a project built through the API, in one browser: axe-core (WCAG 2.1 A and AA)
// finds nothing in either theme, and on a phone a Tab walk over every screen leaves each control,
// where the focus leaves it, clear of what floats at the bottom of the view.
import type { Browser, Page } from 'playwright-core';
import { describe } from 'vitest';
import { ETROIT, expect, GRAND, ouvrir, ouvrir_contexte, TELEPHONE, test, type Serveur } from './harnais';
import { axe, installer_releve, marques_en_double, mots_casses, tabuler } from './mesures';
import { api, creer_projet } from './projet';

// A project with one of everything a screen shows, and the addresses of every screen.
async function preparer(page: Page, s: Serveur): Promise<Array<[string, string]>> {
  const a = api(page, s);
  const m = await creer_projet(page, s, 'Le Sabre de Kiri');
  const rin = (await a.post<{ id: number }>(`/mangas/${m}/fiches`, { genre: 'personnage', nom: 'Rin' })).id;
  const kaito = (await a.post<{ id: number }>(`/mangas/${m}/fiches`, { genre: 'personnage', nom: 'Kaito' })).id;
  await a.post(`/mangas/${m}/relations`, { de: rin, vers: kaito, nature: 'rivaux', detail: '', ton: 'rival', debut: null });
  const carte = await a.post<{ chronologie: Array<{ id: number }> }>(`/mangas/${m}/arcs`, { titre: 'Arc du port' });
  await a.post(`/mangas/${m}/chapitres`, { arc_id: carte.chronologie[0].id, titre: 'Le départ' });
  const monde = await a.get<{ chapitres: Array<{ chapitre_id: number }> }>(`/mangas/${m}/monde`);
  const chapitre = monde.chapitres[0].chapitre_id;
  const scene = (await a.post<{ id: number }>(`/mangas/${m}/scenes`, { titre: 'Le dojo interdit' })).id;
  // An idea in the reserve and one waiting in the box, each card with its place in the story.
  const seance = (await a.post<{ seance: { id: number } }>(`/mangas/${m}/seance`, {})).seance.id;
  const idee = (await a.post<{ id: number }>(`/mangas/${m}/seance/${seance}/idees`, { texte: 'Un corbeau suit Rin.' })).id;
  await a.post(`/mangas/${m}/seance/${seance}/rangement`, [{ idee_id: idee, rangement: { vers: 'reserve' } }]);
  await a.post(`/mangas/${m}/atelier/boite`, { texte: 'Une lanterne sous la pluie.' });
  // Three neutral scenes in a row: the rhythm's warning shows, in its colour.
  for (const titre of ['La veille', 'Le matin']) await a.post(`/mangas/${m}/scenes`, { titre });
  const lore = (await a.post<{ id: number }>(`/mangas/${m}/univers/fiches`, { genre: 'lieu', nom: 'Le port' })).id;
  const systeme = (await a.post<{ id: number }>(`/mangas/${m}/pouvoir/systemes`, { nom: 'Souffle', nature: 'magie' })).id;
  const outils = ['premisse', 'etapes', 'reseau', 'moral', 'monde', 'symboles', 'intrigue', 'scenes', 'dialogue'];
  const sections = ['compte', 'apparence', 'langue', 'sons', 'dictee', 'ia', 'clavier', 'maj', 'confidentialite', 'apropos'];
  return [
    ['Accueil', '#/'],
    ['Nouvelle', '#/nouvelle'],
    ['Importer', '#/importer'],
    ['Reglages', '#/reglages'],
    ...sections.map((x): [string, string] => [`Reglages ${x}`, `#/reglages/${x}`]),
    ['SavoirFaire', '#/reglages/agent'],
    ['Manga', `#/m/${m}`],
    ['Profil', `#/m/${m}/profil`],
    ['Importer projet', `#/m/${m}/importer`],
    ['Idees', `#/m/${m}/idees`],
    ['IdeesRangees', `#/m/${m}/idees/rangees`],
    ['Seance', `#/m/${m}/idees/rafale`],
    ['Recap', `#/m/${m}/idees/recap`],
    ['Reserve', `#/m/${m}/idees/reserve`],
    ['Fiche', `#/m/${m}/fiche/${rin}`],
    ['Personnages', `#/m/${m}/personnages`],
    ['Portrait', `#/m/${m}/personnages/${rin}`],
    ['Bible', `#/m/${m}/bible`],
    ['Discussions', `#/m/${m}/discussions`],
    ['Histoire', `#/m/${m}/histoire`],
    ['HistoireFocus', `#/m/${m}/histoire/chapitre/${chapitre}`],
    ['HistoireFocus arc', `#/m/${m}/histoire/arc/${carte.chronologie[0].id}`],
    ['Etoiles', `#/m/${m}/histoire/etoiles`],
    ['Plan', `#/m/${m}/histoire/plan`],
    ['Niveau', `#/m/${m}/histoire/${chapitre}`],
    ['Parcours', `#/m/${m}/histoire/parcours`],
    ['Parcours fermé', `#/m/${m}/histoire/parcours/3`],
    ['MondeCampagne', `#/m/${m}/histoire/monde/1`],
    ['Mission', `#/m/${m}/histoire/mission/14`],
    ['Scenes', `#/m/${m}/histoire/scenes`],
    ['Scene', `#/m/${m}/histoire/scene/${scene}`],
    ['Atelier', `#/m/${m}/atelier`],
    ...outils.map((x): [string, string] => [`AtelierOutil ${x}`, `#/m/${m}/atelier/${x}`]),
    ['Univers', `#/m/${m}/univers`],
    ['FicheLore', `#/m/${m}/univers/${lore}`],
    ['Carte', `#/m/${m}/univers/carte`],
    ['StylesCarte', `#/m/${m}/univers/carte/styles`],
    ['EtapeMonde', `#/m/${m}/univers/etape/1`],
    ['Chronologie', `#/m/${m}/univers/chronologie`],
    ['Pouvoir', `#/m/${m}/pouvoir`],
    ['Vision', `#/m/${m}/pouvoir/vision`],
    ['Systeme', `#/m/${m}/pouvoir/${systeme}`],
    ['SystemeGuide', `#/m/${m}/pouvoir/${systeme}/guide`],
  ];
}

// Goes to a screen without reloading the page and waits until its first read has answered.
async function aller(page: Page, fragment: string): Promise<void> {
  await page.evaluate((f) => {
    location.hash = f;
  }, fragment);
  await page.locator('main#ecran h1').first().waitFor();
  await expect.poll(() => page.locator('main#ecran .ecran-attente').count()).toBe(0);
}

describe('every screen', () => {
  test('has no axe violation in either theme', async ({ page, zarn }) => {
    const ecrans = await preparer(page, zarn);
    const fautes: string[] = [];
    for (const theme of ['sombre', 'clair']) {
      await ouvrir(page, zarn, '#/', { 'zarn-theme': theme, 'zarn-calme': 'oui' });
      for (const [nom, fragment] of ecrans) {
        await aller(page, fragment);
        for (const v of await axe(page)) fautes.push(`${nom} (${theme}) ${v.regle} : ${v.noeuds.join(' | ')}`);
      }
    }
    expect(fautes, fautes.join('\n')).toEqual([]);
  }, 600_000);

  // One page per phone size, the two side by side; each walks every screen with the agent's panel
  // closed, then open, then with the embedded player, then with the largest text, then with the
  // player and the browser's own text at 200 %.
  test('leaves no control under what floats where a Tab walk leaves the focus, at both phone sizes', async ({ navigateur, page, zarn }) => {
    const ecrans = await preparer(page, zarn);
    const par_taille = await Promise.all([TELEPHONE, ETROIT].map((taille) => parcourir(navigateur, zarn, taille, ecrans)));
    const fautes = par_taille.flatMap((r) => r.fautes);
    expect(fautes, fautes.join('\n')).toEqual([]);
    // Every screen's controls were walked through, not a few of them.
    for (const r of par_taille) expect(r.mesures).toBeGreaterThan(ecrans.length * CAS.length * 10);
  }, 1_200_000);
});

const CAS = ['panneau fermé', 'panneau ouvert', 'lecteur intégré', 'plus grand texte', 'lecteur intégré, texte à 200 %'] as const;
type Cas = (typeof CAS)[number];

// A link's player at the bottom of every screen; nothing leaves for its host (see `parcourir`).
const LECTEUR = { 'zarn-musique-source': 'lien', 'zarn-musique-lien': 'https://open.spotify.com/playlist/37i9dQZF1DXcBWIGoYBM5M' };

const REGLAGES: Record<Cas, Record<string, string>> = {
  'panneau fermé': {},
  'panneau ouvert': {},
  'lecteur intégré': LECTEUR,
  'plus grand texte': { 'zarn-taille': 'tres-grande' },
  // The browser's own text size doubled, as an author sets it (see `parcourir`).
  'lecteur intégré, texte à 200 %': LECTEUR,
};

// The player's top, and the view's height: what floats keeps at least half of the view.
const haut_du_lecteur = (page: Page) =>
  page.evaluate(() => ({ haut: document.querySelector('.musique-integre')!.getBoundingClientRect().top, vue: innerHeight }));

async function parcourir(
  navigateur: Browser,
  zarn: Serveur,
  taille: { width: number; height: number },
  ecrans: Array<[string, string]>,
): Promise<{ fautes: string[]; mesures: number }> {
  const { contexte, page } = await ouvrir_contexte(navigateur, zarn);
  try {
    await contexte.route(
      (u) => u.origin !== zarn.base,
      (r) => r.abort(),
    );
    await page.setViewportSize(taille);
    const fautes: string[] = [];
    let mesures = 0;
    for (const cas of CAS) {
      // The browser's text size holds while its session does: to the end of the walks.
      if (cas === 'lecteur intégré, texte à 200 %')
        await (await page.context().newCDPSession(page)).send('Page.setFontSizes', { fontSizes: { standard: 32, fixed: 26 } });
      await ouvrir(page, zarn, '#/', { 'zarn-calme': 'oui', 'zarn-taille': null, 'zarn-musique-source': null, ...REGLAGES[cas] });
      await page.locator('.coin-bouton').first().waitFor();
      if (cas === 'lecteur intégré, texte à 200 %')
        expect(await page.evaluate(() => getComputedStyle(document.documentElement).fontSize)).toBe('32px');
      if (REGLAGES[cas] === LECTEUR) {
        await page.locator('.musique-integre').waitFor();
        // The player, however large the text, ends its band at the middle of the view at most.
        await expect
          .poll(
            async () => {
              const l = await haut_du_lecteur(page);
              return l.haut >= l.vue / 2 - 1;
            },
            { message: `${taille.width}x${taille.height}, ${cas} : le lecteur dépasse le milieu de la vue` },
          )
          .toBe(true);
      }
      await installer_releve(page);
      for (const [nom, fragment] of ecrans) {
        await aller(page, fragment);
        if (cas === 'panneau ouvert' && (await page.locator('#coin-panneau').count()) === 0) {
          // The agent's panel inside a project, the help's elsewhere: the same sheet.
          const agent = page.locator('.coin-bouton.coin-agent');
          await ((await agent.count()) > 0 ? agent : page.getByRole('button', { name: 'Aide', exact: true })).click();
          await page.locator('#coin-panneau .panneau').waitFor();
        }
        const r = await tabuler(page);
        mesures += r.mesures;
        for (const c of r.couverts) fautes.push(`${nom} (${taille.width}x${taille.height}, ${cas}) : ${c}`);
      }
    }
    return { fautes, mesures };
  } finally {
    await contexte.close();
  }
}

// The screens whose short words of the interface (the sounds' choices, key names, the dashboard's
// figures, the power tree's buttons beside a sheet's name) once broke inside a word on a phone:
// none does, in any language or phone width, and the project bar gives each section its own mark.
describe('interface words', () => {
  test('stay whole on a phone, in six languages', async ({ page, zarn }) => {
    const a = api(page, zarn);
    const m = await creer_projet(page, zarn, 'Le Sabre de Kiri');
    const s = (await a.post<{ id: number }>(`/mangas/${m}/pouvoir/systemes`, { nom: 'Souffle', nature: 'magie' })).id;
    const libre = (op: Record<string, unknown>) => a.post<{ rubriques: Array<{ id: number }> }>(`/mangas/${m}/pouvoir/libre`, op);
    const rubrique = (await libre({ op: 'creer_rubrique', systeme_id: s, parent_id: null, nom: 'Écoles du souffle' })).rubriques[0].id;
    for (const [nom, dans] of [
      ['Souffle du dragon rouge', rubrique],
      ['Brume', null],
    ] as const)
      await libre({ op: 'creer_fiche', systeme_id: s, rubrique_id: dans, nom });
    const ecrans = ['#/reglages/sons', '#/reglages/clavier', `#/m/${m}`, `#/m/${m}/pouvoir/${s}`];
    const fautes: string[] = [];
    for (const langue of ['fr', 'en', 'es', 'pt', 'de', 'it']) {
      await ouvrir(page, zarn, '#/', { 'zarn-langue': langue, 'zarn-calme': 'oui' });
      for (const fragment of ecrans) {
        await aller(page, fragment);
        for (const d of await marques_en_double(page)) fautes.push(`${langue} ${fragment} : marque « ${d} » en double dans la barre`);
        for (const largeur of [360, 390, 430]) {
          await page.setViewportSize({ width: largeur, height: 844 });
          for (const f of await mots_casses(page, 'main#ecran')) fautes.push(`${langue} ${fragment} ${largeur} px : ${f}`);
        }
        await page.setViewportSize(GRAND);
      }
    }
    expect(fautes, fautes.join('\n')).toEqual([]);
  });
});
