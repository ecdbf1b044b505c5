// The server's consistency warnings, sorted for the screens: by system, each with its sentence's
// key and values and the element the "look" button leads to.
import type { Alerte } from '../api/pouvoir';
import type { Id } from '../routes';

export interface AlerteLue {
  alerte: Alerte;
  cle: string; // pv.alerte.<sorte>
  valeurs: Record<string, string | number>;
  cible: string; // the id of the element to show on the system page
}

// The section of the system page that shows what a warning is about.
function cible(a: Alerte): string {
  const c = a.champs;
  if (typeof c.technique_id === 'string') return `pv-technique-${c.technique_id}`;
  if (typeof c.utilisateur_id === 'string') return `pv-utilisateur-${c.utilisateur_id}`;
  switch (a.sorte) {
    case 'sans_cout':
    case 'sans_limite':
      return 'pv-schema';
    case 'regles_contraires':
    case 'troisieme_loi':
      return 'pv-regles';
    case 'interactions_contraires':
      return 'pv-matrice';
    default:
      return 'pv-fiche';
  }
}

export function lire_alerte(a: Alerte): AlerteLue {
  return { alerte: a, cle: `pv.alerte.${a.sorte}`, valeurs: a.champs, cible: cible(a) };
}

// The warnings of each system in the server's order; those that name no system (two systems'
// interactions) go to every system they name by name, and to `communes`.
export function grouper_alertes(alertes: Alerte[], systemes: { id: Id; nom: string }[]) {
  const par_systeme = new Map<Id, AlerteLue[]>(systemes.map((s) => [s.id, []]));
  const communes: AlerteLue[] = [];
  for (const a of alertes) {
    const lue = lire_alerte(a);
    if (a.systeme_id !== null) {
      par_systeme.get(a.systeme_id)?.push(lue);
      continue;
    }
    communes.push(lue);
    const noms = [a.champs.a, a.champs.b];
    for (const s of systemes) if (noms.includes(s.nom)) par_systeme.get(s.id)?.push(lue);
  }
  return { par_systeme, communes };
}
