import { createEffect, onCleanup, Show } from 'solid-js';

// While the author signs in through the browser, the state is asked again at this interval.
export const INTERVALLE_ATTENTE_MS = 2000;

// Asks again after `intervalle_ms` each time `attendre` reads true; leaving the screen stops
// asking. `attendre` must read the state it asks for, so that each answer arms the next turn.
export function relire_tant_que(attendre: () => boolean, relire: () => void, intervalle_ms = INTERVALLE_ATTENTE_MS): void {
  let minuterie: ReturnType<typeof setTimeout> | undefined;
  createEffect(() => {
    clearTimeout(minuterie);
    if (attendre()) minuterie = setTimeout(relire, intervalle_ms);
  });
  onCleanup(() => clearTimeout(minuterie));
}

// Only a web address is offered as a link, whatever the reply holds.
export const lien_sur = (l: string | null | undefined) => (l && /^https?:\/\//i.test(l) ? l : undefined);

// The block a browser sign-in shows while it waits: the waiting sentence and the link to open
// the sign-in page by hand when the browser did not open it.
export function AttenteConnexion(props: { en_attente: boolean; lien: string | null; texte: string; ouvrir: string }) {
  return (
    <Show when={props.en_attente}>
      <p class="ecran-attente" role="status">
        {props.texte}
      </p>
      <Show when={lien_sur(props.lien)}>
        {(l) => (
          <a class="bouton discret" href={l()} target="_blank" rel="noopener noreferrer">
            {props.ouvrir}
          </a>
        )}
      </Show>
    </Show>
  );
}
