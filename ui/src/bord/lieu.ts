// What the author has in front of them on the dashboard, in the one French sentence the agent
// and the help receive as the screen's description.
import type { ApercuManga } from '../api/bord';
import { NOMBRE_CHAPITRES } from '../parcours/lecons';

export function lieu_bord(a: ApercuManga): string {
  const noms = (genre: 'personnage' | 'univers') => a.fiches.filter((f) => f.genre === genre).map((f) => f.nom);
  const personnages = noms('personnage');
  const univers = noms('univers');
  return (
    `Page du manga ${a.manga.titre} : tableau de bord, ${personnages.length} fiche(s) personnage (${personnages.join(', ')}), ` +
    `${univers.length} fiche(s) univers (${univers.join(', ')}), ${a.reserve.length} idée(s) en réserve, ` +
    `mode Histoire à ${a.chapitres_histoire} chapitre(s) sur ${NOMBRE_CHAPITRES}`
  );
}
