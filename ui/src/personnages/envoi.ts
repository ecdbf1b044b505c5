// The state every form of these screens shares: its refusal and whether it is sending. A refusal
// of the page is said before anything is sent; the server's is said the same way, and the form
// keeps its fields either way.
import { createSignal } from 'solid-js';
import type { ErreurApi } from '../api/client';
import { utiliser_zarn } from '../contexte';

export function etat_envoi() {
  const z = utiliser_zarn();
  const [erreur, poser_erreur] = createSignal<string | null>(null);
  const [occupe, poser_occupe] = createSignal(false);
  const refuser = (cle: string) => {
    poser_erreur(z.t(cle));
    z.jouer_son(6);
  };
  // True once the server took it.
  const envoyer = async (refus: string | null, appel: () => Promise<ErreurApi | null>): Promise<boolean> => {
    if (refus) {
      refuser(refus);
      return false;
    }
    poser_erreur(null);
    poser_occupe(true);
    const e = await appel();
    poser_occupe(false);
    poser_erreur(e?.message ?? null);
    return e === null;
  };
  return { erreur, occupe, refuser, envoyer, effacer: () => poser_erreur(null) };
}
