// The review kept on this device until its findings are created: the author may open the
// settings or close the page and find it again. One review at a time, tied to its job on the
// server and to what that job found, since job numbers start again with the program.
import { analyse as verif_analyse, type Analyse } from '../api/import';
import { ECHEC } from '../api/verif';
import { AUTRES_CLES, lire_cle } from '../reglages/locaux';

export interface RevueGardee {
  session: number;
  m: string | null;
  // What the job found, in short: a review kept for another job with the same number is not it.
  empreinte: string;
  titre: string;
  // The edited findings; null while the author has changed nothing.
  analyse: Analyse | null;
}

type Stockage = Pick<Storage, 'getItem' | 'setItem' | 'removeItem'>;

export function empreinte(a: Analyse): string {
  return JSON.stringify([a.titre, a.fichiers.map((f) => [f.nom, f.mots]), a.chapitres.length, a.entites.length, a.images.length]);
}

export function lire_revue_gardee(s: Stockage | null): RevueGardee | null {
  const texte = lire_cle(s, AUTRES_CLES.import_revue);
  if (texte === null) return null;
  try {
    const v = JSON.parse(texte) as Partial<RevueGardee>;
    if (!Number.isSafeInteger(v.session) || typeof v.empreinte !== 'string' || typeof v.titre !== 'string') return null;
    if (v.m !== null && typeof v.m !== 'string') return null;
    const a = v.analyse === null ? null : verif_analyse(v.analyse);
    if (a === ECHEC) return null;
    return { session: v.session!, m: v.m, empreinte: v.empreinte, titre: v.titre, analyse: a };
  } catch {
    return null;
  }
}

// False when the device would not keep it (storage full or blocked).
export function garder_revue(s: Stockage | null, r: RevueGardee): boolean {
  if (!s) return false;
  try {
    s.setItem(AUTRES_CLES.import_revue, JSON.stringify(r));
    return true;
  } catch {
    // A smaller former copy must not come back in its place.
    oublier_revue(s);
    return false;
  }
}

export function oublier_revue(s: Stockage | null): void {
  try {
    s?.removeItem(AUTRES_CLES.import_revue);
  } catch {
    // Blocked storage kept nothing.
  }
}
