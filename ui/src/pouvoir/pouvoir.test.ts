import { describe, expect, it } from 'vitest';
import type { Alerte, Branche, Embleme, FichePouvoir, Regle, Rubrique, Systeme, Technique, Utilisateur } from '../api/pouvoir';
import { construire_arbre, par_personnage, parents_possibles, type NoeudArbre } from './arbre';
import { grouper_alertes } from './alertes';
import { chercher_symboles, editer_embleme, image_sure, image_trop_lourde, lettre_chemins, lire_index, plier } from './embleme';
import { ajouter_idee, basculer_acces, garder_coches, lire_coches, premiere_ouverte, progression, QUESTIONS } from './guide';
import { disposer_roue, matrice, peser, puissance } from './schemas';

const systeme = (x: Partial<Systeme> = {}): Systeme => ({
  id: '1',
  nom: 'Souffle',
  nature: 'magie',
  durete: 'melange',
  acces: [],
  couleur: 0,
  schema: 'flux',
  resume: '',
  source: '',
  canal: '',
  effet: '',
  cout: '',
  limites: '',
  contre: '',
  progression: '',
  impact: '',
  guide_fini: false,
  paliers: [],
  lore_id: null,
  embleme: { symbole: '', couleur: '', cadre: 'rond', contour: 'plein', image: '' },
  version: 'v1',
  ...x,
});
const technique = (id: string, x: Partial<Technique> = {}): Technique => ({
  id,
  systeme_id: '1',
  branche_id: null,
  nom: `T${id}`,
  effet: '',
  cout: '',
  limite: '',
  palier: 0,
  vue_au: null,
  decide_au: null,
  version: 'v1',
  ...x,
});
const utilisateur = (id: string, x: Partial<Utilisateur> = {}): Utilisateur => ({
  id,
  systeme_id: '1',
  fiche_id: '10',
  branche_id: null,
  palier: 0,
  montees: [],
  techniques: [],
  version: 'v1',
  ...x,
});
const branche = (id: string): Branche => ({ id, systeme_id: '1', nom: `B${id}`, description: '', version: 'v1' });

describe('the wheel', () => {
  it('puts the branches around the circle from the top, clockwise, with their technique counts', () => {
    const { noeuds } = disposer_roue(
      [branche('1'), branche('2'), branche('3'), branche('4')],
      [technique('7', { branche_id: '2' })],
      [],
      100,
    );
    expect(noeuds.map((n) => [n.x, n.y, n.techniques])).toEqual([
      [0, -100, 0],
      [100, 0, 1],
      [0, 100, 0],
      [-100, 0, 0],
    ]);
    expect(disposer_roue([], [], [], 100).noeuds).toEqual([]);
  });

  it('links two branches once per user reaching both, through their branch or a technique', () => {
    const techniques = [technique('7', { branche_id: '2' }), technique('8', { branche_id: '3' }), technique('9', { branche_id: '99' })];
    const users = [
      utilisateur('1', { branche_id: '1', techniques: ['7'] }),
      utilisateur('2', { techniques: ['7', '8', '9'] }),
      utilisateur('3', { branche_id: '2', techniques: ['7'] }),
    ];
    const { affinites } = disposer_roue([branche('1'), branche('2'), branche('3')], techniques, users, 50);
    expect(affinites).toEqual([
      { a: '1', b: '2', poids: 1 },
      { a: '2', b: '3', poids: 1 },
    ]);
  });
});

describe('the balance', () => {
  const interdit: Regle = { id: '1', systeme_id: '1', texte: 'Pas les morts', sorte: 'interdit', version: 'v1' };
  it.each([
    ['nothing at all', systeme(), [], [], 'equilibre'],
    ['an effect and no price', systeme({ effet: 'Voler', limites: 'Une heure' }), [], [], 'gratuit'],
    ['a price on one technique of two', systeme(), [technique('1', { cout: 'Du sang' }), technique('2')], [], 'penche'],
    ['a price and a prohibition', systeme(), [technique('1', { cout: 'Du sang' }), technique('2')], [interdit], 'equilibre'],
    ['lines of price and limits', systeme({ effet: 'a\nb\nc', cout: 'x\n\ny', limites: 'z' }), [], [], 'equilibre'],
    ['another system’s technique', systeme({ effet: 'a', cout: 'b' }), [technique('1', { systeme_id: '2' })], [], 'equilibre'],
  ])('%s', (_, s, ts, rs, verdict) => {
    expect(peser(s, ts as Technique[], rs as Regle[]).verdict).toBe(verdict);
  });
});

