import { Show } from 'solid-js';
import type { ErreurApi } from '../api/client';
import { utiliser_zarn } from '../contexte';
import { Introuvable } from '../coquille/introuvable';

// A first read that failed: a gone element is "not found"; anything else can be tried again.
export function ErreurLecture(props: { erreur: ErreurApi; reessayer: () => void }) {
  const z = utiliser_zarn();
  return (
    <Show when={props.erreur.code !== 'introuvable'} fallback={<Introuvable />}>
      <p class="erreur" role="alert">
        {props.erreur.message}
      </p>
      <button type="button" class="discret" onClick={() => props.reessayer()}>
        {z.t('commun.reessayer')}
      </button>
    </Show>
  );
}
