import { afterEach, describe, expect, it, vi } from 'vitest';
import type { Analyse, Sorte } from '../api/import';
import { poser_fabrique_xhr } from '../api/envoi';
import { attendre, bouton, monter } from '../api/faux_serveur';
import { oublier_langue } from '../langue';

const passage = { fichier: 'a.txt', chapitre: 0, texte: 'Aiko marchait.' };
const entite = (id: number, nom: string, sorte: Sorte = 'personnage') => ({
  id,
  garder: true,
  sorte,
  nom,
  alias: [],
  description: '',
  occurrences: 3,
  repliques: 0,
  premiere: 0,
  source: passage,
  doute: null,
  confiance: 80,
  par_ia: false,
});
const ANALYSE = {
  titre: 'Le phare',
  fichiers: [
    { nom: 'a.txt', genre: 'recit', mots: 40, probleme: null },
    { nom: 'b.pdf', genre: 'recit', mots: 0, probleme: 'import.probleme.pdf_image' },
  ],
  chapitres: [
    {
      garder: true,
      arc: null,
      titre: 'Le phare',
      resume: '',
      scenes: [
        { titre: 'Le départ', extrait: 'Aiko marchait.', mots: 20 },
        { titre: 'La nuit', extrait: 'Ren suivait.', mots: 20 },
      ],
      fichier: 'a.txt',
      mots: 40,
      dialogues: 0,
    },
  ],
  entites: [entite(1, '<b>Aiko</b>'), entite(2, 'Aiko la brave'), entite(3, 'Kosa', 'lieu')],
  relations: [
    { garder: true, de: 1, vers: 3, ton: 'neutre', nature: 'lié à', fois: 2, debut: null, source: passage },
    { garder: true, de: 2, vers: 3, ton: 'neutre', nature: 'lié à', fois: 1, debut: null, source: passage },
  ],
  faits: [],
  evenements: [],
  images: [],
} satisfies Analyse;

// The server's import routes from memory; uploads go through a stand-in request object.
function serveur(valider: Array<{ statut: number; corps: unknown }>) {
  const appels: Array<{ methode: string; adresse: string; corps: unknown; entetes?: Record<string, string> }> = [];
  const json = (statut: number, v: unknown) => new Response(JSON.stringify(v), { status: statut });
  vi.stubGlobal('fetch', async (adresse: string, init: RequestInit) => {
    const corps = typeof init.body === 'string' ? JSON.parse(init.body) : null;
    appels.push({ methode: init.method ?? 'GET', adresse, corps });
    if (adresse === '/api/mangas') return json(200, []);
    if (adresse === '/api/import') return json(200, { id: 4 });
    if (adresse === '/api/import/4/analyser') return json(200, null);
    if (adresse === '/api/import/4')
      return json(200, { etat: 'fini', pourcent: 100, etape: 'import.etape.fini', detail: '', analyse: ANALYSE, erreur: null });
    if (adresse === '/api/import/4/valider') {
      const r = valider.shift()!;
      return json(r.statut, r.corps);
    }
    return json(404, { code: 'introuvable', message: 'introuvable' });
  });
  poser_fabrique_xhr(() => {
    const x = {
      upload: { onprogress: null as null | ((e: { loaded: number; total: number; lengthComputable: boolean }) => void) },
      status: 0,
      responseText: '',
      responseType: '',
      onload: null as null | (() => void),
      onerror: null,
      ontimeout: null,
      onabort: null,
      adresse: '',
      entetes: {} as Record<string, string>,
      open: (_m: string, a: string) => (x.adresse = a),
      setRequestHeader: (nom: string, valeur: string) => (x.entetes[nom] = valeur),
      abort: () => {},
      send: (f: Blob) => {
        appels.push({ methode: 'POST', adresse: x.adresse, corps: f, entetes: x.entetes });
        x.upload.onprogress?.({ loaded: f.size, total: f.size, lengthComputable: true });
        x.status = 200;
        x.responseText = '1';
        queueMicrotask(() => x.onload?.());
      },
    };
    return x as unknown as XMLHttpRequest;
  });
  return appels;
}

