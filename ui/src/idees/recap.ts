// The recap's choices: one per notebook idea, starting from the place the recap proposes, and
// the one filing request built from them in list order.
import type { ActionRecap, GenreFiche, Rangement, Recap } from '../api/idees';
import type { LangueInterface } from '../langue';
import type { Id } from '../routes';
import { traduire_si } from '../traduction';

// "fiche:<id>", "nouvelle", "reserve" or "ecarter"; the name and genre serve the new sheet.
export interface Choix {
  cle: string;
  nom: string;
  genre: GenreFiche;
}

export function choix_propose(r: Rangement): Choix {
  switch (r.vers) {
    case 'fiche':
      return { cle: `fiche:${r.fiche_id}`, nom: '', genre: 'personnage' };
    case 'nouvelle_fiche':
      return { cle: 'nouvelle', nom: r.nom, genre: r.genre };
    default:
      return { cle: r.vers, nom: '', genre: 'personnage' };
  }
}

export function rangement_choisi(c: Choix): Rangement {
  if (c.cle.startsWith('fiche:')) return { vers: 'fiche', fiche_id: c.cle.slice('fiche:'.length) };
  if (c.cle === 'nouvelle') return { vers: 'nouvelle_fiche', nom: c.nom.trim(), genre: c.genre };
  return c.cle === 'ecarter' ? { vers: 'ecarter' } : { vers: 'reserve' };
}

// Every decision in the recap's order, or the position of the first new sheet left without a name.
export function decisions(
  actions: readonly ActionRecap[],
  choix: readonly Choix[],
): { ok: true; decisions: Array<{ idee_id: Id; rangement: Rangement }> } | { ok: false; sans_nom: number } {
  const r: Array<{ idee_id: Id; rangement: Rangement }> = [];
  for (let i = 0; i < actions.length; i++) {
    const rangement = rangement_choisi(choix[i]);
    if (rangement.vers === 'nouvelle_fiche' && rangement.nom === '') return { ok: false, sans_nom: i };
    r.push({ idee_id: actions[i].idee.id, rangement });
  }
  return { ok: true, decisions: r };
}

// Why the proposals came without the agent: in the author's language when the reason's code has a
// text here, else the server's own sentence.
export function raison_sans_agent(r: Pick<Recap, 'sans_agent' | 'sans_agent_code'>, l: LangueInterface): string | null {
  if (r.sans_agent === null) return null;
  if (r.sans_agent_code === null) return r.sans_agent;
  const cle = r.sans_agent_code === 'reponse_de_travers' ? 'recap.de_travers' : `erreur.${r.sans_agent_code}`;
  return traduire_si(cle, l) ?? r.sans_agent;
}
