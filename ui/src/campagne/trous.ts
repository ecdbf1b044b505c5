// The local gap check, without the model: what the campaign answers and the scene plans still
// lack, in a fixed order. Each finding is a text key with its values.
import type { Campagne, EtatMission, SceneTrous } from '../api/campagne';
import { etat_mission } from './affichage';

export interface Trouvaille {
  cle: string;
  valeurs?: Record<string, number>;
}

const vide = (t: string) => t.trim() === '';

// Answered: a written answer, an answer from the older story path, or marked done by the author.
function repondue(m: EtatMission | undefined): boolean {
  return m !== undefined && (m.reponses.some((r) => !vide(r)) || m.par_l_ancien || m.etat === 'faite');
}
const traitee = (m: EtatMission | undefined) => repondue(m) || m?.etat === 'passee';

export function chercher_trous(c: Campagne, scenes: SceneTrous[]): Trouvaille[] {
  const t: Trouvaille[] = [];
  const phrase = etat_mission(c, 'premisse.phrase');
  if (!phrase || phrase.reponses.every(vide)) t.push({ cle: 'cp.trou.premisse' });
  if (!traitee(etat_mission(c, 'etapes.faiblesse'))) t.push({ cle: 'cp.trou.faiblesse' });
  if (repondue(etat_mission(c, 'etapes.desir')) && !traitee(etat_mission(c, 'etapes.adversaire'))) t.push({ cle: 'cp.trou.adversaire' });
  if (repondue(etat_mission(c, 'etapes.combat')) && !traitee(etat_mission(c, 'etapes.revelation'))) t.push({ cle: 'cp.trou.revelation' });
  const compter = (champ: keyof SceneTrous) => scenes.filter((s) => vide(s[champ])).length;
  for (const [champ, cle] of [
    ['conflit', 'cp.trou.sans_conflit'],
    ['changement', 'cp.trou.sans_changement'],
    ['trame', 'cp.trou.sans_trame'],
  ] as const) {
    const n = compter(champ);
    if (n > 0) t.push({ cle, valeurs: { n } });
  }
  if (t.length === 0) t.push({ cle: 'cp.rien_ne_manque' });
  return t;
}
