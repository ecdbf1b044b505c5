import { For, Show } from 'solid-js';
import { morceaux_gras } from './gras';

// A text from the model or the author: its bold marks become <strong>, the rest is plain text.
export function TexteGras(props: { texte: string }) {
  return (
    <For each={morceaux_gras(props.texte)}>
      {(m) => (
        <Show when={m.gras} fallback={m.texte}>
          <strong>{m.texte}</strong>
        </Show>
      )}
    </For>
  );
}
