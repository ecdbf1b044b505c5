// What every power screen shares: the power state read on arrival (and again when the tab comes
// back to the front), the one way to write (the reply replaces the state shown; a refusal leaves it
// and comes back to the caller, once the state is read again when what the write replaced had
// changed elsewhere), and the frame that shows the loading, a failed read or the screen.
import { Match, Switch, type JSX } from 'solid-js';
import type { ErreurApi, Reponse } from '../api/client';
import { lire_pouvoir, type EtatPouvoir } from '../api/pouvoir';
import { annoncer } from '../annonce';
import { utiliser_zarn } from '../contexte';
import { CHANGE_AILLEURS, charger_page } from '../page_serveur';
import { ErreurLecture } from '../personnages/erreur_lecture';
import type { Id } from '../routes';

export type EcrirePouvoir = (appel: () => Promise<Reponse<EtatPouvoir>>, succes?: string) => Promise<ErreurApi | null>;

export function etat_pouvoir(m: () => Id) {
  const z = utiliser_zarn();
  const page = charger_page(m, lire_pouvoir);
  const ecrire: EcrirePouvoir = async (appel, succes) => {
    const r = await appel();
    if (!r.ok) {
      // The caller finds the state as stored now, under which it keeps the author's input.
      if (r.erreur.code === CHANGE_AILLEURS) await page.relire();
      z.jouer_son(6);
      return r.erreur;
    }
    page.prendre(r);
    if (succes) annoncer(succes);
    z.jouer_son(5);
    return null;
  };
  return { lu: page.lu, etat: page.valeur, ecrire, recharger: page.recharger, page };
}

export function CadrePouvoir(props: {
  lu: ReturnType<typeof etat_pouvoir>['lu'];
  etat: () => EtatPouvoir | undefined;
  recharger: () => void;
  children: (e: () => EtatPouvoir) => JSX.Element;
}) {
  const z = utiliser_zarn();
  const valeur = () => props.etat();
  return (
    <Switch>
      <Match when={props.lu.loading && !valeur()}>
        <p class="ecran-attente">{z.t('commun.chargement')}</p>
      </Match>
      <Match when={props.lu()?.ok === false && (props.lu() as { erreur: ErreurApi }).erreur}>
        {(e) => <ErreurLecture erreur={e()} reessayer={props.recharger} />}
      </Match>
      <Match when={valeur()}>{(e) => props.children(e)}</Match>
    </Switch>
  );
}
