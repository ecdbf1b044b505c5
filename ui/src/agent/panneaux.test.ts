// The agent's corner over a fake fetch: the thread as the server answers it, the settings its
// actions set, a deletion confirmed, a choice taken, a request stopped; the help restarting on a
// new screen; the palette's list and its deletion box; the name ideas filling a field.
import { readFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { attendre, bouton, monter as monter_page } from '../api/faux_serveur';
import { suggererCommandes, type VocabulaireCommandes } from '../commandes/suggestion';
import { oublier_langue } from '../langue';
import { confier_a_l_agent, message_confie } from './confier';

type Reponse = { statut: number; corps: unknown };
type Attendue = Reponse | ((arret: AbortSignal | null) => Promise<Reponse>);

const CARTOGRAPHIE = { personnages: [], relations: [], chronologie: [] };
const action = (id: number, o: Record<string, unknown> = {}) => ({
  id,
  outil: 'creer_chapitre',
  nom: 'Le duel',
  ou: 'Arc 1',
  note: null,
  lien: '#/m/1/histoire',
  etat: 'fait',
  ...o,
});
const replique = (id: number, o: Record<string, unknown> = {}) => ({
  id,
  demande: 'crée un chapitre',
  ecran: '#/m/1/personnages',
  reponse: 'C’est fait.',
  reponse_cle: null,
  question: null,
  actions: [],
  cree_le: '2026-01-01 10:00:00',
  choix: [],
  choix_pris: null,
  ...o,
});
const fil = (repliques: unknown[], aller: string | null = null) => ({ repliques, plus_anciennes: 0, proposes: 0, aller });

// Replies queued by "METHOD address"; a function may hold its reply until the test lets it go.
function serveur(reponses: Record<string, Attendue[]>) {
  const appels: Array<{ methode: string; adresse: string; corps: unknown }> = [];
  vi.stubGlobal('fetch', async (adresse: string, init: RequestInit) => {
    const methode = init.method ?? 'GET';
    appels.push({ methode, adresse, corps: typeof init.body === 'string' ? JSON.parse(init.body) : null });
    const json = (r: Reponse) => new Response(JSON.stringify(r.corps), { status: r.statut });
    const file = reponses[`${methode} ${adresse}`];
    if (file?.length) {
      const r = file.shift()!;
      return json(typeof r === 'function' ? await r(init.signal ?? null) : r);
    }
    if (adresse === '/api/mangas') return json({ statut: 200, corps: [{ id: 1, titre: 'Kiri', profil: null }] });
    if (adresse === '/api/mangas/1/personnages') return json({ statut: 200, corps: CARTOGRAPHIE });
    if (adresse === '/api/mangas/1/agent') return json({ statut: 200, corps: fil([]) });
    return json({ statut: 404, corps: { code: 'introuvable', message: "Cet élément n'existe pas ou plus." } });
  });
  return appels;
}

const texte = (hote: HTMLElement) => hote.textContent ?? '';
const boutons_de = (hote: HTMLElement, nom: string) => [...hote.querySelectorAll('button')].filter((b) => b.textContent?.trim() === nom);

// The page with its screen loaded: a screen module still loading when a test ends would run
// after the page is gone.
async function monter(fragment: string) {
  const m = await monter_page(fragment);
  await attendre(() => m.hote.querySelector('#ecran > :not(.annonce)') !== null);
  return m;
}
const saisir = (champ: HTMLTextAreaElement | HTMLInputElement, valeur: string) => {
  champ.value = valeur;
  champ.dispatchEvent(new Event('input', { bubbles: true }));
};
const entree = (champ: HTMLElement) => champ.dispatchEvent(new KeyboardEvent('keydown', { key: 'Enter', bubbles: true }));
const posts = (appels: ReturnType<typeof serveur>, adresse: string) => appels.filter((a) => a.methode === 'POST' && a.adresse === adresse);

async function ouvrir_agent(hote: HTMLElement) {
  await attendre(() => hote.querySelector('.coin') !== null);
  bouton(hote, 'Agent').click();
  await attendre(() => hote.querySelector('#aide-champ') !== null);
  await attendre(() => texte(hote).includes('Dis-moi quoi faire'));
  return hote.querySelector<HTMLTextAreaElement>('#aide-champ')!;
}

beforeEach(() => {
  localStorage.clear();
  localStorage.setItem('zarn-langue', 'fr');
  oublier_langue();
  // jsdom lays nothing out.
  Element.prototype.scrollIntoView = () => {};
});
afterEach(() => vi.unstubAllGlobals());

describe('agent panel', () => {
  it('sends the request with the screen, shows the answer with bold only, and applies harmless settings', async () => {
    const reponse = fil([
      replique(3, {
        reponse: 'Voilà **Le duel** <img src=x onerror=alert(1)>',
        actions: [
          action(10),
          action(11, { outil: 'reglage', nom: 'texte grand', lien: 'reglage:taille=grand', ou: null }),
          action(12, { outil: 'reglage', nom: 'mode direct', lien: 'reglage:mode_direct=1', ou: null }),
        ],
      }),
    ]);
    const appels = serveur({ 'POST /api/mangas/1/agent': [{ statut: 200, corps: reponse }] });
    const { hote, fin } = await monter('#/m/1/personnages');
    const champ = await ouvrir_agent(hote);
    saisir(champ, 'crée un chapitre Le duel');
    entree(champ);
    await attendre(() => texte(hote).includes('Chapitre « Le duel » créé'));

    expect(posts(appels, '/api/mangas/1/agent')[0].corps).toMatchObject({
      message: 'crée un chapitre Le duel',
      ecran: '#/m/1/personnages',
      place: null,
      langue: 'fr',
      direct: false,
    });
    expect((posts(appels, '/api/mangas/1/agent')[0].corps as { lieu: string }).lieu).toBe(
      'Écran Personnages du manga Kiri, cartes et réseau : 0 personnage(s) (aucun), 0 relation(s) ; 0 arc(s)',
    );
    const bulle = hote.querySelector('.panneau .bulle-agent-texte')!;
    expect([...bulle.querySelectorAll('*')].map((e) => e.tagName)).toEqual(['STRONG']);
    expect(bulle.textContent).toBe('Voilà Le duel <img src=x onerror=alert(1)>');
    expect(texte(hote)).toContain('Dans : Arc 1');
    expect(champ.value).toBe('');

    // The text size is set and kept; direct mode is only shown, never switched.
    expect(document.documentElement.getAttribute('data-taille')).toBe('grande');
    expect(localStorage.getItem('zarn-taille')).toBe('grande');
    expect(localStorage.getItem('zarn-agent-direct')).toBeNull();
    const direct = hote.querySelector<HTMLInputElement>('.panneau-reglages input[type="checkbox"]')!;
    expect(direct.checked).toBe(false);
    const voir = [...hote.querySelectorAll('.action-agent')][2].querySelector('button')!;
    voir.click();
    expect(document.activeElement).toBe(direct);
    expect(direct.checked).toBe(false);

    // The author switches it: the next request says so.
    direct.click();
    expect(localStorage.getItem('zarn-agent-direct')).toBe('oui');
    fin();
  });

  it('confirms a deletion, undoes an action, and takes a choice', async () => {
    const proposee = action(20, { outil: 'supprimer_chapitre', etat: 'a_confirmer', nom: 'Le duel', ou: 'chapitre' });
    // The stored answer of the exchange, as the server keeps it once the deletion is decided.
    const attente = "⚠️ À confirmer : c'est une suppression.";
    const avec_choix = replique(4, {
      question: 'Lequel ?',
      choix: [
        { libelle: 'Le **duel**', exact: true, actions: [] },
        { libelle: 'Le retour', exact: false, actions: [] },
      ],
    });
    const appels = serveur({
      'GET /api/mangas/1/agent': [{ statut: 200, corps: fil([replique(3, { reponse: attente, actions: [proposee] }), avec_choix]) }],
      'POST /api/mangas/1/agent/actions/20/confirmer': [
        { statut: 200, corps: fil([replique(3, { reponse: attente, actions: [{ ...proposee, etat: 'fait' }] }), avec_choix]) },
      ],
      'POST /api/mangas/1/agent/actions/20/annuler': [
        { statut: 200, corps: fil([replique(3, { reponse: attente, actions: [{ ...proposee, etat: 'annule' }] }), avec_choix]) },
      ],
      'POST /api/mangas/1/agent/choix/4/1': [
        { statut: 200, corps: fil([replique(3, { actions: [{ ...proposee, etat: 'annule' }] }), { ...avec_choix, choix_pris: 1 }]) },
      ],
    });
    const { hote, fin } = await monter('#/m/1/personnages');
    await attendre(() => hote.querySelector('.coin') !== null);
    bouton(hote, 'Agent').click();
    await attendre(() => texte(hote).includes('Supprimer le chapitre « Le duel » ?'));
    expect(texte(hote)).toContain('À confirmer');
    expect(texte(hote)).toContain('Exactement ce que tu as demandé');
    expect(texte(hote)).toContain('En bonus');

    expect(texte(hote)).toContain(attente);

    bouton(hote, 'Oui, supprimer').click();
    await attendre(() => texte(hote).includes('Chapitre « Le duel » supprimé'));
    // Decided: the waiting line is gone, the action says what happened.
    expect(texte(hote)).not.toContain(attente);
    expect(boutons_de(hote, 'Voir')).toHaveLength(1);
    bouton(hote, 'Annuler').click();
    await attendre(() => texte(hote).includes('Annulé'));
    // Undone: nothing left to open.
    expect(boutons_de(hote, 'Voir')).toHaveLength(0);

    const choix = () => [...hote.querySelectorAll<HTMLButtonElement>('.choix-agent-bouton')];
    choix()[1].click();
    await attendre(() => choix()[1]?.getAttribute('aria-pressed') === 'true');
    expect(choix()[1].textContent).toContain('Choisi');
    expect(choix().map((b) => b.getAttribute('aria-pressed'))).toEqual(['false', 'true']);
    expect(choix().every((b) => b.disabled)).toBe(true);
    expect(posts(appels, '/api/mangas/1/agent/choix/4/1')).toHaveLength(1);
    fin();
  });

  it('shows that it works, and stops when asked, keeping the message', async () => {
    let vu: AbortSignal | null = null;
    serveur({
      'POST /api/mangas/1/agent': [
        (arret) => {
          vu = arret;
          return new Promise((_ok, non) => arret?.addEventListener('abort', () => non(new DOMException('stop', 'AbortError'))));
        },
      ],
    });
    const { hote, fin } = await monter('#/m/1/personnages');
    const champ = await ouvrir_agent(hote);
    saisir(champ, 'écris tout le tome');
    entree(champ);
    await attendre(() => texte(hote).includes("Il s'y met") && vu !== null);
    bouton(hote, 'Arrêter').click();
    await attendre(() => texte(hote).includes('Demande arrêtée'));
    expect(vu!.aborted).toBe(true);
    expect(texte(hote)).not.toContain("Il s'y met");
    expect(champ.value).toBe('écris tout le tome');
    fin();
  });

  it('sends a message a screen hands over, opening the panel, and gives back what was being typed', async () => {
    const appels = serveur({
      'POST /api/mangas/1/agent': [
        { statut: 200, corps: fil([replique(1, { demande: 'Pose-moi une question.' })]) },
        { statut: 200, corps: fil([replique(1, { demande: 'Pose-moi une question.' }), replique(2, { demande: 'Une piste ?' })]) },
      ],
    });
    const { hote, fin } = await monter('#/m/1/personnages');
    await attendre(() => hote.querySelector('.coin') !== null);
    confier_a_l_agent('1', 'Pose-moi une question.');
    await attendre(() => posts(appels, '/api/mangas/1/agent').length === 1);
    expect(posts(appels, '/api/mangas/1/agent')[0].corps).toMatchObject({ message: 'Pose-moi une question.', ecran: '#/m/1/personnages' });
    await attendre(() => texte(hote).includes('C’est fait.'));
    const champ = hote.querySelector<HTMLTextAreaElement>('#aide-champ')!;
    expect(champ.value).toBe('');

    // The panel open and the author typing: the message goes, the typing comes back.
    saisir(champ, 'mon idée en cours');
    confier_a_l_agent('1', 'Une piste ?');
    await attendre(() => posts(appels, '/api/mangas/1/agent').length === 2);
    expect((posts(appels, '/api/mangas/1/agent')[1].corps as { message: string }).message).toBe('Une piste ?');
    await attendre(() => hote.querySelectorAll('.replique').length === 2);
    expect(champ.value).toBe('mon idée en cours');
    expect(message_confie()).toBeNull();
    fin();
  });

  it('offers the screen to do it by hand, for a refused action and without a model', async () => {
    serveur({
      'GET /api/mangas/1/agent': [
        {
          statut: 200,
          corps: fil([
            replique(5, {
              actions: [
                action(40, { outil: 'faire_a_la_main', nom: "l'histoire", etat: 'navigation', ou: null }),
                action(41, { etat: 'refuse', note: 'Titre **vide**', lien: '#/m/1/univers' }),
              ],
            }),
          ]),
        },
      ],
    });
    const { hote, z, fin } = await monter('#/m/1/personnages');
    await attendre(() => hote.querySelector('.coin') !== null);
    bouton(hote, 'Agent').click();
    await attendre(() => hote.querySelectorAll('.action-agent').length === 2);
    const lignes = [...hote.querySelectorAll('.action-agent')];
    expect(lignes.map((l) => [...l.querySelectorAll('button')].map((b) => b.textContent))).toEqual([
      ['Faire à la main'],
      ['Faire à la main'],
    ]);
    expect(lignes[1].querySelector('.action-agent-note strong')?.textContent).toBe('vide');
    lignes[1].querySelector('button')!.click();
    expect(z.route()).toEqual({ nom: 'Univers', m: '1' });
    fin();
  });

  it('says that no model is linked before anything is asked, with the way to link one', async () => {
    serveur({ 'GET /api/sante': [{ statut: 200, corps: { ok: true, agent_disponible: false, fournisseur_refuse: null } }] });
    const { hote, fin } = await monter('#/m/1/personnages');
    await ouvrir_agent(hote);
    await attendre(() => hote.querySelector('.sans-agent') !== null);
    expect(hote.querySelector('.sans-agent')!.textContent).toContain("L'agent n'est pas branché.");
    expect(hote.querySelector<HTMLAnchorElement>('.sans-agent a')!.getAttribute('href')).toBe('#/reglages/ia');
    fin();
  });

  it("shows the agent's refusal in place of the answer", async () => {
    serveur({
      'POST /api/mangas/1/agent': [{ statut: 503, corps: { code: 'cle_agent', message: "Aucune IA n'est reliée." } }],
    });
    const { hote, fin } = await monter('#/m/1/personnages');
    const champ = await ouvrir_agent(hote);
    saisir(champ, 'bonjour');
    entree(champ);
    await attendre(() => hote.querySelector('.panneau [role="alert"]') !== null);
    expect(hote.querySelector('.panneau [role="alert"]')!.textContent).not.toBe('');
    expect(champ.value).toBe('bonjour');
    fin();
  });
});

describe('help panel', () => {
  it('sends the exchange so far, and starts again on a new screen', async () => {
    const appels = serveur({
      'POST /api/aide': [
        { statut: 200, corps: { texte: 'Les **cartes** montrent tes personnages.', proposes: 2 } },
        { statut: 200, corps: { texte: 'Oui.', proposes: 0 } },
      ],
    });
    const { hote, z, fin } = await monter('#/m/1/personnages');
    await attendre(() => hote.querySelector('.coin') !== null);
    bouton(hote, 'Aide').click();
    await attendre(() => hote.querySelector('#aide-question') !== null);
    // The characters screens have their own suggestions.
    expect(texte(hote)).toContain('Comment relier deux personnages ?');
    bouton(hote, 'Comment relier deux personnages ?').click();
    await attendre(() => texte(hote).includes('montrent tes personnages'));
    expect(texte(hote)).toContain("L'agent propose 2 fait(s) pour ta Bible.");
    const champ = hote.querySelector<HTMLTextAreaElement>('#aide-question')!;
    saisir(champ, 'Et ensuite ?');
    entree(champ);
    await attendre(() => posts(appels, '/api/aide').length === 2);
    expect(posts(appels, '/api/aide')[1].corps).toMatchObject({
      manga_id: 1,
      ecran: '#/m/1/personnages',
      langue: 'fr',
      echanges: [
        { de_l_auteur: true, texte: 'Comment relier deux personnages ?' },
        { de_l_auteur: false, texte: 'Les **cartes** montrent tes personnages.' },
        { de_l_auteur: true, texte: 'Et ensuite ?' },
      ],
    });
    await attendre(() => texte(hote).includes('Oui.'));

    z.aller({ nom: 'Reglages' });
    await attendre(() => texte(hote).includes('Nouvel écran'));
    expect(texte(hote)).not.toContain('montrent tes personnages');
    expect(texte(hote)).toContain("Qu'est-ce que je peux faire sur cet écran ?");
    fin();
  });
});

describe('command palette', () => {
  const racine = resolve(process.cwd(), '..');
  const binaire = process.env.ZARN_BINAIRE_DIR ?? resolve(racine, 'build');
  const vocabulaire: VocabulaireCommandes = JSON.parse(readFileSync(`${binaire}/vocabulaire/commandes.json`, 'utf8'));
  const vecteurs: {
    suggestion: Array<{ cas: string; phrase: string; route: string; limite: number; attendu: Array<{ nom: string }> }>;
  } = JSON.parse(readFileSync(resolve(racine, 'types/tests/vecteurs_suggestion.json'), 'utf8'));

  async function ouvrir_palette(fragment: string) {
    const m = await monter(fragment);
    await attendre(() => m.hote.querySelector('.coin') !== null);
    bouton(m.hote, 'Commandes').click();
    await attendre(() => m.hote.querySelector('#palette-phrase') !== null);
    return m;
  }

  it.each(vecteurs.suggestion.filter((v) => v.route.startsWith('#/m/') && v.phrase.trim() !== ''))(
    'lists what the shared ranking gives: $cas',
    async ({ phrase, route, limite, attendu }) => {
      serveur({});
      const { hote, fin } = await ouvrir_palette(route);
      saisir(hote.querySelector<HTMLInputElement>('#palette-phrase')!, phrase);
      // The vectors rank the first `limite` commands; the palette shows a few more after them.
      const libelle = (nom: string) => vocabulaire.commandes.find((c) => c.nom === nom)!.libelle_fr;
      const montrees = () => [...hote.querySelectorAll('.palette-libelle')].map((e) => e.textContent);
      await attendre(() => montrees().length >= Math.min(limite, attendu.length));
      expect(montrees().slice(0, limite)).toEqual(attendu.map((a) => libelle(a.nom)));
      expect(montrees()).toEqual(suggererCommandes(vocabulaire, phrase, route, 8).map((c) => c.libelle_fr));
      fin();
    },
  );

  it('sends a deletion only with its box ticked', async () => {
    const appels = serveur({
      'POST /api/mangas/1/agent/commande': [
        {
          statut: 200,
          corps: fil([replique(9, { demande: '⌘ Supprimer un chapitre', actions: [action(30, { outil: 'supprimer_chapitre' })] })]),
        },
      ],
    });
    const { hote, fin } = await ouvrir_palette('#/m/1/histoire');
    saisir(hote.querySelector<HTMLInputElement>('#palette-phrase')!, 'supprime le chapitre');
    await attendre(() => hote.querySelector('.palette-commande') !== null);
    const choix = [...hote.querySelectorAll<HTMLButtonElement>('.palette-commande')].find((b) =>
      b.textContent?.includes('Supprimer un chapitre'),
    )!;
    choix.click();
    await attendre(() => hote.querySelector('#palette-cible') !== null);
    saisir(hote.querySelector<HTMLInputElement>('#palette-cible')!, 'Le duel');
    bouton(hote, 'Lancer').click();
    await attendre(() => texte(hote).includes('Coche la case pour confirmer la suppression.'));
    expect(posts(appels, '/api/mangas/1/agent/commande')).toHaveLength(0);

    hote.querySelector<HTMLInputElement>('.palette-formulaire input[type="checkbox"]')!.click();
    bouton(hote, 'Lancer').click();
    await attendre(() => texte(hote).includes('Chapitre « Le duel » supprimé'));
    expect(posts(appels, '/api/mangas/1/agent/commande')[0].corps).toEqual({
      commande: 'supprimer_chapitre',
      params: { cible: 'Le duel' },
      ecran: '#/m/1/histoire',
      confirme: true,
    });
    fin();
  });
});

describe('name ideas', () => {
  it('fills the name field with a role or an agent idea, and sends nothing before the form', async () => {
    const appels = serveur({ 'POST /api/mangas/1/noms': [{ statut: 200, corps: { noms: ['Kai <b>', 'Mei'] } }] });
    const { hote, fin } = await monter('#/m/1/personnages');
    await attendre(() => hote.querySelector('#perso-nouvelle-fiche') !== null);
    const nom = hote.querySelector<HTMLInputElement>('#perso-nouvelle-fiche')!;

    bouton(hote, 'Le mentor').click();
    expect(nom.value).toBe('Le mentor');

    bouton(hote, "D'autres idées de noms (agent)").click();
    await attendre(() => texte(hote).includes('Agent · noms proposés, à toi de choisir'));
    expect(posts(appels, '/api/mangas/1/noms')[0].corps).toMatchObject({ genre: 'personnage' });
    expect((posts(appels, '/api/mangas/1/noms')[0].corps as { texte: string }).texte).not.toBe('');
    bouton(hote, 'Kai <b>').click();
    expect(nom.value).toBe('Kai <b>');
    expect(appels.filter((a) => a.methode === 'POST' && a.adresse !== '/api/mangas/1/noms')).toEqual([]);
    fin();
  });

  it("shows the agent's refusal and keeps the field", async () => {
    serveur({ 'POST /api/mangas/1/noms': [{ statut: 503, corps: { code: 'cle_agent', message: "Aucune IA n'est reliée." } }] });
    const { hote, fin } = await monter('#/m/1/personnages');
    await attendre(() => hote.querySelector('#perso-nouvelle-fiche') !== null);
    const nom = hote.querySelector<HTMLInputElement>('#perso-nouvelle-fiche')!;
    saisir(nom, 'Rin');
    bouton(hote, "D'autres idées de noms (agent)").click();
    await attendre(() => texte(hote).includes("L'agent n'est pas branché."));
    expect(nom.value).toBe('Rin');
    fin();
  });
});
