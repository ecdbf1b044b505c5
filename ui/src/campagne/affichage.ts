// What the campaign screens compute from the state before showing it.
import type { Campagne, EtatMission, Jour } from '../api/campagne';
import type { LangueInterface } from '../langue';
import { ecrire_cle, lire_cle, entier_non_signe, type Stockage } from '../reglages/locaux';
import { traduire, traduire_nombre } from '../traduction';

// A mission's state in the campaign, by its key.
export function etat_mission(c: Campagne | null, cle: string): EtatMission | undefined {
  for (const monde of c?.mondes ?? []) for (const m of monde.missions) if (m.cle === cle) return m;
  return undefined;
}

// Whole per cent of a progress bar; an empty world draws an empty bar.
export function pourcentage(fait: number, total: number): number {
  return total <= 0 ? 0 : Math.floor((Math.min(fait, total) * 100) / total);
}

// The goal bar: full once the goal is met, whatever was done beyond it.
export function pourcentage_but(jour: Jour): number {
  return Math.floor((Math.min(fait_du_jour(jour), jour.but.valeur) * 100) / Math.max(jour.but.valeur, 1));
}

export const fait_du_jour = (jour: Jour) => (jour.but.genre === 'missions' ? jour.missions : jour.mots);

// The lines under the goal: reached or not, the streak, the weekly rest day.
export function lignes_jour(jour: Jour, l?: LangueInterface): string[] {
  const lignes = jour.atteint ? [traduire('cp.but.atteint', undefined, l)] : [];
  lignes.push(traduire_nombre('cp.serie', jour.serie, {}, l));
  lignes.push(traduire(jour.repos_pris ? 'cp.repos.pris' : 'cp.repos.libre', undefined, l));
  return lignes;
}

export function compte_but(jour: Jour, l?: LangueInterface): string {
  return traduire(`cp.but.${jour.but.genre}`, { fait: fait_du_jour(jour), but: jour.but.valeur }, l);
}

export const cle_ouverts = (m: string) => `zarn-cp-ouverts-${m}`;

// The world that has just opened since the last visit, if any; the count seen is kept for next time.
export function monde_nouveau(
  stockage: (Stockage & Pick<Storage, 'setItem' | 'removeItem'>) | null,
  m: string,
  c: Campagne,
): number | null {
  const ouverts = c.mondes.filter((x) => x.ouvert).length;
  const vus = entier_non_signe(lire_cle(stockage, cle_ouverts(m)));
  ecrire_cle(stockage, cle_ouverts(m), String(ouverts));
  return vus !== null && vus < ouverts ? ouverts : null;
}

// The two written prompts of a coach fallback, by the rotation counter.
export function relances(compteur: number): [string, string] {
  return [`cp.relance.${(compteur % 6) + 1}`, `cp.relance.${((compteur + 1) % 6) + 1}`];
}

// Where "Mission suivante" leads from a mission under way: the campaign's next one, or, while that
// is this very mission, the first one still to do after it in an open world.
export function mission_suivante(c: Campagne, cle: string): string | null {
  if (c.prochaine !== null && c.prochaine !== cle) return c.prochaine;
  const ouvertes = c.mondes.filter((w) => w.ouvert).flatMap((w) => w.missions);
  const ici = ouvertes.findIndex((x) => x.cle === cle);
  if (ici < 0) return null;
  return ouvertes.slice(ici + 1).find((x) => x.etat === 'a_faire')?.cle ?? null;
}
