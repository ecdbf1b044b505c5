// A reply whose body was read as soon as it came: its status (success or not, and which), and its
// text. Kept apart from the client so that the page's first script (premiere.ts) stays small.
export interface ReponseLue {
  ok: boolean;
  statut: number;
  corps: string;
}

// Reads the body at once. A body read later by the application would be there a task later:
// after the first screen was drawn once without it.
export async function lire_d_avance(r: Response): Promise<ReponseLue> {
  return { ok: r.ok, statut: r.status, corps: await r.text() };
}
