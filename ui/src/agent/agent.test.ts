import { createRoot } from 'solid-js';
import { render } from 'solid-js/web';
import { describe, expect, it } from 'vitest';
import type { ActionAgent, FilAgent, RepliqueAgent } from '../api/agent';
import type { Monde, PageNiveau } from '../api/histoire';
import type { Cartographie } from '../api/personnages';
import type { CommandeAgent, ParamCommande } from '../commandes/suggestion';
import { decrire_ecran } from '../coquille/lieu';
import { traduire, traduire_si } from '../traduction';
import { a_change, BILAN_A_CONFIRMER, ligne_resultat, question_suppression, reglages_nouveaux, reponse_dite } from './actions';
import { libelle_commande, libelle_param, preparer_lancement } from './commande';
import { morceaux_gras, type Morceau } from './gras';
import { lire_lien, type LienAction } from './liens';
import { lieu_histoire, lieu_lu, lieu_niveau, lieu_personnages } from './lieux';
import { TexteGras } from './texte_gras';

const t = (cle: string, v?: Record<string, string | number>) => traduire(cle, v, 'fr');
const si = (cle: string) => traduire_si(cle, 'fr');
const texte = (x: string): Morceau => ({ texte: x, gras: false });
const gras = (x: string): Morceau => ({ texte: x, gras: true });

describe('bold marks only', () => {
  it.each<[string, string, Morceau[]]>([
    ['a bold word', 'Le **duel** commence', [texte('Le '), gras('duel'), texte(' commence')]],
    ['two bold runs', '**Rin** et **Kai**', [gras('Rin'), texte(' et '), gras('Kai')]],
    ['tags stay text', '<b>gras</b> <img src=x onerror=alert(1)>', [texte('<b>gras</b> <img src=x onerror=alert(1)>')]],
    ['a tag inside bold stays text', '**<script>x</script>**', [gras('<script>x</script>')]],
    ['a mark left open stays as written', 'Fin **ouverte', [texte('Fin **ouverte')]],
    ['an empty pair stays as written', 'a **** b', [texte('a **** b')]],
    ['a blank pair stays as written', 'a ** ** b', [texte('a ** ** b')]],
    ['other marks stay as written', '__souligné__ *penché* `code`', [texte('__souligné__ *penché* `code`')]],
    ['the third mark opens again', '**a** **b', [gras('a'), texte(' **b')]],
    ['nothing', '', []],
  ])('%s', (_cas, entree, attendu) => {
    expect(morceaux_gras(entree)).toEqual(attendu);
  });

  it('renders markup-like text literally, with <strong> as the only element', () => {
    const hote = document.createElement('div');
    const fin = render(() => TexteGras({ texte: 'Voici **<i>Rin</i>** & <b>Kai</b>' }), hote);
    expect([...hote.querySelectorAll('*')].map((e) => e.tagName)).toEqual(['STRONG']);
    expect(hote.querySelector('strong')!.textContent).toBe('<i>Rin</i>');
    expect(hote.textContent).toBe('Voici <i>Rin</i> & <b>Kai</b>');
    fin();
  });
});

describe('links of actions', () => {
  it.each<[string, string | null, LienAction]>([
    ['large text', 'reglage:taille=grand', { genre: 'reglage', reglage: { cle: 'taille', valeur: 'grande' } }],
    ['any other size is normal', 'reglage:taille=enorme', { genre: 'reglage', reglage: { cle: 'taille', valeur: 'normale' } }],
    ['dark theme', 'reglage:theme=sombre', { genre: 'reglage', reglage: { cle: 'theme', valeur: 'sombre' } }],
    ['light theme', 'reglage:theme=clair', { genre: 'reglage', reglage: { cle: 'theme', valeur: 'clair' } }],
    ['any other theme is light', 'reglage:theme=rose', { genre: 'reglage', reglage: { cle: 'theme', valeur: 'clair' } }],
    ['sounds on', 'reglage:sons=1', { genre: 'reglage', reglage: { cle: 'son', valeur: true } }],
    ['sounds off', 'reglage:sons=oui', { genre: 'reglage', reglage: { cle: 'son', valeur: false } }],
    ['direct mode is only shown', 'reglage:mode_direct=1', { genre: 'mode_direct' }],
    ['an unknown setting', 'reglage:langue=en', { genre: 'aucun' }],
    ['a setting without value', 'reglage:taille', { genre: 'aucun' }],
    ['a screen of the interface', '#/m/7/univers', { genre: 'ecran', route: { nom: 'Univers', m: '7' } }],
    ['the home page', '#/', { genre: 'ecran', route: { nom: 'Accueil' } }],
    ['an address that names no screen', '#/m/7/nulle-part/9', { genre: 'aucun' }],
    ['a web address', 'https://exemple.org/', { genre: 'aucun' }],
    ['a script', 'javascript:alert(1)', { genre: 'aucun' }],
    ['no link', null, { genre: 'aucun' }],
  ])('%s', (_cas, lien, attendu) => {
    expect(lire_lien(lien)).toEqual(attendu);
  });
});

