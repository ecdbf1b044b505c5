import { describe, expect, it } from 'vitest';
import type { GenreCoach } from '../api/campagne';
import { message_agent, type DemandeMission } from './vers_agent';

const phrase: DemandeMission = { titre: "L'histoire en une phrase", question: 'Qui est ton héros, en quelques mots ?', trous: [] };
const comptee: DemandeMission = { titre: 'Trois fiches de personnages', question: null, trous: [] };

describe("the coach's requests as the author's message to the agent", () => {
  it.each<[GenreCoach, DemandeMission, string]>([
    ['question', phrase, "Pose-moi une question pour avancer sur « L'histoire en une phrase ». N'écris pas à ma place."],
    ['piste', phrase, 'Une piste pour : « Qui est ton héros, en quelques mots ? » Des questions, pas un texte écrit à ma place.'],
    // Without a question in view, a lead is asked for as a question.
    ['piste', comptee, "Pose-moi une question pour avancer sur « Trois fiches de personnages ». N'écris pas à ma place."],
    ['verifier', comptee, 'Cherche les trous et les incohérences de « Trois fiches de personnages ».'],
    [
      'verifier',
      {
        ...phrase,
        trous: ["La prémisse n'a pas encore sa phrase : c'est la boussole de tout le reste.", '2 scène(s) où rien ne change à la fin.'],
      },
      [
        "Cherche les trous et les incohérences de « L'histoire en une phrase ».",
        "- La prémisse n'a pas encore sa phrase : c'est la boussole de tout le reste.",
        '- 2 scène(s) où rien ne change à la fin.',
      ].join('\n'),
    ],
  ])('%s for %j', (genre, d, attendu) => {
    expect(message_agent(genre, d)).toBe(attendu);
  });
});
