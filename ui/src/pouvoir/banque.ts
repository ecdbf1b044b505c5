// The icon bank served beside the page: its index, the drawing files by first letter and the
// credits, each read once per page (they only change with the program).
import { lettre_chemins, lire_index, type Icone } from './embleme';

const lectures = new Map<string, Promise<unknown>>();

function lire_json(chemin: string): Promise<unknown> {
  let p = lectures.get(chemin);
  if (!p) {
    p = fetch(chemin)
      .then((r) => (r.ok ? r.json() : null))
      .catch(() => null);
    lectures.set(chemin, p);
    // A failed read may be tried again later.
    void p.then((v) => v === null && lectures.delete(chemin));
  }
  return p;
}

export async function lire_icones(): Promise<Icone[]> {
  return lire_index(await lire_json('/symboles/index.json'));
}

// The path data of one icon, or null when the bank does not have it.
export async function chemin_icone(nom: string): Promise<string | null> {
  if (!nom) return null;
  const fichier = (await lire_json(`/symboles/chemins-${lettre_chemins(nom)}.json`)) as Record<string, unknown> | null;
  const d = fichier?.[nom];
  return typeof d === 'string' ? d : null;
}

export async function lire_credits(): Promise<{ licence: string; auteurs: string[] } | null> {
  const v = (await lire_json('/symboles/credits.json')) as { licence?: unknown; auteurs?: unknown } | null;
  if (!v || typeof v.licence !== 'string' || !Array.isArray(v.auteurs)) return null;
  return { licence: v.licence, auteurs: v.auteurs.map((a) => (Array.isArray(a) ? String(a[0]) : String(a))) };
}