const action = (a: Partial<ActionAgent>): ActionAgent => ({
  id: '1',
  outil: 'creer_chapitre',
  nom: 'Le duel',
  ou: null,
  note: null,
  lien: null,
  etat: 'fait',
  ...a,
});

describe('action lines', () => {
  it.each<[string, Partial<ActionAgent>, string]>([
    ['a tool with its own line', {}, 'Chapitre « Le duel » créé'],
    ['a tool without one', { outil: 'outil_inconnu' }, 'Action : Le duel'],
    ['a navigation', { outil: 'aller_univers', nom: "l'univers", etat: 'navigation' }, "Je t'emmène dans l'univers"],
  ])('%s', (_cas, a, attendu) => {
    expect(ligne_resultat(action(a), t, si)).toBe(attendu);
  });

  // A way to a screen says the screen's title in the author's language, never its internal name;
  // a way to one element keeps the element's name.
  const t_en = (cle: string, v?: Record<string, string | number>) => traduire(cle, v, 'en');
  const si_en = (cle: string) => traduire_si(cle, 'en');
  it.each<[string, Partial<ActionAgent>, string]>([
    ['by hand, to a screen', { outil: 'faire_a_la_main', nom: 'univers', lien: '#/m/1/univers' }, 'Taking you to World'],
    ['by hand, to the project sheet', { outil: 'faire_a_la_main', nom: 'projet', lien: '#/m/1/profil' }, 'Taking you to Project sheet'],
    ['the way tool, to a screen', { outil: 'aller', nom: 'Univers › Carte', lien: '#/m/1/univers/carte' }, 'Taking you to Map'],
    ['the way tool, to an element', { outil: 'aller', nom: 'Rin', lien: '#/m/1/personnages/5' }, 'Taking you to Rin'],
    [
      'a setting',
      { outil: 'reglage_theme_sombre', nom: 'Passer au thème sombre', lien: 'reglage:theme=sombre' },
      'Taking you to Passer au thème sombre',
    ],
    ['no link', { outil: 'faire_a_la_main', nom: 'univers', lien: null }, 'Taking you to univers'],
  ])('a navigation in English: %s', (_cas, a, attendu) => {
    expect(ligne_resultat(action({ etat: 'navigation', ...a }), t_en, si_en)).toBe(attendu);
  });

  it.each<[string | null, string]>([
    ['chapitre', 'Supprimer le chapitre « Le duel » ?'],
    ['inconnu', "Supprimer l'élément « Le duel » ?"],
    [null, "Supprimer l'élément « Le duel » ?"],
  ])('a deletion of a %s', (ou, attendu) => {
    expect(question_suppression(action({ etat: 'a_confirmer', ou }), t, si)).toBe(attendu);
  });

  const fil = (actions: Partial<ActionAgent>[]): FilAgent => ({
    repliques: [
      {
        id: '1',
        demande: '',
        ecran: '',
        reponse: '',
        reponse_cle: null,
        question: null,
        cree_le: '',
        choix: [],
        choix_pris: null,
        actions: actions.map((a, i) => action({ id: String(i), ...a })),
      },
    ],
    plus_anciennes: 0,
    proposes: 0,
    aller: null,
  });
  const etats = (e: ActionAgent['etat'][]) => fil(e.map((etat) => ({ etat })));

  // The agent's fixed answers (no model answered) are said in the author's language, as read and
  // as heard; its other answers as written.
  it.each<[string, string, RepliqueAgent['reponse_cle'], ActionAgent['etat'][], string]>([
    ['no model', 'Aucune IA…', { cle: 'aide.sans_modele', valeur: '' }, ['navigation'], '🔌 No AI is connected'],
    ['the quota', 'Le quota…', { cle: 'aide.quota', valeur: '' }, ['navigation'], "⏳ Today's free AI quota is used up"],
    ['no answer', "L'IA…", { cle: 'aide.sans_reponse', valeur: '' }, ['navigation'], "⚠️ The AI didn't answer"],
    ["the model's words", 'Voilà **le chapitre**.', null, ['fait'], 'Voilà **le chapitre**.'],
    ['a deletion decided', BILAN_A_CONFIRMER, null, ['fait'], ''],
  ])('an answer in English: %s', (_cas, reponse, reponse_cle, e, debut) => {
    const r = { ...etats(e).repliques[0], reponse, reponse_cle };
    expect(reponse_dite(r, 'en').startsWith(debut)).toBe(true);
    expect(reponse_dite(r, 'en') === '').toBe(debut === '');
  });

  it('sees a change only in actions done or undone since the last thread', () => {
    expect(a_change(etats(['fait']), etats(['fait']))).toBe(false);
    expect(a_change(etats(['a_confirmer']), etats(['fait']))).toBe(true);
    expect(a_change(etats(['fait']), etats(['annule']))).toBe(true);
    expect(a_change(etats([]), etats(['refuse', 'navigation']))).toBe(false);
  });

  const theme = { lien: 'reglage:theme=sombre' };
  it.each<[string, FilAgent | null, FilAgent, ReturnType<typeof reglages_nouveaux>]>([
    ['a setting opened by a command', null, fil([{ ...theme, etat: 'navigation' }]), [{ cle: 'theme', valeur: 'sombre' }]],
    ['a setting done', etats([]), fil([{ ...theme, etat: 'fait' }]), [{ cle: 'theme', valeur: 'sombre' }]],
    ['a setting refused', null, fil([{ ...theme, etat: 'refuse' }]), []],
    ['a setting already applied', fil([{ ...theme, etat: 'navigation' }]), fil([{ ...theme, etat: 'navigation' }]), []],
    ['direct mode is not a setting the agent sets', null, fil([{ lien: 'reglage:mode_direct=1', etat: 'navigation' }]), []],
    ['a screen link', null, fil([{ lien: '#/m/1/histoire', etat: 'fait' }]), []],
  ])('settings to apply: %s', (_cas, avant, apres, attendu) => {
    expect(reglages_nouveaux(avant, apres)).toEqual(attendu);
  });
});

