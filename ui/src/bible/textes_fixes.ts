// The fixed French texts a reading keeps (the place it was asked from, the request it stands for,
// the review's answer when the model wrote none) and the agent's answer when no model answered
// come with their key: each is said in the author's language, or as kept where this interface has
// no text for its key.
import type { CleTexte } from '../api/textes_fixes';
import type { LangueInterface } from '../langue';
import { remplir, traduire_si } from '../traduction';

export function texte_fixe(texte: string, cle: CleTexte | null, l: LangueInterface): string {
  if (cle === null) return texte;
  const t = traduire_si(`bi.fixe.${cle.cle}`, l);
  return t === undefined ? texte : remplir(t, { valeur: cle.valeur });
}
