// The command palette's pure part: labels in the author's language, and the body of a launch
// checked before anything is sent.
import type { CommandeAgent, ParamCommande } from '../commandes/suggestion';
import type { LangueInterface } from '../langue';

type Si = (cle: string) => string | undefined;

// French and English labels are the catalogue's own; the other languages have "cmd.<name>" and
// "prm.<key>" keys, and fall back to English where one is missing.
export function libelle_commande(c: CommandeAgent, l: LangueInterface, si: Si): string {
  if (l === 'fr') return c.libelle_fr;
  if (l === 'en') return c.libelle_en;
  return si(`cmd.${c.nom}`) ?? c.libelle_en;
}

export function libelle_param(p: ParamCommande, l: LangueInterface, si: Si): string {
  if (l === 'fr') return p.nom_fr;
  if (l === 'en') return p.nom_en;
  return si(cle_param(p)) ?? p.nom_en;
}

// One key per parameter name: "prm." and the English name in lower case, words joined by "_".
export const cle_param = (p: ParamCommande) =>
  'prm.' +
  p.nom_en
    .toLowerCase()
    .replace(/[^a-z0-9]+/g, '_')
    .replace(/^_|_$/g, '');

export type Lancement =
  | { ok: true; params: Record<string, string | number>; confirme: boolean }
  | { ok: false; refus: 'pal.confirmer_requis' | 'pal.requis' | 'pal.nombre'; param?: ParamCommande };

// Empty fields are left out; a required one missing, a number that does not read, or a deletion
// without its box ticked refuses the launch.
export function preparer_lancement(c: CommandeAgent, valeurs: Record<string, string>, confirme: boolean): Lancement {
  const params: Record<string, string | number> = {};
  for (const p of c.params) {
    const v = (valeurs[p.cle] ?? '').trim();
    if (v === '') {
      if (p.requis) return { ok: false, refus: 'pal.requis', param: p };
      continue;
    }
    if (p.sorte.genre === 'nombre') {
      const n = Number(v.replace(',', '.'));
      if (!Number.isFinite(n)) return { ok: false, refus: 'pal.nombre', param: p };
      params[p.cle] = n;
    } else params[p.cle] = v;
  }
  if (c.destructif && !confirme) return { ok: false, refus: 'pal.confirmer_requis' };
  return { ok: true, params, confirme: c.destructif && confirme };
}
