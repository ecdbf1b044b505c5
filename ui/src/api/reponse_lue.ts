// A reply whose body was read as soon as it came: its status said success or not, and its text.
// Kept apart from the client so that the page's first script (premiere.ts) stays small.
export interface ReponseLue {
  ok: boolean;
  corps: string;
}

// Reads the body at once. A body read later by the application would be there a task later:
// after the first screen was drawn once without it.
export async function lire_d_avance(r: Response): Promise<ReponseLue> {
  return { ok: r.ok, corps: await r.text() };
}