const param = (p: Partial<ParamCommande>): ParamCommande => ({
  cle: 'nom',
  nom_fr: 'nom',
  nom_en: 'name',
  sorte: { genre: 'texte' },
  requis: true,
  ...p,
});
const commande = (c: Partial<CommandeAgent>): CommandeAgent => ({
  nom: 'creer_chapitre',
  libelle_fr: 'Créer un chapitre',
  libelle_en: 'Create a chapter',
  params: [param({}), param({ cle: 'position', nom_fr: 'position', nom_en: 'position', sorte: { genre: 'nombre' }, requis: false })],
  exemple: '',
  recherche: '',
  action: { genre: 'creer', objet: 2 },
  destructif: false,
  lecture_seule: false,
  ecran: 2,
  ...c,
});

describe('launching a command', () => {
  const suppression = commande({ nom: 'supprimer_chapitre', destructif: true, params: [param({ cle: 'cible' })] });
  it.each<[string, CommandeAgent, Record<string, string>, boolean, ReturnType<typeof preparer_lancement>]>([
    [
      'fields trimmed, empty ones left out',
      commande({}),
      { nom: '  Le duel ' },
      false,
      { ok: true, params: { nom: 'Le duel' }, confirme: false },
    ],
    [
      'a number read',
      commande({}),
      { nom: 'Le duel', position: '2' },
      false,
      { ok: true, params: { nom: 'Le duel', position: 2 }, confirme: false },
    ],
    [
      'a number that does not read',
      commande({}),
      { nom: 'a', position: 'deux' },
      false,
      { ok: false, refus: 'pal.nombre', param: commande({}).params[1] },
    ],
    ['a required field missing', commande({}), { nom: '  ' }, false, { ok: false, refus: 'pal.requis', param: commande({}).params[0] }],
    ['a deletion without its box', suppression, { cible: 'Le duel' }, false, { ok: false, refus: 'pal.confirmer_requis' }],
    ['a deletion confirmed', suppression, { cible: 'Le duel' }, true, { ok: true, params: { cible: 'Le duel' }, confirme: true }],
    ['a box means nothing elsewhere', commande({}), { nom: 'x' }, true, { ok: true, params: { nom: 'x' }, confirme: false }],
  ])('%s', (_cas, c, valeurs, confirme, attendu) => {
    expect(preparer_lancement(c, valeurs, confirme)).toEqual(attendu);
  });

  it('labels commands in the catalogue language, else from the dictionaries, else in English', () => {
    const c = commande({ nom: 'commande_sans_traduction' });
    expect(libelle_commande(c, 'fr', si)).toBe('Créer un chapitre');
    expect(libelle_commande(c, 'en', si)).toBe('Create a chapter');
    expect(libelle_commande(c, 'de', () => undefined)).toBe('Create a chapter');
    expect(libelle_commande(c, 'de', (k) => (k === 'cmd.commande_sans_traduction' ? 'Kapitel anlegen' : undefined))).toBe(
      'Kapitel anlegen',
    );
    expect(libelle_param(param({}), 'it', (k) => (k === 'prm.name' ? 'nome' : undefined))).toBe('nome');
  });
});

