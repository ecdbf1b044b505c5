// The screen sentences stay French whatever the interface language: the agent reads them as the
// program's own description of the screen.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { lieu_outil } from '../atelier/lieu';
import { mission_par_cle, monde_par_numero } from '../campagne/catalogue';
import { lieu_mission, lieu_monde } from '../campagne/lieu';
import { choisir_langue, oublier_langue } from '../langue';
import type { FicheAvecIdees, Recap } from '../api/idees';
import type { EtatPouvoir, Systeme } from '../api/pouvoir';
import type { CarteLue, CarteMonde, EtatStylesIa, FicheLore, ImageLore, Univers } from '../api/univers';
import { lieu_fiche, lieu_recap, lieu_reserve, lieu_seance } from '../idees/lieu';
import { lieu_nouvelle } from '../nouvelle/lieu';
import { QUESTIONS } from '../pouvoir/guide';
import { lieu_guide, lieu_pouvoir, lieu_systeme, lieu_vision } from '../pouvoir/lieu';
import { lieu_carte, lieu_chronologie, lieu_etape_monde, lieu_fiche_lore, lieu_styles, lieu_univers } from '../univers/lieu';
import { liste_courte } from './lieu';

// What the power sentence reads of the power state.
const pouvoir = (systemes: string[], alertes: number, propositions: number) =>
  ({
    vision: { relation: 'plusieurs' },
    systemes: systemes.map((nom) => ({ nom })),
    alertes: Array.from({ length: alertes }, () => ({ sorte: 'sans_cout', champs: {} })),
    propositions: Array.from({ length: propositions }, () => ({})),
  }) as unknown as EtatPouvoir;

// Only what the sentences read; the rest of each record is left out.
const noms = (n: number, prefixe: string) => Array.from({ length: n }, (_, i) => `${prefixe}${i + 1}`);
const carte = (c: Partial<CarteMonde> = {}) =>
  ({ zones: [], reperes: [], chemins: [], propositions: [], image: null, style: null, version: 'v1', ...c }) as unknown as CarteLue;
const univers = (u: Partial<Univers> = {}) =>
  ({ fiches: [], eres: [], evenements: [], images: [], monde: {}, incoherences: [], carte: carte(), ...u }) as unknown as Univers;
const image = (id: string, i: Partial<ImageLore>) => ({ id, nom: '', origine: 'import', style: '', parent_id: null, ...i }) as ImageLore;
const fiche_lore = (f: Partial<FicheLore>) =>
  ({ id: '1', genre: 'region', nom: 'Kaze', resume: '', champs: {}, secret: '', ...f }) as FicheLore;
// Every guided answer empty.
const systeme = (s: Partial<Systeme>) =>
  ({
    id: '1',
    nom: 'Souffle',
    nature: 'magie',
    durete: 'dure',
    acces: [],
    paliers: [],
    ...Object.fromEntries(QUESTIONS.filter((q) => q.cle !== 'acces').map((q) => [q.cle, ''])),
    ...s,
  }) as unknown as Systeme;
const de = (systeme_id: string | null) => ({ systeme_id });
const etat_pv = (e: Partial<EtatPouvoir>) =>
  ({ branches: [], techniques: [], utilisateurs: [], regles: [], alertes: [], ...e }) as unknown as EtatPouvoir;
const ia = (e: Partial<EtatStylesIa>) =>
  ({ connecte: true, modele: 'texte', modele_image: 'img-1', sait_images: true, modeles_images: [], erreur: null, ...e }) as EtatStylesIa;

