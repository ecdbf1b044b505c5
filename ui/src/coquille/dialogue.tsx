import { onMount, type JSX } from 'solid-js';
import { garder_focus } from './clavier';

// A modal dialog over a veil: the focus stays inside while it is open and Escape closes it.
export function Dialogue(props: { fermer: () => void; titre: string; children: JSX.Element }) {
  let boite!: HTMLDivElement;
  onMount(() => garder_focus(boite, () => props.fermer()));
  return (
    <div class="voile">
      <div ref={boite} class="dialogue boite surgit" role="dialog" aria-modal="true" aria-labelledby={props.titre} tabindex="-1">
        {props.children}
      </div>
    </div>
  );
}
