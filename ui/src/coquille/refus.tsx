import { Show } from 'solid-js';

// A refusal, from the page or the server, read out as soon as it shows.
export function Refus(props: { message: string | null | undefined }) {
  return (
    <Show when={props.message}>
      {(m) => (
        <p class="erreur" role="alert">
          {m()}
        </p>
      )}
    </Show>
  );
}
