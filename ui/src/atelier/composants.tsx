// Pieces shared by the workshop and scene screens: load states, a text box saved when it loses
// the focus and the order buttons of a list item.
import { createEffect, createMemo, createSignal, createUniqueId, For, on, Show, type JSX } from 'solid-js';
import { utiliser_zarn } from '../contexte';
import { Refus } from '../coquille/refus';

// A labelled text box: sent when it loses the focus with a text other than the stored one. A
// refusal keeps what was typed and shows the reason under the box, until a save goes through. A stored text that changes
// elsewhere replaces the box's text, unless the author is typing in it. `brouillon` names the box
// on its page, so that its draft comes back with it (the record's id where the page shows several).
export function ChampGarde(props: {
  libelle: string;
  brouillon: string;
  aide?: string;
  valeur: string;
  lignes?: number;
  placeholder?: string;
  garder: (texte: string) => Promise<string | null>;
}) {
  const z = utiliser_zarn();
  const id = createUniqueId();
  const [refus, poser_refus] = createSignal<string | null>(null);
  const [garde, poser_garde] = createSignal(false);
  let champ!: HTMLTextAreaElement | HTMLInputElement;
  // After a refusal the box keeps what the author typed (a save refused because the record changed
  // elsewhere reads it again: the stored text that comes then does not replace the author's).
  createEffect(
    on(
      () => props.valeur,
      (v) => {
        if (document.activeElement !== champ && refus() === null) champ.value = v;
      },
    ),
  );
  const quitter = async () => {
    const t = champ.value;
    if (t.trim() === props.valeur.trim()) return;
    const r = await props.garder(t);
    poser_refus(r);
    poser_garde(r === null);
  };
  const commun = {
    id,
    get 'data-brouillon'() {
      return props.brouillon;
    },
    placeholder: props.placeholder,
    onBlur: () => void quitter(),
    onInput: () => poser_garde(false),
  };
  return (
    <div class="champ">
      <label for={id}>{props.libelle}</label>
      <Show when={props.aide}>
        <p class="aide">{props.aide}</p>
      </Show>
      {(props.lignes ?? 1) > 1 ? (
        <textarea ref={(e) => (champ = e)} rows={props.lignes} {...commun} />
      ) : (
        <input ref={(e) => (champ = e)} type="text" {...commun} />
      )}
      <Show when={garde()}>
        <small class="at-garde" role="status">
          {z.t('at.garde')}
        </small>
      </Show>
      <Refus message={refus()} />
    </div>
  );
}

// "Monter", "Descendre" and "Retirer" for one item of an ordered list.
export function BoutonsOrdre(props: {
  nom: string;
  premier: boolean;
  dernier: boolean;
  deplacer: (sens: -1 | 1) => void;
  retirer: () => void;
}) {
  const z = utiliser_zarn();
  return (
    <div class="actions at-ordre">
      <button
        type="button"
        class="discret"
        disabled={props.premier}
        aria-label={z.t('at.monter_nom', { nom: props.nom })}
        onClick={() => props.deplacer(-1)}
      >
        {z.t('at.monter')}
      </button>
      <button
        type="button"
        class="discret"
        disabled={props.dernier}
        aria-label={z.t('at.descendre_nom', { nom: props.nom })}
        onClick={() => props.deplacer(1)}
      >
        {z.t('at.descendre')}
      </button>
      <button type="button" class="discret" aria-label={z.t('at.retirer_nom', { nom: props.nom })} onClick={() => props.retirer()}>
        {z.t('at.retirer')}
      </button>
    </div>
  );
}

// A list whose items keep their component (focus, open panels, messages) when the page is
// replaced by a write's reply: items are matched by id, not by object. Each child reads its item
// through an accessor, which keeps the last value while a removed item is being dropped.
export function ParId<T>(props: { each: readonly T[]; id: (x: T) => string; children: (x: () => T, i: () => number) => JSX.Element }) {
  const ids = createMemo(() => props.each.map(props.id));
  const par_id = createMemo(() => new Map(props.each.map((x) => [props.id(x), x] as const)));
  return (
    <For each={ids()}>
      {(id, i) => {
        let dernier = par_id().get(id)!;
        return props.children(() => (dernier = par_id().get(id) ?? dernier), i);
      }}
    </For>
  );
}
