import { describe, expect, it } from 'vitest';
import { bloc_agent, rangement, rangement_json, type ActionRecap, type BlocAgent, type Schema } from '../api/idees';
import { ECHEC } from '../api/verif';
import { LANGUES, type LangueInterface } from '../langue';
import { traduire, traduire_nombre } from '../traduction';
import { partager_blocs, vue_bloc, vue_schema, type VueSchema } from './blocs';
import { jour_idee, jour_lisible } from './jours';
import { compte_liste, suite } from './pages';
import { choix_propose, decisions, raison_sans_agent, rangement_choisi } from './recap';
import { lecture_resume } from './resume';

const t = (cle: string) => traduire(cle, undefined, 'fr');

describe('agent blocks', () => {
  it.each<[string, BlocAgent, string[], string | null]>([
    ['reformulation', { type: 'reformulation', texte: 'Un sabre qui parle.' }, ['Un sabre qui parle.'], null],
    ['ce_qui_marche', { type: 'ce_qui_marche', texte: 'Le mystère.' }, ['Le mystère.'], null],
    [
      'point_a_regarder',
      { type: 'point_a_regarder', texte: 'Qui l’a forgé ?', regle: 'Un objet a un prix.' },
      ['À regarder : Qui l’a forgé ?', 'Règle : Un objet a un prix.'],
      null,
    ],
    ['piste', { type: 'piste', texte: 'Le sabre ment.' }, ['Piste : Le sabre ment.'], 'Le sabre ment.'],
    ['question', { type: 'question', texte: 'Pourquoi la nuit ?' }, ['Pourquoi la nuit ?'], null],
    ['markup stays text', { type: 'reformulation', texte: '<b>gras</b>' }, ['<b>gras</b>'], null],
  ])('%s', (_, bloc, lignes, piste) => {
    const v = vue_bloc(bloc, t);
    expect(v.lignes.map((l) => (l.etiquette ?? '') + l.texte)).toEqual(lignes);
    expect(v.piste).toBe(piste);
    expect(v.schema).toBeNull();
    expect(v.classe).toBe(`bloc-${bloc.type}`);
  });

  it.each<[string, Schema, VueSchema]>([
    ['steps', { forme: 'etapes', etapes: ['Il trouve', 'Il perd'] }, { genre: 'etapes', etapes: ['Il trouve', 'Il perd'] }],
    [
      'links by position, a node without link still listed',
      { forme: 'liens', noeuds: ['Aki', 'Bao', 'Kiri'], liens: [{ de: 0, vers: 1, nature: 'trahit' }] },
      { genre: 'liens', fleches: [{ de: 'Aki', vers: 'Bao', nature: 'trahit' }], seuls: ['Kiri'] },
    ],
    [
      'a link to a missing node is left out',
      {
        forme: 'liens',
        noeuds: ['Aki', 'Bao'],
        liens: [
          { de: 0, vers: 5, nature: 'x' },
          { de: 1, vers: 0, nature: 'aime' },
        ],
      },
      { genre: 'liens', fleches: [{ de: 'Bao', vers: 'Aki', nature: 'aime' }], seuls: [] },
    ],
    [
      'comparison',
      {
        forme: 'comparaison',
        colonnes: [
          { titre: 'Lui', points: ['fort'] },
          { titre: 'Elle', points: [] },
        ],
      },
      {
        genre: 'colonnes',
        colonnes: [
          { titre: 'Lui', points: ['fort'] },
          { titre: 'Elle', points: [] },
        ],
      },
    ],
    [
      'before and after',
      { forme: 'avant_apres', avant: 'seul', apres: 'entouré' },
      { genre: 'avant_apres', avant: 'seul', apres: 'entouré' },
    ],
  ])('schema: %s', (_, s, attendu) => {
    expect(vue_schema(s)).toEqual(attendu);
    expect(vue_bloc({ type: 'schema', schema: s }, t).schema).toEqual(attendu);
  });

  it('shows two blocks and the closing question, the rest folded between them', () => {
    const b = (type: 'reformulation' | 'ce_qui_marche' | 'piste' | 'question', texte: string): BlocAgent => ({ type, texte });
    const blocs = [b('reformulation', 'r'), b('ce_qui_marche', 'c'), b('piste', 'p'), b('question', 'q')];
    const textes = (l: BlocAgent[]) => l.map((x) => (x as { texte: string }).texte);
    const { premiers, details, questions } = partager_blocs(blocs);
    expect([textes(premiers), textes(details), textes(questions)]).toEqual([['r', 'c'], ['p'], ['q']]);
    expect(partager_blocs([b('question', 'q')])).toEqual({ premiers: [], details: [], questions: [b('question', 'q')] });
  });

  it.each<[string, unknown, boolean]>([
    ['a text block', { type: 'piste', texte: 'x' }, true],
    ['a schema', { type: 'schema', schema: { forme: 'avant_apres', avant: 'a', apres: 'b' } }, true],
    ['an unknown kind', { type: 'poeme', texte: 'x' }, false],
    ['a point without its rule', { type: 'point_a_regarder', texte: 'x' }, false],
    [
      'a link end that is not a number',
      { type: 'schema', schema: { forme: 'liens', noeuds: [], liens: [{ de: 'a', vers: 0, nature: '' }] } },
      false,
    ],
  ])('reads %s', (_, v, lu) => {
    expect(bloc_agent(v) !== ECHEC).toBe(lu);
  });
});

