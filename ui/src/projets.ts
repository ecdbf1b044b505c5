// The author's projects, read once for the whole page and shared by every screen that shows them
// (home, project bar); read again whenever a project appears or changes. The last opened project
// is remembered in "zarn-dernier-manga".
import { createContext, createResource, createSignal, useContext, type Resource } from 'solid-js';
import type { Reponse } from './api/client';
import { lister_mangas, type Manga } from './api/mangas';
import { AUTRES_CLES, ecrire_cle, lire_cle, stockage_local } from './reglages/locaux';
import { lire_i64, type Id } from './routes';

export interface ListeProjets {
  liste: Resource<Reponse<Manga[]>>;
  // Reads the list again (after a creation, an opening, a rename, or to retry).
  modifiee: () => void;
  titre: (m: Id) => string | undefined;
}

// Created by the shell, inside its owner, so that the list lives as long as the page.
export function creer_liste_projets(lire: () => Promise<Reponse<Manga[]>> = lister_mangas): ListeProjets {
  const [generation, poser] = createSignal(0);
  const [liste] = createResource(generation, () => lire());
  return {
    liste,
    modifiee: () => poser((n) => n + 1),
    titre: (m) => {
      const r = liste.latest;
      return r?.ok ? r.valeur.find((p) => p.id === m)?.titre : undefined;
    },
  };
}

export const ContexteProjets = createContext<ListeProjets>();

export function utiliser_projets(): ListeProjets {
  const p = useContext(ContexteProjets);
  if (!p) throw new Error('Zarn expected context of type ListeProjets to be present');
  return p;
}

export function dernier_manga(): Id | null {
  return lire_i64(lire_cle(stockage_local(), AUTRES_CLES.dernier_manga) ?? undefined);
}

export function retenir_dernier(m: Id): void {
  ecrire_cle(stockage_local(), AUTRES_CLES.dernier_manga, m);
}