describe('the power diagram', () => {
  it.each([
    ['no rise', utilisateur('1', { palier: 2 }), 2, 2, false],
    ['a rise with its reason', utilisateur('1', { montees: [{ chapitre: null, palier: 3, raison: 'Le deuil' }] }), 0, 3, false],
    ['a rise without reason', utilisateur('1', { palier: 1, montees: [{ chapitre: null, palier: 4, raison: ' ' }] }), 1, 4, true],
    [
      'a fall then a climb back without reason',
      utilisateur('1', {
        palier: 3,
        montees: [
          { chapitre: null, palier: 1, raison: '' },
          { chapitre: null, palier: 2, raison: '' },
        ],
      }),
      3,
      3,
      true,
    ],
    ['a fall alone', utilisateur('1', { palier: 3, montees: [{ chapitre: null, palier: 1, raison: '' }] }), 3, 3, false],
  ])('%s', (_, u, debut, haut, sans_raison) => {
    const [l] = puissance([u], [{ id: '10', nom: 'Rin', role: '' }]);
    expect([l.nom, l.debut, l.haut, l.sans_raison]).toEqual(['Rin', debut, haut, sans_raison]);
  });
});

describe('the interaction matrix', () => {
  it('gives each ordered pair its nature, "aucune" when unset and nothing on the diagonal', () => {
    const m = matrice(
      [systeme({ id: '1' }), systeme({ id: '2' })],
      [{ id: '5', de: '2', vers: '1', nature: 'contre', note: 'n', version: 'v1' }],
    );
    expect(m.map((l) => l.map((c) => c.nature))).toEqual([
      [null, 'aucune'],
      ['contre', null],
    ]);
    expect(m[1][0].note).toBe('n');
  });
});

describe('the warnings', () => {
  const a = (sorte: string, champs: Record<string, string | number>): Alerte => ({
    sorte,
    systeme_id: typeof champs.systeme_id === 'string' ? champs.systeme_id : null,
    champs,
  });
  it('go to their system in order, the interactions ones to both systems they name', () => {
    const alertes = [
      a('sans_cout', { systeme_id: '1', nom: 'Souffle' }),
      a('interactions_contraires', { a: 'Souffle', b: 'Lames' }),
      a('technique_gratuite', { systeme_id: '2', technique_id: '9', nom: 'Coupe' }),
      a('sans_limite', { systeme_id: '3', nom: 'Parti' }),
    ];
    const { par_systeme, communes } = grouper_alertes(alertes, [
      { id: '1', nom: 'Souffle' },
      { id: '2', nom: 'Lames' },
    ]);
    expect(par_systeme.get('1')!.map((x) => x.cle)).toEqual(['pv.alerte.sans_cout', 'pv.alerte.interactions_contraires']);
    expect(par_systeme.get('2')!.map((x) => x.cible)).toEqual(['pv-matrice', 'pv-technique-9']);
    expect(communes.map((x) => x.alerte.sorte)).toEqual(['interactions_contraires']);
    expect(par_systeme.has('3')).toBe(false);
  });
  it.each([
    ['montee_sans_raison', { systeme_id: '1', utilisateur_id: '4', perso: 'Rin', de: 0, a: 2 }, 'pv-utilisateur-4'],
    [
      'au_dessus_du_palier',
      { systeme_id: '1', utilisateur_id: '5', perso: 'Rin', technique: 'x', requis: 3, atteint: 1 },
      'pv-utilisateur-5',
    ],
    ['regles_contraires', { systeme_id: '1', a: 'x', b: 'y' }, 'pv-regles'],
    ['sans_contre', { systeme_id: '1', nom: 'S' }, 'pv-fiche'],
  ])('%s leads to %s', (sorte, champs, cible) => {
    expect(grouper_alertes([a(sorte, champs)], [{ id: '1', nom: 'S' }]).par_systeme.get('1')![0].cible).toBe(cible);
  });
});