describe('dates', () => {
  it.each<[string, LangueInterface, string]>([
    ['2026-03-01', 'fr', '1er mars'],
    ['2026-03-07', 'fr', '7 mars'],
    ['2026-03-01', 'en', 'March 1'],
    ['2026-03-07', 'es', '7 de marzo'],
    ['2026-03-07', 'pt', '7 de março'],
    ['2026-03-07', 'de', '7. März'],
    ['2026-03-07', 'it', '7 marzo'],
    ['pas une date', 'fr', 'pas une date'],
  ])('day %s in %s reads %s', (jour, l, attendu) => {
    expect(jour_lisible(jour, l)).toBe(attendu);
  });

  it.each<[string, LangueInterface, string]>([
    ['2026-03-01T12:00:00Z', 'fr', '1er mars'],
    ['2026-12-11T12:30:00Z', 'de', '11. Dezember'],
    ['2026-03-07', 'en', 'March 7'],
    ['hier', 'it', 'hier'],
  ])('idea of %s in %s reads %s', (cree_le, l, attendu) => {
    expect(jour_idee(cree_le, l)).toBe(attendu);
  });
});

describe('paging', () => {
  it.each<[number, number, { n: number; restent: number } | null]>([
    [95, 40, { n: 40, restent: 55 }],
    [55, 40, { n: 15, restent: 15 }],
    [40, 40, null],
    [0, 0, null],
    [41, 40, { n: 1, restent: 1 }],
  ])('%i ideas, %i shown', (total, vues, attendu) => {
    expect(suite(total, vues)).toEqual(attendu);
  });

  it.each<[number, number, string, string]>([
    [95, 40, '', "95 idées, les plus récentes d'abord. Tu en vois 40."],
    [12, 12, '', "12 idées, les plus récentes d'abord."],
    [1, 1, ' sabre ', '1 idée contient « sabre ».'],
    [3, 3, 'sabre', '3 idées contiennent « sabre ».'],
    [0, 0, 'lune', 'Aucune idée ne contient « lune ».'],
  ])('%i ideas, %i shown, search "%s"', (total, vues, cherche, attendu) => {
    const c = compte_liste(total, vues, cherche);
    expect(traduire_nombre(c.prefixe, total, c.valeurs, 'fr')).toBe(attendu);
  });

  it('offers the next page in the author language', () => {
    expect(traduire_nombre('idees.suite', 40, { restent: 55 }, 'fr')).toBe('Voir 40 idées de plus (55 restent)');
    expect(traduire_nombre('idees.suite', 15, { restent: 15 }, 'en')).toBe('Show 15 more ideas (15 left)');
  });
});

