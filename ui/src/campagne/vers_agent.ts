// The coach's three requests as the author's message to the agent: always in French, the mission's
// title, the question in view and the gap check's findings included, whatever the interface
// language.
import type { GenreCoach } from '../api/campagne';

export interface DemandeMission {
  titre: string;
  question: string | null; // none for a counted mission
  trous: string[]; // the local gap check's findings, for the check
}

export function message_agent(genre: GenreCoach, d: DemandeMission): string {
  if (genre === 'piste' && d.question !== null) return `Une piste pour : « ${d.question} » Des questions, pas un texte écrit à ma place.`;
  if (genre === 'verifier') return [`Cherche les trous et les incohérences de « ${d.titre} ».`, ...d.trous.map((t) => `- ${t}`)].join('\n');
  return `Pose-moi une question pour avancer sur « ${d.titre} ». N'écris pas à ma place.`;
}