describe('screen sentences in an English interface', () => {
  beforeAll(() => choisir_langue('en'));
  afterAll(() => {
    localStorage.clear();
    oublier_langue();
  });

  it.each<[string, () => string, string]>([
    [
      'the first question of a new project',
      () => lieu_nouvelle(0),
      'Créer une histoire, question 1 sur 5 : Pour qui ? (choix en cartes, « Je ne sais pas encore » possible)',
    ],
    [
      'the last question',
      () => lieu_nouvelle(4),
      'Créer une histoire, question 5 sur 5 : Qui est le héros ? (choix en cartes, « Je ne sais pas encore » possible)',
    ],
    ['the title page has none', () => lieu_nouvelle(5), ''],
    ['a workshop tool', () => lieu_outil('symboles'), 'Mode Histoire, Atelier, outil « Symboles ».'],
    ['a campaign world', () => lieu_monde(monde_par_numero(1)!), 'Mode Histoire, campagne, monde 1 : La prémisse.'],
    [
      'a campaign mission',
      () => lieu_mission(mission_par_cle('premisse.phrase')!, 'passee'),
      "Mode Histoire, campagne, monde 1, mission « L'histoire en une phrase » (Passée).",
    ],
    [
      'the power mode',
      () => lieu_pouvoir(pouvoir(['Souffle', 'Sceaux'], 1, 3)),
      "Mode Système de pouvoir : magie et pouvoir = Plusieurs systèmes ; 2 système(s) (Souffle, Sceaux) ; 1 point(s) à vérifier ; 3 proposition(s) de l'agent en attente",
    ],
    [
      'an idea sheet with nothing filed',
      () => lieu_fiche({ fiche: { nom: 'Aki' }, idees: [] } as unknown as FicheAvecIdees),
      'Fiche brute de Aki : 0 idée(s) rangée(s)',
    ],
    [
      'an idea sheet with its ideas',
      () => lieu_fiche({ fiche: { nom: 'Aki' }, idees: [{ texte: 'a peur du feu' }, { texte: 'ment' }] } as unknown as FicheAvecIdees),
      'Fiche brute de Aki : 2 idée(s) rangée(s) (a peur du feu ; ment)',
    ],
    [
      'an idea burst',
      () => lieu_seance('Kiri', 3),
      "Séance d'idées en vrac du manga « Kiri ». 3 idée(s) notée(s) ; rien n'est rangé avant le récap.",
    ],
    [
      'a recap before filing',
      () => lieu_recap({ seance: { jour: '2026-03-01' }, actions: [{}, {}] } as unknown as Recap, false),
      "Récap de la séance du 1er mars : 2 idée(s) à ranger, rien n'est rangé avant l'accord de l'auteur.",
    ],
    [
      'a recap once filed',
      () => lieu_recap({ seance: { jour: '2026-03-01' }, actions: [{}, {}] } as unknown as Recap, true),
      "Récap de la séance du 1er mars : 0 idée(s) à ranger, rien n'est rangé avant l'accord de l'auteur.",
    ],
    ['the reserve', () => lieu_reserve('Kiri', 4), "Réserve d'idées du manga Kiri : 4 idée(s) validée(s) sans place"],
    [
      'the universe of an empty project',
      () => lieu_univers(univers()),
      "Mode Univers & Lore, vue d'ensemble (la carte du monde au centre) : 0 fiche(s) du monde (aucun), 0 ère(s), 0 événement(s), " +
        'carte : 0 région(s) et 0 repère(s), parcours guidé : 0 étape(s) faite(s) sur 12, prochaine : Le cœur du monde, 0 point(s) à vérifier',
    ],
    [
      'the universe with many sheets and the first step done',
      () =>
        lieu_univers(
          univers({
            fiches: noms(10, 'F').map((nom) => fiche_lore({ nom })),
            monde: { 'coeur.1': 'a', 'coeur.2': 'b', 'terre.1': 'c' },
            carte: carte({ zones: [{}] as CarteMonde['zones'] }),
            incoherences: [{ sorte: 'x' }],
          }),
        ),
      "Mode Univers & Lore, vue d'ensemble (la carte du monde au centre) : 10 fiche(s) du monde (F1, F2, F3, F4, F5, F6, F7, F8, et 2 autre(s)), " +
        '0 ère(s), 0 événement(s), carte : 1 région(s) et 0 repère(s), parcours guidé : 1 étape(s) faite(s) sur 12, ' +
        'prochaine : La terre et le relief, 1 point(s) à vérifier',
    ],
    [
      'a lore sheet just created',
      () => lieu_fiche_lore(fiche_lore({})),
      'Fiche de lore « Kaze » (Région) du mode Univers, jauge 11 %. Réponses : aucune',
    ],
    [
      'a lore sheet with answers',
      () => lieu_fiche_lore(fiche_lore({ genre: 'faction', nom: 'Lames', champs: { but: ' régner ', chef: '' }, secret: 'ruinés' })),
      'Fiche de lore « Lames » (Faction) du mode Univers, jauge 22 %. Réponses : ' +
        'Que veut cette faction, au fond ? → « régner » ; Son secret (pour toi seul) → « ruinés »',
    ],
    [
      'a world path step',
      () => lieu_etape_monde(1, 'Le vent parle', ''),
      "Mode Univers, parcours guidé, étape 1 sur 12 « Le cœur du monde ». Questions : 1) Qu'est-ce qui rend ton monde unique, " +
        'en une phrase ? → « Le vent parle » ; 2) Quelle règle de ton monde ne se brise jamais ? → «  »',
    ],
    [
      'the map editor',
      () =>
        lieu_carte(
          carte({
            zones: [{ nom: 'Nord' }] as CarteMonde['zones'],
            chemins: [{}, {}] as CarteMonde['chemins'],
            propositions: [{}] as CarteMonde['propositions'],
          }),
          'punaise',
        ),
      "Éditeur de la carte du monde (mode Univers) : 1 région(s) (Nord), 0 repère(s) (aucun), 2 chemin(s), 1 proposition(s) de l'agent en attente. Outil en main : Punaise.",
    ],
    [
      'map styles with nothing imported',
      () => lieu_styles(univers(), undefined),
      "Styles de la carte du monde (mode Univers) : original aucun, 0 style(s) gardé(s), style montré : aucun. IA d'images : pas encore lue",
    ],
    [
      'map styles with a kept style shown',
      () =>
        lieu_styles(
          univers({
            carte: carte({ image: '1', style: '2' }),
            images: [image('1', {}), image('2', { origine: 'style', style: 'parchemin', parent_id: '1' }), image('3', { parent_id: '9' })],
          }),
          ia({ modeles_images: [{ id: 'img-1', nom: 'Pinceau' }] as EtatStylesIa['modeles_images'] }),
        ),
      "Styles de la carte du monde (mode Univers) : original « Ton dessin », 1 style(s) gardé(s), style montré : Parchemin. IA d'images : branchée (Pinceau)",
    ],
    [
      'map styles with a model that cannot draw',
      () => lieu_styles(univers({ carte: carte({ image: '1' }), images: [image('1', { nom: 'ile.png' })] }), ia({ sait_images: false })),
      "Styles de la carte du monde (mode Univers) : original « ile.png », 0 style(s) gardé(s), style montré : l'original. IA d'images : branchée, sans modèle qui dessine",
    ],
    [
      'the world chronology',
      () =>
        lieu_chronologie(
          univers({
            eres: [{ nom: 'Âge des cendres' }] as Univers['eres'],
            evenements: [{ titre: 'La chute', annee: -12 }] as Univers['evenements'],
          }),
        ),
      'Chronologie du monde (mode Univers) : 1 ère(s) (Âge des cendres), 1 événement(s) (La chute (-12))',
    ],
    [
      'one power system, counting only its own elements',
      () =>
        lieu_systeme(
          etat_pv({
            branches: [de('1'), de('2')] as EtatPouvoir['branches'],
            techniques: [de('1')] as EtatPouvoir['techniques'],
            alertes: [de('1'), de(null)] as EtatPouvoir['alertes'],
          }),
          systeme({ source: 'le vent', acces: ['inne'], paliers: [{ nom: 'I', condition: '' }] }),
          'matrice',
        ),
      'Fiche du système de pouvoir « Souffle » (Magie, Dur) : 2 étape(s) du parcours sur 10, 1 branche(s), 1 technique(s), ' +
        '1 palier(s), 0 utilisateur(s), 0 règle(s), schéma regardé : Matrice, 1 point(s) à vérifier',
    ],
    [
      'the power guided path on a text question',
      () => lieu_guide(systeme({ source: ' le vent ' }), 0),
      "Parcours guidé du système de pouvoir « Souffle » : question 1 sur 10 (« D'où vient ce pouvoir ? »), ce que l'auteur écrit : le vent",
    ],
    [
      'the power guided path on the ways to get it',
      () => lieu_guide(systeme({ acces: ['objet', 'inne'] }), 1),
      "Parcours guidé du système de pouvoir « Souffle » : question 2 sur 10 (« Comment l'obtient-on ? »), ce que l'auteur écrit : Par un objet, Inné",
    ],
    [
      'the vision with nothing written',
      () => lieu_vision({ relation: 'meme', role: '', ton: '', theme: '', fini: false, version: 'v1' }, 1),
      "Parcours guidé du mode Système de pouvoir, vision d'ensemble : question 2 sur 4 (« Quel rôle joue le pouvoir dans ton histoire ? »), " +
        "ce que l'auteur écrit : rien pour l'instant",
    ],
    [
      'the vision on its choice',
      () => lieu_vision({ relation: 'plusieurs', role: '', ton: '', theme: '', fini: false, version: 'v1' }, 0),
      "Parcours guidé du mode Système de pouvoir, vision d'ensemble : question 1 sur 4 (« Ton histoire a-t-elle un seul système de pouvoir, " +
        "ou plusieurs ? »), ce que l'auteur écrit : Plusieurs systèmes",
    ],
    ['a short list whole', () => liste_courte(noms(8, 'n')), 'n1, n2, n3, n4, n5, n6, n7, n8'],
    ['a long list cut', () => liste_courte(noms(9, 'n'), 'aucun', ' ; '), 'n1 ; n2 ; n3 ; n4 ; n5 ; n6 ; n7 ; n8 ; et 1 autre(s)'],
  ])('%s', (_nom, phrase, attendu) => {
    expect(phrase()).toBe(attendu);
  });
});
