// The sentence the agent and the help receive on the power mode, in French whatever the
// interface language.
import type { EtatPouvoir, Systeme, Vision } from '../api/pouvoir';
import { traduire } from '../traduction';
import { ETAPES_VISION, progression, QUESTIONS } from './guide';

export function lieu_pouvoir(e: EtatPouvoir): string {
  const relation = traduire(`pv.relation.${e.vision.relation}`, {}, 'fr');
  const noms = e.systemes.map((s) => s.nom).join(', ');
  return (
    `Mode Système de pouvoir : magie et pouvoir = ${relation} ; ${e.systemes.length} système(s) (${noms}) ; ` +
    `${e.alertes.length} point(s) à vérifier ; ${e.propositions.length} proposition(s) de l'agent en attente`
  );
}

const fr = (cle: string) => traduire(cle, {}, 'fr');
const ecrit = (t: string) => (t.trim() === '' ? "rien pour l'instant" : t.trim());

// `vue` is the diagram the author is looking at.
export function lieu_systeme(e: EtatPouvoir, s: Systeme, vue: string): string {
  const du = <T extends { systeme_id: string | null }>(l: T[]) => l.filter((x) => x.systeme_id === s.id).length;
  return (
    `Fiche du système de pouvoir « ${s.nom} » (${fr(`pv.nature.${s.nature}`)}, ${fr(`pv.durete.${s.durete}`)}) : ` +
    `${progression(s)} étape(s) du parcours sur ${QUESTIONS.length}, ${du(e.branches)} branche(s), ` +
    `${du(e.techniques)} technique(s), ${s.paliers.length} palier(s), ${du(e.utilisateurs)} utilisateur(s), ` +
    `${du(e.regles)} règle(s), schéma regardé : ${fr(`pv.schema.${vue}`)}, ${du(e.alertes)} point(s) à vérifier`
  );
}

// `i` counts from 0; `brouillon` is the sheet with the answers being written.
export function lieu_guide(brouillon: Systeme, i: number): string {
  const q = QUESTIONS[i];
  const reponse = q.cle === 'acces' ? brouillon.acces.map((a) => fr(`pv.acces.${a}`)).join(', ') : brouillon[q.cle];
  return (
    `Parcours guidé du système de pouvoir « ${brouillon.nom} » : question ${i + 1} sur ${QUESTIONS.length} ` +
    `(« ${fr(`pv.guide.q.${q.cle}`)} »), ce que l'auteur écrit : ${ecrit(reponse)}`
  );
}

export function lieu_vision(v: Vision, i: number): string {
  const cle = ETAPES_VISION[i];
  const reponse = cle === 'relation' ? fr(`pv.relation.${v.relation}`) : v[cle];
  return (
    `Parcours guidé du mode Système de pouvoir, vision d'ensemble : question ${i + 1} sur ${ETAPES_VISION.length} ` +
    `(« ${fr(`pv.vision.q.${cle}`)} »), ce que l'auteur écrit : ${ecrit(reponse)}`
  );
}
