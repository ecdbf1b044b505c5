// A screen's load states: its pages being read, a refusal with a retry, a gone element.
import { Match, Switch, type JSX } from 'solid-js';
import type { Reponse } from '../api/client';
import { utiliser_zarn } from '../contexte';
import { Introuvable } from './introuvable';

// The screen once every page it needs is read; the first refusal shows with a retry, a gone
// project or element shows "not found".
export function AvecPages(props: { lus: Array<() => Reponse<unknown> | undefined>; recharger: () => void; children: JSX.Element }) {
  const z = utiliser_zarn();
  const erreur = () => {
    for (const l of props.lus) {
      const r = l();
      if (r && !r.ok) return r.erreur;
    }
    return undefined;
  };
  const prets = () => props.lus.every((l) => l()?.ok === true);
  return (
    <Switch>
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
      <Match when={prets()}>{props.children}</Match>
      <Match when={true}>
        <p class="ecran-attente">{z.t('commun.chargement')}</p>
      </Match>
    </Switch>
  );
}
