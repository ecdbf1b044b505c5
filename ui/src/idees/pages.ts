// The long idea lists, read 40 at a time, newest first: what the count line says and what the
// "more" button offers.
export const PAR_PAGE = 40;

export interface Suite {
  n: number; // ideas the next page brings
  restent: number; // ideas not shown yet
}

export function suite(total: number, vues: number): Suite | null {
  const restent = Math.max(0, total - vues);
  return restent === 0 ? null : { n: Math.min(PAR_PAGE, restent), restent };
}

// The count line: a search tells how many ideas contain the words; the whole list how many there
// are and, when not all are shown, how many are.
export function compte_liste(total: number, vues: number, cherche: string): { prefixe: string; valeurs: Record<string, string | number> } {
  const mot = cherche.trim();
  if (mot !== '') return { prefixe: 'idees.cherche', valeurs: { mot } };
  return { prefixe: vues < total ? 'idees.compte_partiel' : 'idees.compte', valeurs: { vues } };
}
