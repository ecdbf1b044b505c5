// The sentences the agent and the help receive for the memory screens.
import type { Bible } from '../api/bible';

export function lieu_bible(titre: string, b: Bible): string {
  return `La Bible du manga ${titre} : ${b.faits.length} fait(s) établi(s), ${b.proposes.length} proposition(s) de l'agent en attente`;
}
