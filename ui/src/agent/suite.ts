// What a fresh answer of the agent changes around the panel: the harmless settings its actions
// set, the screen it opens, the screen rebuilt when the project changed, and the event that the
// voice script reads the answer from.
import type { FilAgent } from '../api/agent';
import type { Zarn } from '../contexte';
import { rafraichir_ecran } from '../coquille/rafraichir';
import { annoncer_reponse_agent } from '../ponts';
import { meme_route } from '../routes';
import { a_change, nouvelle_replique, reglages_nouveaux, reponse_dite } from './actions';
import { lire_lien, type ReglageAgent } from './liens';

export function appliquer_reglage(z: Zarn, r: ReglageAgent): void {
  if (r.cle === 'theme') z.reglages.theme[1](r.valeur);
  else if (r.cle === 'son') z.reglages.son[1](r.valeur);
  else z.reglages.taille[1](r.valeur);
}

export function suivre_reponse(z: Zarn, avant: FilAgent | null, apres: FilAgent): void {
  for (const reglage of reglages_nouveaux(avant, apres)) appliquer_reglage(z, reglage);
  const r = nouvelle_replique(avant, apres);
  const dite = r ? reponse_dite(r, z.langue()) : '';
  if (dite.trim() !== '') annoncer_reponse_agent(dite);
  const aller = lire_lien(apres.aller);
  if (aller.genre === 'ecran' && !meme_route(aller.route, z.route())) z.aller(aller.route);
  else if (a_change(avant, apres)) rafraichir_ecran();
}
