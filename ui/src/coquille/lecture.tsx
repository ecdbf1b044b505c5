import { Match, Switch, type JSX } from 'solid-js';
import type { Reponse } from '../api/client';
import { utiliser_zarn } from '../contexte';
import { Introuvable } from './introuvable';

// A screen once its first read has answered: the value, a gone element, a refusal with a retry,
// or the wait.
export function AvecLecture<T>(props: { lu: () => Reponse<T> | undefined; recharger: () => void; children: (v: () => T) => JSX.Element }) {
  const z = utiliser_zarn();
  const valeur = () => {
    const r = props.lu();
    return r?.ok ? r.valeur : undefined;
  };
  const erreur = () => {
    const r = props.lu();
    return r && !r.ok ? r.erreur : undefined;
  };
  return (
    <Switch>
      <Match when={valeur()}>{(v) => props.children(v)}</Match>
      <Match when={erreur()?.code === 'introuvable'}>
        <Introuvable />
      </Match>
      <Match when={erreur()}>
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