describe('the guided path', () => {
  it('counts the answered questions and opens on the first one left', () => {
    expect(progression(systeme())).toBe(0);
    const s = systeme({ source: 'Le sang', acces: ['inne'], canal: '  ' });
    expect(progression(s)).toBe(2);
    expect(QUESTIONS[premiere_ouverte(s)].cle).toBe('canal');
    const plein = systeme({
      source: 'a',
      acces: ['appris'],
      canal: 'b',
      effet: 'c',
      cout: 'd',
      limites: 'e',
      contre: 'f',
      progression: 'g',
      impact: 'h',
      resume: 'i',
    });
    expect(progression(plein)).toBe(QUESTIONS.length);
    expect(premiere_ouverte(plein)).toBe(0);
  });
  it.each([
    ['', 'Le sang', 'Le sang'],
    ['Les étoiles  ', 'Le sang', 'Les étoiles\nLe sang'],
    ['Le sang\nLes étoiles', 'Le sang', 'Le sang\nLes étoiles'],
  ])('an idea picked into %j', (avant, idee, apres) => {
    expect(ajouter_idee(avant, idee)).toBe(apres);
  });
  it('toggles several access kinds in the order of the list', () => {
    expect(basculer_acces(['inne'], 'appris')).toEqual(['appris', 'inne']);
    expect(basculer_acces(['appris', 'inne'], 'appris')).toEqual(['inne']);
  });
  it("keeps a system's ticks on this device until they are forgotten, apart from another system's", () => {
    const stock = new Map<string, string>();
    const s = {
      getItem: (k: string) => stock.get(k) ?? null,
      setItem: (k: string, v: string) => void stock.set(k, v),
      removeItem: (k: string) => void stock.delete(k),
    };
    expect(lire_coches('7', '1', s)).toBeNull();
    garder_coches('7', '1', ['contrat'], s);
    garder_coches('7', '2', [], s);
    expect(lire_coches('7', '1', s)).toEqual(['contrat']);
    // No tick left is a choice too.
    expect(lire_coches('7', '2', s)).toEqual([]);
    expect(lire_coches('8', '1', s)).toBeNull();
    garder_coches('7', '1', null, s);
    expect(lire_coches('7', '1', s)).toBeNull();
    // What another build or a hand left there: known kinds only, in the list's order, or nothing.
    for (const [brut, lu] of [
      ['["inne","autre","appris","appris"]', ['appris', 'inne']],
      ['{"acces":["inne"]}', null],
      ['pas du JSON', null],
    ] as const) {
      stock.set('zarn-guide-acces:7:1', brut);
      expect(lire_coches('7', '1', s)).toEqual(lu);
    }
  });
});

describe('the emblem editor', () => {
  const index = lire_index({
    auteurs: ['x'],
    icones: [
      ['fire-axe', 0, 'fire axe', 'feu hache', 'armes'],
      ['eye-target', 0, 'eye target', 'œil cible', 'corps'],
      ['3d-hammer', 0, '3d hammer', '3d marteau', 'objets'],
      ['broken', 0],
      ['blood', 0, 'blood', 'sang', 'corps'],
    ],
  });
  it.each([
    ['feu', null, ['fire-axe']],
    ['OEIL', null, ['eye-target']],
    ['Œil cible', 'corps', ['eye-target']],
    ['sang', 'armes', []],
    ['', 'corps', ['eye-target', 'blood']],
    ['  ', null, ['fire-axe', 'eye-target', '3d-hammer', 'blood']],
  ] as const)('search %j in %s', (recherche, cat, noms) => {
    expect(chercher_symboles(index, recherche, cat, 10).map((i) => i.nom)).toEqual(noms);
  });
  it('stops at the maximum', () => {
    expect(chercher_symboles(index, '', null, 2)).toHaveLength(2);
  });
  it.each([
    ['fire-axe', 'f'],
    ['3d-hammer', '0'],
    ['9-lives', '0'],
  ])('the paths of %s are in file %s', (nom, c) => {
    expect(lettre_chemins(nom)).toBe(c);
  });
  it('accepts a picture of 307,200 bytes and refuses one byte more', () => {
    expect(image_trop_lourde(307_200)).toBe(false);
    expect(image_trop_lourde(307_201)).toBe(true);
  });
  it.each([
    ['data:image/png;base64,AAAA', true],
    ['data:image/svg+xml;base64,PHN2Zz4=', true],
    ['data:text/html;base64,AAAA', false],
    ['javascript:alert(1)', false],
    ['data:image/png;base64,AA"onerror=x', false],
    ['https://exemple.test/a.png', false],
  ])('%s is a safe picture: %s', (src, sure) => {
    expect(image_sure(src)).toBe(sure);
  });
  const e: Embleme = { symbole: 'blood', couleur: '#112233', cadre: 'rond', contour: 'plein', image: '' };
  it.each([
    [{ genre: 'symbole', nom: 'fire-axe' }, { symbole: 'fire-axe' }],
    [{ genre: 'couleur', couleur: '#A0B0C0' }, { couleur: '#a0b0c0' }],
    [{ genre: 'couleur', couleur: 'red' }, {}],
    [{ genre: 'cadre', cadre: 'hexagone' }, { cadre: 'hexagone' }],
    [{ genre: 'contour', contour: 'pointille' }, { contour: 'pointille' }],
    [
      { genre: 'image', image: 'data:image/png;base64,AA' },
      { image: 'data:image/png;base64,AA', symbole: '' },
    ],
    [{ genre: 'image', image: 'data:text/plain,AA' }, {}],
  ] as const)('edit %j', (edition, change) => {
    expect(editer_embleme(e, edition)).toEqual({ ...e, ...change });
  });
  it('drops the picture when a symbol is chosen', () => {
    expect(editer_embleme({ ...e, symbole: '', image: 'data:image/png;base64,AA' }, { genre: 'symbole', nom: 'blood' })).toEqual(e);
  });
  it('folds accents and ligatures', () => {
    expect(plier('Œil Éclair')).toBe('oeil eclair');
  });
});

