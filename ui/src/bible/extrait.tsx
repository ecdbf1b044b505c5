// A search excerpt marks its matches between U+0002 and U+0003. It is cut into plain pieces, each
// drawn as text (a match in <mark>), so that nothing in it is ever read as markup.
import { For } from 'solid-js';

export interface Morceau {
  texte: string;
  trouve: boolean;
}

const OUVRE = '\u0002';
const FERME = '\u0003';

// An opening mark without its closing one runs to the end; a stray closing mark or a second
// opening one inside a match is dropped. Empty pieces are left out and neighbours of the same
// kind joined.
export function decouper_extrait(extrait: string): Morceau[] {
  const morceaux: Morceau[] = [];
  let trouve = false;
  let courant = '';
  const pousser = () => {
    if (courant === '') return;
    const dernier = morceaux.at(-1);
    if (dernier && dernier.trouve === trouve) dernier.texte += courant;
    else morceaux.push({ texte: courant, trouve });
    courant = '';
  };
  for (const c of extrait) {
    if (c === OUVRE || c === FERME) {
      const vers = c === OUVRE;
      if (vers === trouve) continue;
      pousser();
      trouve = vers;
    } else courant += c;
  }
  pousser();
  return morceaux;
}

export function Extrait(props: { texte: string }) {
  return <For each={decouper_extrait(props.texte)}>{(m) => (m.trouve ? <mark>{m.texte}</mark> : m.texte)}</For>;
}
