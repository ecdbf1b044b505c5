// A message a screen hands to the agent as the author's own words: the corner opens the agent's
// panel of that project, which sends it as if it had been typed there. Not stored: a reload
// forgets a message that was not sent yet.
import { createSignal } from 'solid-js';
import type { Id } from '../routes';

export interface MessageConfie {
  m: Id;
  texte: string;
}

const [confie, poser] = createSignal<MessageConfie | null>(null);

export const message_confie = confie;

export function confier_a_l_agent(m: Id, texte: string): void {
  poser({ m, texte });
}

// The panel of project `m` takes the message, once.
export function prendre_message_confie(m: Id): string | null {
  const c = confie();
  if (!c || c.m !== m) return null;
  poser(null);
  return c.texte;
}