describe('the free tree', () => {
  const r = (id: string, parent_id: string | null, rang = 0): Rubrique => ({
    id,
    systeme_id: '1',
    parent_id,
    nom: `R${id}`,
    regle: '',
    rang,
    valeurs: {},
    embleme: { symbole: '', couleur: '', cadre: 'rond', contour: 'plein', image: '' },
    a_image: false,
  });
  const f = (id: string, rubrique_id: string | null, porteurs: string[] = [], rang = 0): FichePouvoir => ({
    id,
    systeme_id: '1',
    rubrique_id,
    nom: `F${id}`,
    fiche_id: porteurs[0] ?? null,
    porteurs,
    valeurs: {},
    a_image: false,
    rang,
    embleme: { symbole: '', couleur: '', cadre: 'rond', contour: 'plein', image: '' },
  });
  const forme = (n: NoeudArbre): unknown => [n.rubrique.id, n.enfants.map(forme), n.fiches.map((x) => x.id)];

  it('nests the rubriques by rank, and keeps orphans and loops at the top', () => {
    const { racines, libres } = construire_arbre(
      [r('1', null, 1), r('2', null, 0), r('3', '1'), r('4', '99'), r('5', '6'), r('6', '5')],
      [f('10', '3'), f('11', null), f('12', '42'), f('13', '3', [], -1)],
    );
    expect(racines.map(forme)).toEqual([
      ['2', [], []],
      ['4', [], []],
      ['5', [], []],
      ['6', [], []],
      ['1', [['3', [], ['13', '10']]], []],
    ]);
    expect(libres.map((x) => x.id)).toEqual(['11', '12']);
  });

  it('offers as parents every rubrique but the one moved and those below it', () => {
    const toutes = [r('1', null), r('2', '1'), r('3', '2'), r('4', null)];
    expect(parents_possibles(toutes, '2').map((x) => x.id)).toEqual(['1', '4']);
    expect(parents_possibles(toutes, '1').map((x) => x.id)).toEqual(['4']);
  });

  it('groups the sheets by holder in the order of the characters, then those held by nobody', () => {
    const persos = [
      { id: '7', nom: 'Rin', role: '' },
      { id: '8', nom: 'Kaze', role: '' },
    ];
    const g = par_personnage([f('1', null, ['8', '7']), f('2', null, ['8']), f('3', null, ['99']), f('4', null)], persos);
    expect(g.map((x) => [x.personnage?.nom ?? null, x.fiches.map((y) => y.id)])).toEqual([
      ['Rin', ['1']],
      ['Kaze', ['1', '2']],
      [null, ['3', '4']],
    ]);
  });
});
