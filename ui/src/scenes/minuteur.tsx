// The writing timer: a few minutes of writing without stopping, started and paused by the author.
// It counts from the clock, so a slow tab does not stretch it.
import { createSignal, For, onCleanup, Show } from 'solid-js';
import { utiliser_zarn } from '../contexte';

export const DUREES = [10, 25, 45] as const;

export const mm_ss = (ms: number) => {
  const s = Math.max(0, Math.ceil(ms / 1000));
  return `${String(Math.floor(s / 60)).padStart(2, '0')}:${String(s % 60).padStart(2, '0')}`;
};

export function Minuteur() {
  const z = utiliser_zarn();
  const [duree, poser_duree] = createSignal<number>(DUREES[1]);
  const [reste, poser_reste] = createSignal(DUREES[1] * 60_000);
  const [fin, poser_fin] = createSignal<number | null>(null); // running until this time
  const [fini, poser_fini] = createSignal(false);
  let tic: ReturnType<typeof setInterval> | undefined;

  const arreter = () => {
    clearInterval(tic);
    poser_fin(null);
  };
  const lancer = () => {
    poser_fini(false);
    poser_fin(Date.now() + reste());
    tic = setInterval(() => {
      const r = (fin() ?? 0) - Date.now();
      poser_reste(Math.max(0, r));
      if (r <= 0) {
        arreter();
        poser_fini(true);
        z.jouer_son(5);
      }
    }, 250);
  };
  const remettre = (minutes = duree()) => {
    arreter();
    poser_duree(minutes);
    poser_reste(minutes * 60_000);
    poser_fini(false);
  };
  onCleanup(() => clearInterval(tic));

  return (
    <section class="boite sc-minuteur" aria-labelledby="sc-minuteur">
      <h2 id="sc-minuteur">{z.t('sc.minuteur')}</h2>
      <div class="reglage-choix" role="group" aria-label={z.t('sc.minuteur.duree')}>
        <For each={DUREES}>
          {(d) => (
            <button type="button" class="discret" aria-pressed={duree() === d} disabled={fin() !== null} onClick={() => remettre(d)}>
              {z.t('sc.minuteur.minutes', { n: d })}
            </button>
          )}
        </For>
      </div>
      <p class="sc-minuteur-temps" role="timer" aria-live="off">
        {mm_ss(reste())}
      </p>
      <div class="actions">
        <Show
          when={fin() === null}
          fallback={
            <button type="button" class="pressable" onClick={() => arreter()}>
              {z.t('sc.minuteur.pause')}
            </button>
          }
        >
          <button type="button" class="pressable" disabled={reste() === 0} onClick={lancer}>
            {z.t('sc.minuteur.lancer')}
          </button>
        </Show>
        <button type="button" class="discret" onClick={() => remettre()}>
          {z.t('sc.minuteur.remettre')}
        </button>
      </div>
      <Show when={fini()}>
        <p role="status">{z.t('sc.minuteur.fini')}</p>
      </Show>
    </section>
  );
}
