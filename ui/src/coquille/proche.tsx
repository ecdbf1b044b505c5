// A part of a long page drawn once it comes near the screen (within a screen either way), holding
// its room until then, so that a long story opens with only what is seen. Once drawn it stays;
// `force` draws it at once (the keys or the address went there).
import { createSignal, onCleanup, onMount, Show, type JSX } from 'solid-js';

export function QuandProche(props: { hauteur: string; force?: boolean; children: JSX.Element }) {
  const [proche, poser_proche] = createSignal(false);
  let place: HTMLDivElement | undefined;
  onMount(() => {
    // Without the observer (an old engine), everything is drawn.
    if (typeof IntersectionObserver === 'undefined') return poser_proche(true);
    const obs = new IntersectionObserver(
      (entrees) => {
        if (!entrees.some((e) => e.isIntersecting)) return;
        poser_proche(true);
        obs.disconnect();
      },
      { rootMargin: '100% 0px' },
    );
    if (place) obs.observe(place);
    onCleanup(() => obs.disconnect());
  });
  return (
    <Show when={proche() || props.force} fallback={<div ref={place} class="place-proche" style={{ height: props.hauteur }} />}>
      {props.children}
    </Show>
  );
}
