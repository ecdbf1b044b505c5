// The Drive part of "Compte et sauvegarde" over a fake fetch: "sync now" shows its progress while
// the run answers and then its outcome, a copy restored (or refused with the section's own
// sentence), the twelve words asked for after a key code and never kept as a draft, the hint put
// off with the route's word.
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { attendre, bouton, monter } from '../api/faux_serveur';
import { oublier_langue } from '../langue';

type Reponse = { statut: number; corps: unknown };
type Attendue = Reponse | (() => Promise<Reponse>);

const google = (plus: Record<string, unknown> = {}) => ({
  configure: true,
  connecte: true,
  email: 'auteur@exemple.fr',
  connexion_en_attente: false,
  lien_connexion: null,
  statut: 'en_attente',
  derniere_synchro: null,
  conflits: 0,
  appareils: [{ genre: 'PC', vu_ms: 1767225600000, celui_ci: true }],
  espace_octets: 2048,
  erreur: null,
  accueil: false,
  rappel: false,
  images_a_remplacer: [],
  adresse_refusee: null,
  ...plus,
});
const copie = { projet: 'ab'.repeat(16), titre: 'Kiri', cree_ms: 1767225600000, taille: 3 * 1024 * 1024, ici: false };

// Replies queued by "METHOD address", the last one repeating; a function may hold its reply.
function serveur(reponses: Record<string, Attendue[]>) {
  const appels: Array<{ methode: string; adresse: string; corps: unknown }> = [];
  vi.stubGlobal('fetch', async (adresse: string, init: RequestInit) => {
    const methode = init.method ?? 'GET';
    appels.push({ methode, adresse, corps: typeof init.body === 'string' ? JSON.parse(init.body) : null });
    const json = (r: Reponse) => new Response(JSON.stringify(r.corps), { status: r.statut });
    const file = reponses[`${methode} ${adresse}`];
    if (file?.length) {
      const r = file.length > 1 ? file.shift()! : file[0];
      return json(typeof r === 'function' ? await r() : r);
    }
    if (adresse === '/api/mangas') return json({ statut: 200, corps: [] });
    if (adresse === '/api/sauvegardes') return json({ statut: 200, corps: { derniere: null, nombre: 0, dossier: '/x' } });
    if (adresse === '/api/compte')
      return json({
        statut: 200,
        corps: {
          adresse: '',
          connecte: false,
          email: null,
          cle_presente: false,
          connexion_en_attente: false,
          lien_connexion: null,
          derniere_synchro: null,
          en_cours: false,
          erreur: null,
          credits: null,
          agent_en_ligne: false,
          images_a_remplacer: [],
          adresse_refusee: null,
        },
      });
    return json({ statut: 404, corps: { code: 'introuvable', message: "Cet élément n'existe pas ou plus." } });
  });
  return appels;
}

const ok = (corps: unknown): Reponse => ({ statut: 200, corps });
const section = (hote: HTMLElement) => hote.querySelector<HTMLElement>('section.compte-google')!;
// Intl's narrow and no-break spaces read as spaces.
// Every space as one ordinary space, in the section's text and in a sentence looked for alike: the
// page's texts and Intl's figures hold no-break ones.
const plat = (t: string) => t.replace(/\s/g, ' ');
const texte = (hote: HTMLElement) => plat(section(hote)?.textContent ?? '');
const dit = (hote: HTMLElement, phrase: string) => texte(hote).includes(plat(phrase));

async function ouvrir() {
  const m = await monter('#/reglages/compte');
  await attendre(() => section(m.hote) !== null && dit(m.hote, 'Google'));
  return m;
}

beforeEach(() => {
  localStorage.clear();
  localStorage.setItem('zarn-langue', 'fr');
  oublier_langue();
});
afterEach(() => vi.unstubAllGlobals());

