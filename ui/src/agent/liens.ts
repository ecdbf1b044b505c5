// What an action's link does. A link to a screen is opened only when it is an address of this
// interface ("#/…" naming a screen that exists). A "reglage:" link changes one of the harmless
// local settings (theme, sounds, text size) in the interface; direct mode is never switched by
// the agent: its link only shows the author where the setting is. Anything else is ignored.
import { est_bati } from '../navigation';
import type { Taille, Theme } from '../reglages/locaux';
import { lire_route, type Route } from '../routes';

export type ReglageAgent = { cle: 'theme'; valeur: Theme } | { cle: 'son'; valeur: boolean } | { cle: 'taille'; valeur: Taille };

export type LienAction =
  { genre: 'ecran'; route: Route } | { genre: 'reglage'; reglage: ReglageAgent } | { genre: 'mode_direct' } | { genre: 'aucun' };

const PREFIXE_REGLAGE = 'reglage:';

export function lire_reglage(texte: string): LienAction {
  const egal = texte.indexOf('=');
  if (egal < 0) return { genre: 'aucun' };
  const cle = texte.slice(0, egal).trim();
  const valeur = texte.slice(egal + 1).trim();
  switch (cle) {
    case 'theme':
      return { genre: 'reglage', reglage: { cle: 'theme', valeur: valeur === 'sombre' ? 'sombre' : 'clair' } };
    case 'sons':
      return { genre: 'reglage', reglage: { cle: 'son', valeur: valeur === '1' } };
    case 'taille':
      return { genre: 'reglage', reglage: { cle: 'taille', valeur: valeur === 'grand' ? 'grande' : 'normale' } };
    case 'mode_direct':
      return { genre: 'mode_direct' };
    default:
      return { genre: 'aucun' };
  }
}

export function lire_lien(lien: string | null): LienAction {
  if (lien === null) return { genre: 'aucun' };
  if (lien.startsWith(PREFIXE_REGLAGE)) return lire_reglage(lien.slice(PREFIXE_REGLAGE.length));
  if (!lien.startsWith('#/')) return { genre: 'aucun' };
  const route = lire_route(lien);
  // An address that reads as nothing falls back to the home page: only "#/" itself means it.
  if (route.nom === 'Accueil' && lien.replace(/\/+$/, '') !== '#') return { genre: 'aucun' };
  return est_bati(route) ? { genre: 'ecran', route } : { genre: 'aucun' };
}
