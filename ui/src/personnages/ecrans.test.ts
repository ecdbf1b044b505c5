// The characters screens over a fake fetch: the agent's readings with their waiting line and
// errors, the refusals of the forms, and a refusal of the server shown with the fields kept.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { attendre, bouton, monter } from '../api/faux_serveur';
import { oublier_langue } from '../langue';

const fiche = (id: number, nom: string) => ({ id, manga_id: 1, genre: 'personnage', nom, statut: 'brouillon' });
const carte = (id: number, nom: string) => ({ fiche: fiche(id, nom), idees: 1, accroche: null, etapes: [] });
const RELATION = { id: 7, de: 3, vers: 4, nature: 'rivaux', detail: '', ton: 'rival', debut: null, etats: [], version: 'v1' };
const CARTOGRAPHIE = {
  personnages: [carte(3, 'Aiko'), carte(4, 'Bren')],
  relations: [RELATION],
  chronologie: [
    {
      id: 1,
      rang: 1,
      titre: 'L’examen',
      partie_id: null,
      resume: '',
      chapitres: [1, 2].map((n) => ({ id: n, arc_id: 1, rang: n, titre: `Ch ${n}`, resume: '', marque: null })),
    },
  ],
};
const idee = (id: number, texte: string, origine: string) => ({
  id,
  manga_id: 1,
  texte,
  origine,
  statut: 'brouillon',
  cree_le: '',
  seance_id: null,
  fiche_id: 3,
});
const PORTRAIT = {
  fiche: fiche(3, 'Aiko'),
  idees: [idee(1, 'Elle ment <i>toujours</i>.', 'auteur'), idee(2, 'Et si elle trahissait Bren ?', 'agent')],
  idees_total: 40,
  etapes: [],
  liens: [{ relation: RELATION, autre: fiche(4, 'Bren') }],
  lieux: [],
};

type Reponse = { statut: number; corps: unknown };
// Replies queued for the POST routes, by address; a promise holds a reply until the test lets it go.
function serveur(reponses: Record<string, Array<Reponse | Promise<Reponse>>>) {
  const appels: Array<{ methode: string; adresse: string; corps: unknown }> = [];
  vi.stubGlobal('fetch', async (adresse: string, init: RequestInit) => {
    const methode = init.method ?? 'GET';
    appels.push({ methode, adresse, corps: typeof init.body === 'string' ? JSON.parse(init.body) : null });
    const json = (r: Reponse) => new Response(JSON.stringify(r.corps), { status: r.statut });
    if (methode === 'POST' && reponses[adresse]?.length) return json(await reponses[adresse].shift()!);
    if (adresse === '/api/mangas') return json({ statut: 200, corps: [{ id: 1, titre: 'Kiri', profil: null }] });
    if (adresse === '/api/mangas/1/personnages') return json({ statut: 200, corps: CARTOGRAPHIE });
    if (adresse === '/api/mangas/1/personnages/3') return json({ statut: 200, corps: PORTRAIT });
    return json({ statut: 404, corps: { code: 'introuvable', message: "Cet élément n'existe pas ou plus." } });
  });
  return appels;
}

const texte = (hote: HTMLElement) => hote.textContent ?? '';
// As the author does: the field is reached first (a long list is drawn then), then filled.
const saisir = (champ: HTMLInputElement | HTMLSelectElement, valeur: string) => {
  champ.dispatchEvent(new FocusEvent('focusin', { bubbles: true }));
  champ.value = valeur;
  champ.dispatchEvent(new Event(champ instanceof HTMLSelectElement ? 'change' : 'input', { bubbles: true }));
};

