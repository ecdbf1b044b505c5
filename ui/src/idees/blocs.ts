// The agent's rebound as the burst draws it: each block a few labelled lines, a track it offers
// to keep, or a small diagram. Texts stay texts: the screen puts them in text nodes.
import type { BlocAgent, Schema } from '../api/idees';

export interface LigneBloc {
  etiquette: string | null;
  texte: string;
}

export type VueSchema =
  | { genre: 'etapes'; etapes: string[] }
  | { genre: 'liens'; fleches: Array<{ de: string; vers: string; nature: string }>; seuls: string[] }
  | { genre: 'colonnes'; colonnes: Array<{ titre: string; points: string[] }> }
  | { genre: 'avant_apres'; avant: string; apres: string };

export interface VueBloc {
  classe: string;
  lignes: LigneBloc[];
  piste: string | null; // the text "Garder cette piste" keeps
  schema: VueSchema | null;
}

type T = (cle: string) => string;

// Links name their ends by position in the nodes, unchecked by the server: a link to a node that
// is not there is left out rather than drawn to nothing. Nodes no link reaches are still listed.
export function vue_schema(s: Schema): VueSchema {
  switch (s.forme) {
    case 'etapes':
      return { genre: 'etapes', etapes: s.etapes };
    case 'liens': {
      const reliees = new Set<number>();
      const fleches = [];
      for (const l of s.liens) {
        if (l.de >= s.noeuds.length || l.vers >= s.noeuds.length) continue;
        reliees.add(l.de).add(l.vers);
        fleches.push({ de: s.noeuds[l.de], vers: s.noeuds[l.vers], nature: l.nature });
      }
      return { genre: 'liens', fleches, seuls: s.noeuds.filter((_, i) => !reliees.has(i)) };
    }
    case 'comparaison':
      return { genre: 'colonnes', colonnes: s.colonnes };
    case 'avant_apres':
      return { genre: 'avant_apres', avant: s.avant, apres: s.apres };
  }
}

export function vue_bloc(b: BlocAgent, t: T): VueBloc {
  const vue = (lignes: LigneBloc[], piste: string | null = null): VueBloc => ({ classe: `bloc-${b.type}`, lignes, piste, schema: null });
  switch (b.type) {
    case 'reformulation':
    case 'ce_qui_marche':
    case 'question':
      return vue([{ etiquette: null, texte: b.texte }]);
    case 'point_a_regarder':
      return vue([
        { etiquette: t('seance.bloc.a_regarder'), texte: b.texte },
        { etiquette: t('seance.bloc.regle'), texte: b.regle },
      ]);
    case 'piste':
      return vue([{ etiquette: t('seance.bloc.piste'), texte: b.texte }], b.texte);
    case 'schema':
      return { classe: 'bloc-schema', lignes: [], piste: null, schema: vue_schema(b.schema) };
  }
}

// What shows at once: the first two blocks and the closing question, which stays last; the rest
// unfolds between them on "Explique-moi plus".
export const VISIBLES = 2;
export function partager_blocs(blocs: readonly BlocAgent[]): { premiers: BlocAgent[]; details: BlocAgent[]; questions: BlocAgent[] } {
  const autres = blocs.filter((b) => b.type !== 'question');
  return { premiers: autres.slice(0, VISIBLES), details: autres.slice(VISIBLES), questions: blocs.filter((b) => b.type === 'question') };
}
