// What the page refuses before sending, in the order the author reads it; each gives the key of
// the sentence, or null when the form may go.
import type { Id } from '../routes';

export function refus_relier(f: { de: Id | null; vers: Id | null; nature: string }): string | null {
  if (f.de === null || f.vers === null) return 'perso.relier.refus_deux';
  if (f.de === f.vers) return 'perso.relier.refus_differents';
  if (f.nature.trim() === '') return 'perso.relier.refus_nature';
  return null;
}

export function refus_changement(f: { chapitre_id: Id | null; nature: string; rompue: boolean }): string | null {
  if (f.chapitre_id === null) return 'perso.changement.refus_chapitre';
  if (!f.rompue && f.nature.trim() === '') return 'perso.changement.refus_nature';
  return null;
}

export const refus_titre_arc = (titre: string) => (titre.trim() === '' ? 'perso.arc.refus_titre' : null);
export const refus_titre_chapitre = (titre: string) => (titre.trim() === '' ? 'perso.chapitre.refus_titre' : null);
export const refus_nom_fiche = (nom: string) => (nom.trim() === '' ? 'perso.fiche.refus_nom' : null);
