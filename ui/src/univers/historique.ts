// Undo and redo over whole map documents: each change pushes the map as it was. A new change
// after an undo drops what could have been redone.
export const PROFONDEUR = 100;

export interface Historique<T> {
  passe: T[];
  futur: T[];
}

export const historique_vide = <T>(): Historique<T> => ({ passe: [], futur: [] });

export const noter = <T>(h: Historique<T>, avant: T): Historique<T> => ({ passe: [...h.passe, avant].slice(-PROFONDEUR), futur: [] });

export function annuler<T>(h: Historique<T>, present: T): [Historique<T>, T] | null {
  if (!h.passe.length) return null;
  return [{ passe: h.passe.slice(0, -1), futur: [present, ...h.futur] }, h.passe[h.passe.length - 1]];
}

export function refaire<T>(h: Historique<T>, present: T): [Historique<T>, T] | null {
  if (!h.futur.length) return null;
  return [{ passe: [...h.passe, present], futur: h.futur.slice(1) }, h.futur[0]];
}