describe('recap', () => {
  const idee = (id: string) => ({
    id,
    manga_id: '1',
    texte: `idée ${id}`,
    origine: 'auteur',
    statut: 'carnet',
    cree_le: '2026-03-01T12:00:00Z',
    seance_id: '1',
    fiche_id: null,
  });
  const action = (id: string, r: ActionRecap['rangement']): ActionRecap => ({
    idee: idee(id),
    titre: id,
    rangement: r,
    avis: null,
    regle: null,
    pistes: [],
  });

  it('files every idea in list order, a changed choice included', () => {
    const actions = [
      action('7', { vers: 'fiche', fiche_id: '3' }),
      action('5', { vers: 'nouvelle_fiche', nom: ' Kiri ', genre: 'univers' }),
      action('9', { vers: 'reserve' }),
    ];
    const choix = actions.map((a) => choix_propose(a.rangement));
    choix[2] = { ...choix[2], cle: 'ecarter' };
    const d = decisions(actions, choix);
    expect(d).toEqual({
      ok: true,
      decisions: [
        { idee_id: '7', rangement: { vers: 'fiche', fiche_id: '3' } },
        { idee_id: '5', rangement: { vers: 'nouvelle_fiche', nom: 'Kiri', genre: 'univers' } },
        { idee_id: '9', rangement: { vers: 'ecarter' } },
      ],
    });
    expect(d.ok && d.decisions.map((x) => rangement_json(x.rangement))).toEqual([
      { vers: 'fiche', fiche_id: 3 },
      { vers: 'nouvelle_fiche', nom: 'Kiri', genre: 'univers' },
      { vers: 'ecarter' },
    ]);
  });

  it('names the first new sheet left without a name', () => {
    const actions = [action('1', { vers: 'reserve' }), action('2', { vers: 'reserve' })];
    expect(decisions(actions, [choix_propose({ vers: 'reserve' }), { cle: 'nouvelle', nom: '  ', genre: 'personnage' }])).toEqual({
      ok: false,
      sans_nom: 1,
    });
  });

  // The server says why in French; the screen says it in the author's language.
  it.each(LANGUES)('says why the agent is missing in %s', (l) => {
    const sans_cle = { sans_agent: "L'agent n'est pas branché. Connecte ton IA dans Réglages › Mon IA.", sans_agent_code: 'cle_agent' };
    expect(raison_sans_agent(sans_cle, l)).toBe(traduire('erreur.cle_agent', undefined, l));
    const de_travers = {
      sans_agent: "L'agent a répondu de travers. Tes idées sont toutes là : range-les toi-même.",
      sans_agent_code: 'reponse_de_travers',
    };
    expect(raison_sans_agent(de_travers, l)).toBe(traduire('recap.de_travers', undefined, l));
    if (l === 'fr') {
      expect(raison_sans_agent(sans_cle, l)).toBe(sans_cle.sans_agent);
      expect(raison_sans_agent(de_travers, l)).toBe(de_travers.sans_agent);
    } else {
      expect(raison_sans_agent(sans_cle, l)).not.toBe(sans_cle.sans_agent);
      expect(raison_sans_agent(de_travers, l)).not.toBe(de_travers.sans_agent);
    }
    // A reason this interface has no text for keeps the server's sentence.
    expect(raison_sans_agent({ sans_agent: 'Autre chose.', sans_agent_code: 'inconnu' }, l)).toBe('Autre chose.');
    expect(raison_sans_agent({ sans_agent: null, sans_agent_code: null }, l)).toBeNull();
  });

  it.each<[unknown, boolean]>([
    [{ vers: 'fiche', fiche_id: 4 }, true],
    [{ vers: 'nouvelle_fiche', nom: 'Aki', genre: 'personnage' }, true],
    [{ vers: 'nouvelle_fiche', nom: 'Aki', genre: 'lieu' }, false],
    [{ vers: 'ecarter' }, true],
    [{ vers: 'ailleurs' }, false],
  ])('reads the proposal %j', (v, lu) => {
    const r = rangement(v);
    expect(r !== ECHEC).toBe(lu);
    if (r !== ECHEC) expect(rangement_choisi(choix_propose(r))).toEqual(r);
  });
});

describe('summaries', () => {
  it.each<[number, number, ReturnType<typeof lecture_resume>]>([
    [12, 15, { genre: 'partiel', n: 12, total: 15, restent: 3 }],
    [15, 15, { genre: 'tout' }],
    [15, 12, { genre: 'tout' }],
  ])('read %i of %i', (idees, maintenant, attendu) => {
    expect(lecture_resume({ idees, maintenant })).toEqual(attendu);
  });

  it('offers to continue with the ideas left', () => {
    expect(traduire_nombre('resume.continuer', 3, {}, 'fr')).toBe('Continuer le résumé : 3 idées à lire');
    expect(traduire_nombre('resume.partiel', 12, { total: 15 }, 'fr')).toBe(
      "Résumé de l'agent, fait à ta demande. Il a lu 12 idées sur 15.",
    );
  });
});
