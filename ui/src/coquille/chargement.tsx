import { Match, Switch, type JSX } from 'solid-js';
import type { ErreurApi } from '../api/client';
import { utiliser_zarn } from '../contexte';
import { Introuvable } from './introuvable';

// A screen's first read: its content once ready, a gone element, a refusal with a retry, or the
// wait.
export function Chargement(props: { pret: boolean; erreur: ErreurApi | undefined; recharger: () => void; children: JSX.Element }) {
  const z = utiliser_zarn();
  return (
    <Switch>
      <Match when={props.pret}>{props.children}</Match>
      <Match when={props.erreur?.code === 'introuvable'}>
        <Introuvable />
      </Match>
      <Match when={props.erreur}>
        {(e) => (
          <div>
            <p class="erreur" role="alert">
              {e().message}
            </p>
            <button type="button" class="discret" onClick={() => props.recharger()}>
              {z.t('commun.reessayer')}
            </button>
          </div>
        )}
      </Match>
      <Match when={true}>
        <p class="ecran-attente">{z.t('commun.chargement')}</p>
      </Match>
    </Switch>
  );
}
