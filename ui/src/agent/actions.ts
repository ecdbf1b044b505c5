// Reading the agent's actions for the panel: the result line of a tool, what a deletion asks,
// and what a fresh reply changes in the interface (settings, the screen to open).
import type { ActionAgent, FilAgent, RepliqueAgent } from '../api/agent';
import { lire_lien, type ReglageAgent } from './liens';

type T = (cle: string, valeurs?: Record<string, string | number>) => string;
type Si = (cle: string) => string | undefined;

// "agent.outil.<tool>" when the dictionaries know the tool, "Action : {nom}" otherwise.
export function ligne_resultat(a: ActionAgent, t: T, si: Si): string {
  const cle = `agent.outil.${a.outil}`;
  if (si(cle) !== undefined) return t(cle, { nom: a.nom });
  return t(a.etat === 'navigation' ? 'agent.outil.aller' : 'ag.action', { nom: a.nom });
}

// "Supprimer {quoi} « {nom} » ?": for a proposal, `ou` holds the kind of element it removes.
export function question_suppression(a: ActionAgent, t: T, si: Si): string {
  const cle = a.ou ? `ag.quoi.${a.ou}` : '';
  const quoi = cle && si(cle) !== undefined ? t(cle) : t('ag.quoi');
  return t('ag.supprimer_question', { quoi, nom: a.nom });
}

// The settings a reply changes: those of its actions that were carried out.
export function reglages_de(r: RepliqueAgent): ReglageAgent[] {
  const reglages: ReglageAgent[] = [];
  for (const a of r.actions) {
    if (a.etat !== 'fait') continue;
    const l = lire_lien(a.lien);
    if (l.genre === 'reglage') reglages.push(l.reglage);
  }
  return reglages;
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
