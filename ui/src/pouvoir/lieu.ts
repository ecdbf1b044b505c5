// The sentence the agent and the help receive on the power mode, in French whatever the
// interface language.
import type { EtatPouvoir } from '../api/pouvoir';
import { traduire } from '../traduction';

export function lieu_pouvoir(e: EtatPouvoir): string {
  const relation = traduire(`pv.relation.${e.vision.relation}`, {}, 'fr');
  const noms = e.systemes.map((s) => s.nom).join(', ');
  return (
    `Mode Système de pouvoir : magie et pouvoir = ${relation} ; ${e.systemes.length} système(s) (${noms}) ; ` +
    `${e.alertes.length} point(s) à vérifier ; ${e.propositions.length} proposition(s) de l'agent en attente`
  );
}