async function jusqua_revue(hote: HTMLElement) {
  const choix = hote.querySelector<HTMLInputElement>('input[type="file"]')!;
  Object.defineProperty(choix, 'files', {
    value: [new File(['Aiko marchait.'], 'a.txt'), new File(['%PDF'], 'b.pdf')],
    configurable: true,
  });
  choix.dispatchEvent(new Event('change'));
  await attendre(() => hote.querySelectorAll('.im-fichier').length === 2);
  bouton(hote, 'Analyser').click();
  await attendre(() => hote.querySelector('.im-revue') !== null);
}

describe('import screen', () => {
  let fin = () => {};
  afterEach(() => {
    fin();
    poser_fabrique_xhr(null);
    vi.unstubAllGlobals();
    localStorage.clear();
    oublier_langue();
  });

  it('sends every file with its name and the session headers, shows the findings as text and the unread file in words', async () => {
    localStorage.setItem('zarn-langue', 'fr');
    localStorage.setItem('zarn-jeton', 'jeton-essai');
    const appels = serveur([]);
    const page = await monter('#/importer');
    fin = page.fin;
    await attendre(() => page.hote.querySelector('.im-choisir') !== null);
    await jusqua_revue(page.hote);
    expect(appels.filter((a) => a.adresse.startsWith('/api/import/4/fichier')).map((a) => a.adresse)).toEqual([
      '/api/import/4/fichier?nom=a.txt',
      '/api/import/4/fichier?nom=b.pdf',
    ]);
    for (const a of appels.filter((x) => x.entetes))
      expect(a.entetes).toEqual({ 'x-zarn-langue': 'fr', 'x-zarn-jeton': 'jeton-essai', 'Content-Type': 'application/octet-stream' });
    expect(page.hote.querySelector('.im-problemes li')?.textContent).toBe("b.pdf — PDF fait d'images (scan) : il n'a pas de texte à lire.");
    bouton(page.hote, 'Personnages 2').click();
    await attendre(() => page.hote.querySelectorAll('.im-nom-champ input').length === 2);
    expect([...page.hote.querySelectorAll<HTMLInputElement>('.im-nom-champ input')].map((c) => c.value)).toEqual([
      '<b>Aiko</b>',
      'Aiko la brave',
    ]);
    expect(page.hote.querySelector('.im-revue b')).toBeNull();
    expect(page.hote.querySelector('.sr-only')?.textContent).toBe(' <b>Aiko</b>');
  });

  it('merges two findings, counts the ticks, keeps the review when the creation is refused, sends nothing kept', async () => {
    localStorage.setItem('zarn-langue', 'fr');
    const appels = serveur([
      { statut: 422, corps: { code: 'refuse', message: 'Ce titre est vide.' } },
      {
        statut: 200,
        corps: {
          manga_id: 9,
          chapitres: 0,
          scenes: 0,
          personnages: 0,
          fiches_monde: 0,
          pouvoirs: 0,
          relations: 0,
          faits: 0,
          evenements: 0,
          images: 0,
        },
      },
    ]);
    const page = await monter('#/importer');
    fin = page.fin;
    await attendre(() => page.hote.querySelector('.im-choisir') !== null);
    await jusqua_revue(page.hote);
    expect(page.hote.querySelector('.im-creer')?.textContent).toBe('Créer (6 éléments cochés)');

    // "Aiko la brave" goes into "<b>Aiko</b>": one finding, one relation left with both counts.
    bouton(page.hote, 'Personnages 2').click();
    await attendre(() => page.hote.querySelectorAll('.im-fusion').length === 2);
    page.hote.querySelector<HTMLButtonElement>('.im-fusion')!.click();
    const choix = page.hote.querySelector<HTMLSelectElement>('.im-fusion-choix select')!;
    choix.value = '2';
    bouton(page.hote, 'Fusionner').click();
    await attendre(() => page.hote.querySelectorAll('.im-nom-champ input').length === 1);
    expect(page.hote.textContent).toContain('Aussi appelé : Aiko la brave');
    expect(page.hote.querySelector('.im-creer')?.textContent).toBe('Créer (4 éléments cochés)');

    // Every tick taken off, tab by tab.
    for (const onglet of ['Chapitres 1', 'Personnages 1', 'Lieux 1', 'Relations 1']) {
      bouton(page.hote, onglet).click();
      for (const c of page.hote.querySelectorAll<HTMLInputElement>('.im-garder input')) if (c.checked) c.click();
    }
    expect(page.hote.querySelector('.im-creer')?.textContent).toBe('Créer (0 élément coché)');

    page.hote.querySelector<HTMLButtonElement>('.im-creer')!.click();
    await attendre(() => page.hote.querySelector('[role="alert"]')?.textContent === 'Ce titre est vide.');
    expect(page.hote.querySelector('.im-revue')).not.toBeNull();
    expect(page.hote.querySelector('.im-creer')?.textContent).toBe('Créer (0 élément coché)');

    page.hote.querySelector<HTMLButtonElement>('.im-creer')!.click();
    await attendre(() => page.hote.querySelector('.im-bilan') !== null);
    const envois = appels.filter((a) => a.adresse === '/api/import/4/valider').map((a) => a.corps as { titre: string; analyse: Analyse });
    expect(envois).toHaveLength(2);
    const a = envois[1].analyse;
    expect(envois[1].titre).toBe('Le phare');
    expect(a.entites.map((e) => [e.id, e.nom, e.alias, e.occurrences])).toEqual([
      [1, '<b>Aiko</b>', ['Aiko la brave'], 6],
      [3, 'Kosa', [], 3],
    ]);
    expect(a.relations.map((r) => [r.de, r.vers, r.fois])).toEqual([[1, 3, 3]]);
    for (const l of [a.chapitres, a.entites, a.relations]) expect(l.filter((x) => x.garder)).toEqual([]);
    expect(page.hote.textContent).toContain("Rien n'était coché : aucun élément n'a été ajouté.");
  });

  it("writes into the address's project, with no title to ask", async () => {
    localStorage.setItem('zarn-langue', 'fr');
    const appels = serveur([
      {
        statut: 200,
        corps: {
          manga_id: 7,
          chapitres: 1,
          scenes: 0,
          personnages: 1,
          fiches_monde: 1,
          pouvoirs: 0,
          relations: 0,
          faits: 0,
          evenements: 0,
          images: 0,
        },
      },
    ]);
    const page = await monter('#/m/7/importer');
    fin = page.fin;
    await attendre(() => page.hote.querySelector('.im-choisir') !== null);
    await jusqua_revue(page.hote);
    expect(page.hote.querySelector('.im-titre')).toBeNull();
    // The first scene renamed, the second taken out of its chapter.
    const titre = [...page.hote.querySelectorAll<HTMLInputElement>('.im-scenes input')][0];
    titre.value = "Le départ d'Aiko";
    titre.dispatchEvent(new InputEvent('input', { bubbles: true }));
    bouton(page.hote, 'Retirer la scène 2').click();
    await attendre(() => page.hote.querySelectorAll('.im-scenes input').length === 1);
    page.hote.querySelector<HTMLButtonElement>('.im-creer')!.click();
    await attendre(() => page.hote.querySelector('.im-bilan') !== null);
    const corps = appels.find((a) => a.adresse === '/api/import/4/valider')?.corps as { manga_id: number; titre: string; analyse: Analyse };
    expect([corps.manga_id, corps.titre]).toEqual([7, 'Le phare']);
    expect(corps.analyse.chapitres[0].scenes).toEqual([{ titre: "Le départ d'Aiko", extrait: 'Aiko marchait.', mots: 20 }]);
    expect([...page.hote.querySelectorAll('.im-bilan li')].map((l) => l.textContent)).toEqual([
      '1 chapitre',
      '1 personnage',
      "1 fiche de l'univers",
    ]);
    expect(page.hote.querySelector<HTMLAnchorElement>('.im-bilan a')?.getAttribute('href')).toMatch(/^#\/m\/7/);
  });
});
