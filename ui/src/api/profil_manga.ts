// A project's profile as the server keeps it, and what the author answers of it. A module of its
// own: the profile choices' French texts, which the translation loads first, read its type.
import { booleen, liste, nul_ou, objet, texte, type Type } from './verif';

export const profil_manga = objet({
  genre: nul_ou(texte),
  tons: liste(texte),
  monde: nul_ou(texte),
  theme: nul_ou(texte),
  heros: nul_ou(texte),
  fini: booleen,
});
export type ProfilManga = Type<typeof profil_manga>;

// What the author answers; `fini` is the server's to set.
export type Reponses = Omit<ProfilManga, 'fini'>;
