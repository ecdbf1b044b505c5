// Reading the agent's actions for the panel: the result line of a tool, what a deletion asks,
// and what a fresh reply changes in the interface (settings, the screen to open).
import type { ActionAgent, FilAgent, RepliqueAgent } from '../api/agent';
import { texte_fixe } from '../bible/textes_fixes';
import type { LangueInterface } from '../langue';
import { titre_ecran } from '../navigation';
import type { Route } from '../routes';
import { lire_lien, type ReglageAgent } from './liens';

type T = (cle: string, valeurs?: Record<string, string | number>) => string;
type Si = (cle: string) => string | undefined;

// A screen of the project itself, not of one of its elements (a character, a chapter).
const sans_element = (r: Route) => Object.keys(r).every((k) => k === 'nom' || k === 'm' || k === 'section');

// Where a way to a screen leads, as its line says it: the screen's own title in the author's
// language; the element's name when it leads to one element; the server's name otherwise.
function destination(a: ActionAgent, t: T): string {
  const l = lire_lien(a.lien);
  if (l.genre !== 'ecran' || !sans_element(l.route)) return a.nom;
  const titre = titre_ecran(l.route);
  return titre === undefined ? a.nom : t(titre);
}

// "agent.outil.<tool>" when the dictionaries know the tool, "Action : {nom}" otherwise.
export function ligne_resultat(a: ActionAgent, t: T, si: Si): string {
  const nom = a.etat === 'navigation' ? destination(a, t) : a.nom;
  const cle = `agent.outil.${a.outil}`;
  if (si(cle) !== undefined) return t(cle, { nom });
  return t(a.etat === 'navigation' ? 'agent.outil.aller' : 'ag.action', { nom });
}

// "Supprimer {quoi} « {nom} » ?": for a proposal, `ou` holds the kind of element it removes.
export function question_suppression(a: ActionAgent, t: T, si: Si): string {
  const cle = a.ou ? `ag.quoi.${a.ou}` : '';
  const quoi = cle && si(cle) !== undefined ? t(cle) : t('ag.quoi');
  return t('ag.supprimer_question', { quoi, nom: a.nom });
}

// The settings an answer changes: its new actions with a "reglage:" link that went through (the
// server gives them as done or as opened). Actions seen before are not applied again, so that a
// later gesture on the thread does not undo what the author has set since.
export function reglages_nouveaux(avant: FilAgent | null, apres: FilAgent): ReglageAgent[] {
  const vues = new Set<string>();
  for (const r of avant?.repliques ?? []) for (const a of r.actions) vues.add(a.id);
  const reglages: ReglageAgent[] = [];
  for (const r of apres.repliques)
    for (const a of r.actions) {
      if (vues.has(a.id) || (a.etat !== 'fait' && a.etat !== 'navigation')) continue;
      const l = lire_lien(a.lien);
      if (l.genre === 'reglage') reglages.push(l.reglage);
    }
  return reglages;
}

// The newest exchange when a call added it (not when it acted on an older one).
export function nouvelle_replique(avant: FilAgent | null, apres: FilAgent): RepliqueAgent | undefined {
  const r = derniere(apres);
  return r && !avant?.repliques.some((x) => x.id === r.id) ? r : undefined;
}

// True when an exchange left something changed in the project (the screen shows stale data).
export function a_change(avant: FilAgent | null, apres: FilAgent): boolean {
  const etats = new Map<string, string>();
  for (const r of avant?.repliques ?? []) for (const a of r.actions) etats.set(a.id, a.etat);
  return apres.repliques.some((r) =>
    r.actions.some((a) => (a.etat === 'fait' || a.etat === 'annule') && etats.get(a.id) !== a.etat && !est_reglage(a)),
  );
}

const est_reglage = (a: ActionAgent) => a.lien?.startsWith('reglage:') ?? false;

export const annulables = (r: RepliqueAgent) => r.actions.filter((a) => a.etat === 'fait' && !est_reglage(a));

// The newest exchange, the one a request just added.
export const derniere = (f: FilAgent): RepliqueAgent | undefined => f.repliques[f.repliques.length - 1];

// The stored answer of an exchange whose deletion waits for the author's yes. Once it is decided
// (done or kept), the line is stale: the action's own state says what happened.
export const BILAN_A_CONFIRMER = "⚠️ À confirmer : c'est une suppression.";
export const reponse_a_jour = (r: RepliqueAgent): string =>
  r.reponse === BILAN_A_CONFIRMER && !r.actions.some((a) => a.etat === 'a_confirmer') ? '' : r.reponse;

// The answer as the author reads and hears it: a fixed text of the agent (no model answered) in
// the author's language.
export const reponse_dite = (r: RepliqueAgent, l: LangueInterface): string => texte_fixe(reponse_a_jour(r), r.reponse_cle, l);
