// Root attributes that the style sheets react to.
import type { ModeCouleur } from './navigation';
import type { Reglages } from './reglages/locaux';

export function appliquer_attributs(
  racine: HTMLElement,
  r: Pick<Reglages, 'theme' | 'palette' | 'taille' | 'calme'> & { mode?: ModeCouleur },
): void {
  racine.setAttribute('data-theme', r.theme);
  racine.setAttribute('data-palette', r.palette);
  if (r.mode) racine.setAttribute('data-mode', r.mode);
  else racine.removeAttribute('data-mode');
  if (r.taille === 'normale') racine.removeAttribute('data-taille');
  else racine.setAttribute('data-taille', r.taille);
  if (r.calme) racine.setAttribute('data-calme', '');
  else racine.removeAttribute('data-calme');
}