describe('screen sentences', () => {
  const niveau = (p: Partial<PageNiveau>) =>
    ({ place: { niveau: 'chapitre', id: '4' }, titre: 'Le duel', numero: null, total: 9, idees: [], resume: '', ...p }) as PageNiveau;
  it.each<[string, string, string]>([
    ['a level page alone', lieu_niveau(niveau({})), 'Page chapitre « Le duel » de la carte du monde (mode Histoire).'],
    [
      'a level page with its number, ideas and summary',
      lieu_niveau(niveau({ numero: 3, idees: [{}, {}] as PageNiveau['idees'], resume: ' Rin perd. ' })),
      "Page chapitre « Le duel » de la carte du monde (mode Histoire). Chapitre 3 sur 9. 2 idée(s) rangée(s) ici. Résumé de l'auteur : Rin perd.",
    ],
    [
      'characters and their links',
      lieu_personnages('Kiri', {
        personnages: [{ fiche: { id: '1', nom: 'Rin' } }, { fiche: { id: '2', nom: 'Kai' } }],
        relations: [{ de: '1', vers: '2', nature: 'rivaux' }],
        chronologie: [{}],
      } as unknown as Cartographie),
      'Écran Personnages du manga Kiri, cartes et réseau : 2 personnage(s) (Rin, Kai), 1 relation(s) (Rin – Kai : rivaux) ; 1 arc(s)',
    ],
    [
      'the story map and its pawn',
      lieu_histoire({
        manga: { id: '1', titre: 'Kiri' },
        parties: [],
        arcs: [{ chapitres: [{ id: '5', titre: "L'arrivée" }] }],
        courant: '5',
      } as unknown as Monde),
      "Carte du monde du mode Histoire, manga « Kiri » : 0 partie(s), 1 arc(s), 1 chapitre(s). Le pion est sur : L'arrivée.",
    ],
  ])('%s', (_cas, phrase, attendu) => {
    expect(phrase).toBe(attendu);
  });

  it("takes the screen's own sentence first, else names the screen by its title", async () => {
    // The settings screen reads nothing here: no request leaves for it.
    expect(await lieu_lu({ nom: 'Reglages' })).toBe('Écran « Réglages »');
    const fin = createRoot((fin) => {
      decrire_ecran(() => 'Réglages, section du son');
      return fin;
    });
    expect(await lieu_lu({ nom: 'Reglages' })).toBe('Réglages, section du son');
    fin();
    expect(await lieu_lu({ nom: 'Reglages' })).toBe('Écran « Réglages »');
  });
});
