import { describe, expect, it } from 'vitest';
import type { ApercuManga, Cible, Jauge, TableauDeBord } from '../api/bord';
import type { LangueInterface } from '../langue';
import fr_bord from '../langues/bord/fr.json';
import fr_parcours from '../langues/parcours/fr.json';
import { jour_lisible } from './jour';
import { CLES_ETAPES, NOMBRE_CHAPITRES, textes_catalogue } from '../parcours/lecons';
import { lieu_bord } from './lieu';
import { carte_prochaine, route_cible } from './prochaine';

// A dashboard whose fifteen steps have these gauges (all empty by default), the first open.
function bord(cible: Cible, idees: number, jauges: Partial<Record<number, Jauge>> = {}): TableauDeBord {
  const etapes = CLES_ETAPES.map((_, i) => ({ rang: i + 1, titre: `serveur ${i + 1}`, jauge: jauges[i + 1] ?? 'vide', ouverte: true }));
  return {
    derniere: null,
    prochaine: { titre: 'titre du serveur', pourquoi: 'raison du serveur', cible },
    chapitres: [{ numero: 1, titre: 'Le héros', ouvert: true, fait: false, etapes }],
    points: [],
    questions: [],
    recents: [],
    reserve: [],
    chiffres: { idees, fiches: 0, seances: 0 },
  };
}

function apercu(carnet: number, reserve: number, fiches: ApercuManga['fiches'] = []): ApercuManga {
  const idees = (n: number) => Array.from({ length: n }, (_, i) => ({ id: String(i + 1), texte: `Idée ${i + 1}` }));
  return {
    manga: { id: '3', titre: 'Le Sabre', profil: null },
    seance: carnet > 0 ? { seance: { id: '9', jour: '2026-03-07' }, idees: idees(carnet) } : null,
    fiches,
    reserve: idees(reserve),
    chapitres_histoire: 1,
    a_ranger: carnet,
    etapes_ecrites: 0,
    chapitres: 0,
    a_verifier: 0,
  };
}

describe('next-step card', () => {
  // In French the card reads exactly as the server's rules word it.
  it.each<[string, TableauDeBord, ApercuManga, LangueInterface, string, string]>([
    ['recap, one idea', bord('recap', 0), apercu(1, 0), 'fr', 'Fais le récap de ta séance', "1 idée attend d'être rangée."],
    ['recap, three ideas', bord('recap', 9), apercu(3, 0), 'fr', 'Fais le récap de ta séance', "3 idées attendent d'être rangées."],
    [
      'first session',
      bord('seance', 0),
      apercu(0, 0),
      'fr',
      'Lance ta première séance',
      'Dis tes idées en vrac. Le rangement vient après.',
    ],
    [
      'empty step',
      bord({ etape: 1 }, 4),
      apercu(0, 2),
      'fr',
      'Mode Histoire : sa faiblesse',
      "Qu'est-ce qui ne va pas chez ton héros au début ?",
    ],
    [
      'empty step 4',
      bord({ etape: 4 }, 4, { 1: 'solide', 2: 'commencee', 3: 'commencee' }),
      apercu(0, 2),
      'fr',
      "Mode Histoire : l'adversaire",
      'Qui se met en travers de ton héros ?',
    ],
    ['reserve, one idea', bord('reserve', 4), apercu(0, 1), 'fr', "Trie ta réserve d'idées", "1 idée n'a pas encore de place."],
    ['reserve, five ideas', bord('reserve', 4), apercu(0, 5), 'fr', "Trie ta réserve d'idées", "5 idées n'ont pas encore de place."],
    [
      'strengthen',
      bord({ etape: 7 }, 4, { 7: 'commencee' }),
      apercu(0, 0),
      'fr',
      'Renforce : les règles du monde',
      'Une deuxième réponse rend cette étape solide.',
    ],
    ['all solid', bord('seance', 4), apercu(0, 0), 'fr', 'Ouvre une séance', 'Ton parcours est solide. Place aux nouvelles idées.'],
    [
      'English lowers the step',
      bord({ etape: 1 }, 4),
      apercu(0, 0),
      'en',
      'Story mode: the weakness',
      "What's wrong with your hero at the start?",
    ],
    [
      'German keeps its capitals',
      bord({ etape: 1 }, 4),
      apercu(0, 0),
      'de',
      'Geschichtsmodus: Seine Schwäche',
      'Was stimmt am Anfang nicht mit deinem Helden?',
    ],
    ['Spanish plural', bord('reserve', 4), apercu(0, 2), 'es', 'Ordena tu reserva de ideas', '2 ideas todavía no tienen sitio.'],
    // Data that does not explain the target keeps the server's words.
    ['recap without a notebook', bord('recap', 1), apercu(0, 0), 'en', 'titre du serveur', 'raison du serveur'],
    ['a solid step', bord({ etape: 2 }, 1, { 2: 'solide' }), apercu(0, 0), 'fr', 'titre du serveur', 'raison du serveur'],
    ['a step beyond the path', bord({ etape: 40 }, 1), apercu(0, 0), 'fr', 'titre du serveur', 'raison du serveur'],
  ])('%s', (_, b, a, l, titre, pourquoi) => {
    expect(carte_prochaine(b, a, l)).toEqual({ titre, pourquoi });
  });

  it.each<[Cible, string]>([
    ['seance', 'Seance'],
    ['recap', 'Recap'],
    ['reserve', 'Reserve'],
  ])('opens %j on %s', (c, nom) => {
    expect(route_cible(c, '3')).toEqual({ nom, m: '3' });
  });

  it('opens a step of the path on that step', () => {
    expect(route_cible({ etape: 4 }, '3')).toEqual({ nom: 'Parcours', m: '3', etape: 4 });
  });
});

describe('lesson texts', () => {
  it('keeps the French words of the catalogue', () => {
    const catalogue = textes_catalogue();
    // Each group's title and method; each step's title, principle and example; the 40 questions of the path.
    expect(Object.keys(catalogue)).toHaveLength(2 * NOMBRE_CHAPITRES + 3 * CLES_ETAPES.length + 40);
    const fr: Record<string, string> = { ...fr_bord, ...fr_parcours };
    for (const [cle, texte] of Object.entries(catalogue)) expect(fr[cle], cle).toBe(texte);
  });
});

describe('screen description', () => {
  it('names the sheets by kind, the reserve and the path', () => {
    const a = apercu(0, 2, [
      { id: '1', nom: 'Aki', genre: 'personnage' },
      { id: '2', nom: 'Bao', genre: 'personnage' },
      { id: '3', nom: 'La Cité', genre: 'univers' },
    ]);
    expect(lieu_bord(a)).toBe(
      'Page du manga Le Sabre : tableau de bord, 2 fiche(s) personnage (Aki, Bao), 1 fiche(s) univers (La Cité), ' +
        '2 idée(s) en réserve, mode Histoire à 1 chapitre(s) sur 5',
    );
  });
});

describe('session day', () => {
  it.each<[string, LangueInterface, string]>([
    ['2026-03-01', 'fr', '1er mars'],
    ['2026-03-07', 'fr', '7 mars'],
    ['2026-12-11', 'fr', '11 décembre'],
    ['2026-03-07', 'en', 'March 7'],
    ['2026-03-07', 'de', '7. März'],
    ['2026-02-30', 'fr', '2026-02-30'],
    ['hier', 'fr', 'hier'],
  ])('%s in %s reads %s', (jour, l, attendu) => {
    expect(jour_lisible(jour, l)).toBe(attendu);
  });
});
