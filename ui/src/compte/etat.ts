// The cloud account's state, read once for the whole page and shared by the header's indicator
// and the settings section: every action's answer replaces it, and it is asked again while a
// sign-in waits in the browser or a sync runs.
import { createContext, createResource, useContext, type Resource } from 'solid-js';
import type { Reponse } from '../api/client';
import { lire_compte, type EtatCompte } from '../api/compte';

export interface CompteEnLigne {
  etat: Resource<Reponse<EtatCompte>>;
  // The state as last read, when it could be read.
  lu: () => EtatCompte | undefined;
  relire: () => void;
  // Takes an action's answer as the new state.
  poser: (r: Reponse<EtatCompte>) => void;
}

// Created by the shell, inside its owner, so that the state lives as long as the page; read once
// `quand` says so (after the first screen).
export function creer_compte_en_ligne(
  lire: () => Promise<Reponse<EtatCompte>> = lire_compte,
  quand: () => boolean = () => true,
): CompteEnLigne {
  const [etat, { mutate, refetch }] = createResource(quand, () => lire());
  return {
    etat,
    lu: () => {
      const r = etat.latest;
      return r?.ok ? r.valeur : undefined;
    },
    relire: () => void refetch(),
    poser: (r) => void mutate(r),
  };
}

export const ContexteCompte = createContext<CompteEnLigne>();

export function utiliser_compte(): CompteEnLigne {
  const c = useContext(ContexteCompte);
  if (!c) throw new Error('Zarn expected context of type EtatCompte to be present');
  return c;
}
