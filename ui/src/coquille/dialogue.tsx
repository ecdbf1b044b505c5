import { onMount, Suspense, type JSX } from 'solid-js';
import { garder_focus, premier_focus } from './clavier';

// A modal dialog over a veil: it takes the focus when it opens and keeps it inside; Escape, or a
// press on the veil outside it, closes it, and the focus goes back to where it was.
export function Dialogue(props: { fermer: () => void; titre: string; children: JSX.Element }) {
  let boite!: HTMLDivElement;
  // Only a press that starts and ends on the veil closes: a text selection dragged out of the
  // dialog ends its click on the veil too.
  let presse_dehors = false;
  onMount(() => {
    garder_focus(boite, () => props.fermer());
    premier_focus(boite).focus();
  });
  return (
    <div
      class="voile"
      onPointerDown={(e) => (presse_dehors = e.target === e.currentTarget)}
      onClick={(e) => {
        if (presse_dehors && e.target === e.currentTarget) props.fermer();
        presse_dehors = false;
      }}
    >
      <div ref={boite} class="dialogue boite surgit" role="dialog" aria-modal="true" aria-labelledby={props.titre} tabindex="-1">
        {/* A dialog that reads something waits inside itself: without its own boundary the
            whole screen behind it, the opener included, would leave the page while it loads. */}
        <Suspense>{props.children}</Suspense>
      </div>
    </div>
  );
}