describe('characters screens', () => {
  let fin = () => {};
  beforeEach(() => {
    localStorage.setItem('zarn-langue', 'fr');
    // The drawing needs what jsdom lacks; the layout and the hit tests are tested on their own.
    vi.stubGlobal(
      'ResizeObserver',
      class {
        observe() {}
        unobserve() {}
        disconnect() {}
      },
    );
    vi.spyOn(HTMLCanvasElement.prototype, 'getContext').mockReturnValue(null);
  });
  afterEach(() => {
    fin();
    vi.unstubAllGlobals();
    vi.restoreAllMocks();
    localStorage.clear();
    oublier_langue();
  });

  it('asks the agent to sum up a character: waiting line, answer as text, then its errors in place', async () => {
    let rendre!: (r: Reponse) => void;
    const adresse = '/api/mangas/1/personnages/3/agent';
    const appels = serveur({
      [adresse]: [
        new Promise<Reponse>((r) => (rendre = r)),
        { statut: 503, corps: { code: 'cle_agent', message: 'pas de clé' } },
        { statut: 429, corps: { code: 'quota_atteint', message: 'quota' } },
      ],
    });
    const page = await monter('#/m/1/personnages/3');
    fin = page.fin;
    await attendre(() => texte(page.hote).includes("Demande à l'agent de le résumer"));
    // The author's text is text, never markup.
    expect(page.hote.querySelector('.portrait-idees i')).toBeNull();
    expect(texte(page.hote)).toContain('Elle ment <i>toujours</i>.');
    // Kept agent leads say so; the count says how many more there are.
    expect(page.hote.querySelector('[data-origine="agent"] .portrait-piste')?.textContent).toBe("Piste de l'agent, gardée par toi");
    expect(page.hote.querySelector('[data-origine="auteur"] .portrait-piste')).toBeNull();
    expect(texte(page.hote)).toContain('Ses 2 dernières idées, sur 40.');

    const demander = bouton(page.hote, "Demande à l'agent de le résumer");
    demander.click();
    await attendre(() => texte(page.hote).includes("L'agent relit sa fiche…"));
    expect(demander.disabled).toBe(true);
    rendre({ statut: 200, corps: { texte: '<b>Aiko</b> cache sa peur.', proposes: 0 } });
    await attendre(() => texte(page.hote).includes('Agent · son résumé'));
    expect(page.hote.querySelector('.bulle-agent-texte')?.textContent).toBe('<b>Aiko</b> cache sa peur.');
    expect(page.hote.querySelector('.bulle-agent b')).toBeNull();
    expect(appels.filter((a) => a.adresse === adresse).map((a) => a.methode)).toEqual(['POST']);

    demander.click();
    await attendre(() => page.hote.querySelector('.lecture-agent [role="alert"]') !== null);
    expect(page.hote.querySelector('.lecture-agent [role="alert"]')?.textContent).toBe(
      "L'agent n'est pas branché. Connecte ton IA dans Réglages › Mon IA.",
    );
    expect(page.hote.querySelector('.bulle-agent')).toBeNull();
    demander.click();
    await attendre(() => page.hote.querySelector('.lecture-agent [role="alert"]')?.textContent?.startsWith('Quota du jour') === true);
  });

  it('opens a link from the network search and asks the agent to read it', async () => {
    const adresse = '/api/mangas/1/relations/7/agent';
    serveur({
      [adresse]: [
        { statut: 502, corps: { code: 'agent_muet', message: 'réponse illisible' } },
        { statut: 200, corps: { texte: 'Deux rivaux qui se ressemblent. Qui cède le premier ?', proposes: 0 } },
      ],
    });
    const page = await monter('#/m/1/personnages');
    fin = page.fin;
    await attendre(() => page.hote.querySelector('[role="tab"]') !== null);
    page.hote.querySelector<HTMLButtonElement>('#onglet-reseau')!.click();
    await attendre(() => page.hote.querySelector('.reseau-chercher input') !== null);
    saisir(page.hote.querySelector<HTMLInputElement>('.reseau-chercher input')!, 'bre');
    await attendre(() => texte(page.hote).includes('Les liens de Bren ici'));
    page.hote.querySelector<HTMLButtonElement>('.reseau-choisi-liens button')!.click();
    await attendre(() => page.hote.querySelector('[role="dialog"]') !== null);
    const dialogue = page.hote.querySelector<HTMLElement>('[role="dialog"]')!;
    expect(dialogue.querySelector('h2')?.textContent).toBe('Aiko → Bren');
    expect(texte(dialogue)).toContain('Dès le début');
    expect(texte(dialogue)).toContain('Il ne change pas encore au fil des chapitres.');

    bouton(dialogue, "Demande à l'agent").click();
    await attendre(() => dialogue.querySelector('.lecture-agent [role="alert"]') !== null);
    // Said with the interface's own sentence for the code, in the author's language.
    expect(dialogue.querySelector('.lecture-agent [role="alert"]')?.textContent).toBe(
      "L'agent ne répond pas pour l'instant. Réessaie dans un moment.",
    );
    bouton(dialogue, "Demande à l'agent").click();
    await attendre(() => texte(dialogue).includes('Agent · sa lecture du lien'));
    expect(dialogue.querySelector('.bulle-agent-texte')?.textContent).toBe('Deux rivaux qui se ressemblent. Qui cède le premier ?');
  });

  it('refuses a link on the page in order, then shows the server’s refusal with the fields kept', async () => {
    const appels = serveur({
      '/api/mangas/1/relations': [{ statut: 422, corps: { code: 'refuse', message: "Ce chapitre n'existe pas dans ce manga." } }],
    });
    const page = await monter('#/m/1/personnages');
    fin = page.fin;
    await attendre(() => page.hote.querySelector('#onglet-reseau') !== null);
    page.hote.querySelector<HTMLButtonElement>('#onglet-reseau')!.click();
    await attendre(() => page.hote.querySelector('form.relier') !== null);
    const form = page.hote.querySelector<HTMLFormElement>('form.relier')!;
    const refus = () => form.querySelector('[role="alert"]')?.textContent;
    const relier = bouton(form, 'Relier');

    relier.click();
    await attendre(() => refus() === 'Choisis les deux personnages.');
    saisir(form.querySelector<HTMLSelectElement>('#relier-de')!, '3');
    saisir(form.querySelector<HTMLSelectElement>('#relier-vers')!, '3');
    relier.click();
    await attendre(() => refus() === 'Choisis deux personnages différents.');
    saisir(form.querySelector<HTMLSelectElement>('#relier-vers')!, '4');
    relier.click();
    await attendre(() => refus() === 'Dis le lien en quelques mots : rivaux, sœurs…');
    expect(appels.filter((a) => a.methode === 'POST')).toEqual([]);

    saisir(form.querySelector<HTMLInputElement>('#relier-nature')!, ' alliés ');
    saisir(form.querySelector<HTMLSelectElement>('#relier-debut')!, '2');
    relier.click();
    await attendre(() => refus() === "Ce chapitre n'existe pas dans ce manga.");
    expect(appels.find((a) => a.methode === 'POST')?.corps).toEqual({
      de: 3,
      vers: 4,
      nature: 'alliés',
      detail: '',
      ton: 'neutre',
      debut: 2,
    });
    expect(form.querySelector<HTMLInputElement>('#relier-nature')!.value).toBe(' alliés ');
    expect(form.querySelector<HTMLSelectElement>('#relier-de')!.value).toBe('3');
  });

  it('moves the strip only to a chapter number that exists', async () => {
    serveur({});
    const page = await monter('#/m/1/personnages');
    fin = page.fin;
    await attendre(() => page.hote.querySelector('#onglet-reseau') !== null);
    page.hote.querySelector<HTMLButtonElement>('#onglet-reseau')!.click();
    await attendre(() => page.hote.querySelector('.frise-aller') !== null);
    const aller = page.hote.querySelector<HTMLFormElement>('.frise-aller')!;
    const position = () => page.hote.querySelector('.frise-position')?.textContent;
    for (const saisie of ['0', '3', 'deux']) {
      saisir(aller.querySelector('input')!, saisie);
      bouton(aller, 'Aller').click();
      await attendre(() => page.hote.querySelector('#frise-refus')?.textContent === 'Choisis un numéro de chapitre entre 1 et 2.');
      expect(position()).toBe("L'état des liens à la fin.");
    }
    saisir(aller.querySelector('input')!, '2');
    bouton(aller, 'Aller').click();
    await attendre(() => position() === 'L’examen, chapitre n° 2 sur 2');
    expect(page.hote.querySelector('#frise-refus')?.textContent).toBe('');
    saisir(aller.querySelector('input')!, '1');
    bouton(aller, 'Aller').click();
    await attendre(() => position() === 'L’examen, chapitre n° 1 sur 2');
  });
});
