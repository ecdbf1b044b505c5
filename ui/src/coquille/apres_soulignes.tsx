import type { JSX } from 'solid-js';

// A sentence naming settings such as ZARN_SPOTIFY_API_ADRESSE: a line may break after each "_"
// (<wbr>, so a copied name stays whole), never inside one of its words on a phone.
export function apres_soulignes(texte: string): JSX.Element {
  const morceaux = texte.split(/(?<=_)/);
  return morceaux.flatMap((m, i) => (i === 0 ? [m] : [<wbr />, m]));
}
