// The screen sentences stay French whatever the interface language: the agent reads them as the
// program's own description of the screen.
import { afterAll, beforeAll, describe, expect, it } from 'vitest';
import { lieu_outil } from '../atelier/lieu';
import { mission_par_cle, monde_par_numero } from '../campagne/catalogue';
import { lieu_mission, lieu_monde } from '../campagne/lieu';
import { choisir_langue, oublier_langue } from '../langue';
import type { EtatPouvoir } from '../api/pouvoir';
import { lieu_nouvelle } from '../nouvelle/lieu';
import { lieu_pouvoir } from '../pouvoir/lieu';

// What the power sentence reads of the power state.
const pouvoir = (systemes: string[], alertes: number, propositions: number) =>
  ({
    vision: { relation: 'plusieurs' },
    systemes: systemes.map((nom) => ({ nom })),
    alertes: Array.from({ length: alertes }, () => ({ sorte: 'sans_cout', champs: {} })),
    propositions: Array.from({ length: propositions }, () => ({})),
  }) as unknown as EtatPouvoir;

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
      'Créer une histoire, question 1 sur 5 : Pour qui ? (choix en cartes, « Je ne sais pas encore » possible)',
    ],
    [
      'the last question',
      () => lieu_nouvelle(4),
      'Créer une histoire, question 5 sur 5 : Qui est le héros ? (choix en cartes, « Je ne sais pas encore » possible)',
    ],
    ['the title page has none', () => lieu_nouvelle(5), ''],
    ['a workshop tool', () => lieu_outil('symboles'), 'Mode Histoire, Atelier, outil « Symboles ».'],
    ['a campaign world', () => lieu_monde(monde_par_numero(1)!), 'Mode Histoire, campagne, monde 1 : La prémisse.'],
    [
      'a campaign mission',
      () => lieu_mission(mission_par_cle('premisse.phrase')!, 'passee'),
      "Mode Histoire, campagne, monde 1, mission « L'histoire en une phrase » (Passée).",
    ],
    [
      'the power mode',
      () => lieu_pouvoir(pouvoir(['Souffle', 'Sceaux'], 1, 3)),
      "Mode Système de pouvoir : magie et pouvoir = Plusieurs systèmes ; 2 système(s) (Souffle, Sceaux) ; 1 point(s) à vérifier ; 3 proposition(s) de l'agent en attente",
    ],
  ])('%s', (_nom, phrase, attendu) => {
    expect(phrase()).toBe(attendu);
  });
});