describe('Google Drive section', () => {
  it('shows the run in progress while it answers, then its outcome', async () => {
    let lacher!: () => void;
    const tenu = new Promise<void>((r) => (lacher = r));
    const appels = serveur({
      'POST /api/google/reveil': [ok(google())],
      'GET /api/google/copies': [ok([]), ok([copie])],
      'POST /api/google/synchroniser': [
        async () => {
          await tenu;
          return ok(google({ statut: 'a_jour', derniere_synchro: 1767225600000 }));
        },
      ],
    });
    const { hote, fin } = await ouvrir();
    try {
      await attendre(() => dit(hote, 'Modifications à envoyer'));
      expect(texte(hote)).toContain(plat('Projets sauvegardés dans le Drive de auteur@exemple.fr'));
      expect(texte(hote)).toContain(plat('Ordinateur · vu le'));
      expect(texte(hote)).toContain(plat('cet appareil'));
      expect(texte(hote)).toContain(plat('Espace utilisé dans ton Drive : 2 ko'));
      const b = bouton(section(hote), 'Synchroniser maintenant');
      b.click();
      await attendre(() => section(hote).querySelector('[role=status]')?.textContent === 'Synchronisation en cours…');
      expect(b.disabled).toBe(true);
      lacher();
      await attendre(() => dit(hote, 'Synchronisation terminée.'));
      expect(texte(hote)).toContain(plat('À jour'));
      expect(texte(hote)).toContain(plat('Dernière synchronisation :'));
      expect(b.disabled).toBe(false);
      // The copies are read again after a run that went through.
      await attendre(() => dit(hote, 'Kiri, copié le'));
      expect(appels.filter((a) => a.adresse === '/api/google/copies')).toHaveLength(2);
    } finally {
      fin();
    }
  });

  it('restores a copy, re-reads the projects and links to the new one; a refusal says why', async () => {
    const appels = serveur({
      'POST /api/google/reveil': [ok(google({ statut: 'a_jour', derniere_synchro: 1767225600000 }))],
      'GET /api/google/copies': [ok([copie, { ...copie, projet: 'cd'.repeat(16), titre: 'Ici', ici: true }])],
      'POST /api/google/copies/recuperer': [
        ok({ manga_id: 7, titre: 'Kiri', images_vides: [] }),
        { statut: 422, corps: { code: 'introuvable', message: '' } },
      ],
    });
    const { hote, fin } = await ouvrir();
    try {
      await attendre(() => dit(hote, 'Kiri, copié le'));
      expect(texte(hote)).toContain(plat('(3 Mo)'));
      // A copy of a project already here is marked, and can still be restored.
      const lignes = [...section(hote).querySelectorAll('.compte-copies-liste li')];
      expect(lignes[1].textContent).toContain('déjà sur cet appareil');
      expect(lignes.map((l) => l.querySelector('button')?.getAttribute('aria-label'))).toEqual(['Récupérer « Kiri »', 'Récupérer « Ici »']);
      const lectures = () => appels.filter((a) => a.adresse === '/api/mangas').length;
      const avant = lectures();
      lignes[0].querySelector('button')!.click();
      await attendre(() => dit(hote, '« Kiri » est récupéré.'));
      expect(appels.find((a) => a.adresse === '/api/google/copies/recuperer')?.corps).toEqual({ projet: copie.projet });
      expect(section(hote).querySelector<HTMLAnchorElement>('.compte-fait a')?.getAttribute('href')).toBe('#/m/7');
      await attendre(() => lectures() > avant);

      // The list was read again: its rows are new.
      section(hote).querySelector<HTMLButtonElement>('.compte-copies-liste li button')!.click();
      await attendre(() => dit(hote, "Cette copie n'est plus dans ton Drive."));
    } finally {
      fin();
    }
  });

  it('asks for the twelve words after a key code, sends them trimmed and keeps no draft', async () => {
    const phrase = 'abaisser abandon abdiquer abeille abolir aborder aboutir aboyer abrasif abreuver abriter abroger';
    const appels = serveur({
      'POST /api/google/reveil': [ok(google({ erreur: 'cle_differente', statut: 'a_jour' }))],
      // Without the key the listing could only be refused: it is asked for once the key is taken.
      'GET /api/google/copies': [ok([copie])],
      'POST /api/google/cle': [ok(google({ erreur: 'phrase_invalide' })), ok(google({ statut: 'a_jour' }))],
    });
    const { hote, fin } = await ouvrir();
    try {
      await attendre(() => dit(hote, 'Ton Drive est fermé par une autre clé'));
      // Said once, as the help of the words' box; only what to do is offered: no run, no copies,
      // no "first run in a moment", and the account named as signed in, not as saving anything.
      expect(texte(hote).split(plat('Ton Drive est fermé par une autre clé')).length - 1).toBe(1);
      expect(texte(hote).match(/\btape\b/g)).toHaveLength(1);
      expect(section(hote).querySelector('.erreur')).toBeNull();
      expect(texte(hote)).toContain(plat('Connecté à Google : '));
      expect(texte(hote)).not.toContain(plat('Projets sauvegardés'));
      expect(() => bouton(hote, 'Synchroniser maintenant')).toThrow();
      expect(texte(hote)).not.toContain(plat('Pas encore synchronisé'));
      expect(section(hote).querySelector('.compte-copies')).toBeNull();
      // Nor a state of a sync that cannot run, nor a key this device does not hold yet.
      expect(texte(hote)).not.toContain(plat('À jour'));
      expect(() => bouton(hote, 'Relier un autre appareil')).toThrow();
      const champ = section(hote).querySelector<HTMLInputElement>('input[name=phrase-secours]')!;
      expect(champ.closest('[data-sans-brouillon]')).not.toBeNull();
      expect(champ.getAttribute('autocomplete')).toBe('off');
      champ.value = `  ${phrase}  `;
      champ.dispatchEvent(new Event('input', { bubbles: true }));
      champ.form!.requestSubmit();
      await attendre(() => dit(hote, 'Ces 12 mots ne forment pas une clé valable.'));
      // The refusal takes the help's place, alone.
      expect(section(hote).querySelectorAll('[role=alert]')).toHaveLength(1);
      expect(texte(hote)).not.toMatch(/\btape\b/);
      // Refused: what was typed stays to be corrected.
      expect(champ.value).toBe(`  ${phrase}  `);
      champ.form!.requestSubmit();
      await attendre(() => dit(hote, 'Clé enregistrée. Zarn la vérifie avec ton Drive.'));
      expect(section(hote).querySelector('input[name=phrase-secours]')).toBeNull();
      // The copies are read with the key, never before it.
      await attendre(() => dit(hote, 'Kiri, copié le'));
      expect(appels.filter((a) => a.adresse === '/api/google/copies')).toHaveLength(1);
      expect(appels.filter((a) => a.adresse === '/api/google/cle').map((a) => a.corps)).toEqual([{ phrase }, { phrase }]);
      // With the key taken, the run and the key for another device come back; no "up to date"
      // before a first run.
      bouton(section(hote), 'Synchroniser maintenant');
      bouton(section(hote), 'Relier un autre appareil');
      expect(texte(hote)).not.toContain(plat('À jour'));
      expect(Object.keys(localStorage).filter((k) => k.startsWith('zarn-brouillon:'))).toEqual([]);
    } finally {
      fin();
    }
  });

  it('names the pictures kept here, each linked to where it can be replaced', async () => {
    serveur({
      'POST /api/google/reveil': [
        ok(
          google({
            statut: 'a_jour',
            images_a_remplacer: [
              { table: 'lore_image', id: 4, manga_id: 7, manga: 'Kiri', nom: 'Continent' },
              { table: 'pouvoir_fiche', id: 2, manga_id: 7, manga: 'Kiri', nom: '' },
            ],
          }),
        ),
      ],
      'GET /api/google/copies': [ok([])],
    });
    const { hote, fin } = await ouvrir();
    try {
      await attendre(() => dit(hote, 'Ces images restent sur cet appareil'));
      const liens = [...section(hote).querySelectorAll<HTMLAnchorElement>('.compte-images a')];
      expect(liens.map((a) => [a.textContent, a.getAttribute('href')])).toEqual([
        ['« Continent » dans « Kiri »', '#/m/7/univers'],
        ['Une image sans nom dans « Kiri »', '#/m/7/pouvoir'],
      ]);
    } finally {
      fin();
    }
  });

  it('puts the welcome off, then the reminder for good, with the words the route takes', async () => {
    const appels = serveur({
      'POST /api/google/reveil': [ok(google({ connecte: false, statut: 'deconnecte', email: null, appareils: [], accueil: true }))],
      'POST /api/google/accueil': [
        ok(google({ connecte: false, statut: 'deconnecte', email: null, appareils: [], rappel: true })),
        ok(google({ connecte: false, statut: 'deconnecte', email: null, appareils: [] })),
      ],
    });
    const { hote, fin } = await ouvrir();
    try {
      await attendre(() => dit(hote, 'Tes projets peuvent dormir au chaud'));
      bouton(section(hote), 'Plus tard').click();
      await attendre(() => dit(hote, 'Petit rappel'));
      bouton(section(hote), 'Ne plus me le rappeler').click();
      await attendre(() => !dit(hote, 'Petit rappel'));
      expect(appels.filter((a) => a.adresse === '/api/google/accueil').map((a) => a.corps)).toEqual(['plus_tard', 'rappel_vu']);
      expect(bouton(section(hote), 'Sauvegarder mes projets en ligne avec Google')).toBeTruthy();
    } finally {
      fin();
    }
  });
});
