// Root attributes that the style sheets react to.
import type { Reglages } from './reglages/locaux';

export function appliquer_attributs(racine: HTMLElement, r: Pick<Reglages, 'theme' | 'palette' | 'taille' | 'calme'>): void {
  racine.setAttribute('data-theme', r.theme);
  racine.setAttribute('data-palette', r.palette);
  if (r.taille === 'normale') racine.removeAttribute('data-taille');
  else racine.setAttribute('data-taille', r.taille);
  if (r.calme) racine.setAttribute('data-calme', '');
  else racine.removeAttribute('data-calme');
}
