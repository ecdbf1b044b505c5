// A row of tabs: one tab in the Tab order (the chosen one), the arrows move between them, Home
// and End go to the first and the last; the caller draws the panel.
import { For, type JSX } from 'solid-js';

export function ListeOnglets<T extends string>(props: {
  onglets: readonly T[];
  choisi: T;
  choisir: (o: T) => void;
  libelle: string; // the list's accessible name
  id: (o: T) => string; // each tab's id, which its panel names
  panneau: (o: T) => string; // the id of the panel it shows
  texte: (o: T) => JSX.Element;
  classe?: string;
}) {
  const boutons: HTMLButtonElement[] = [];
  const touche = (e: KeyboardEvent, i: number) => {
    const n = props.onglets.length;
    const j = { ArrowRight: (i + 1) % n, ArrowLeft: (i - 1 + n) % n, Home: 0, End: n - 1 }[e.key];
    if (j === undefined) return;
    e.preventDefault();
    props.choisir(props.onglets[j]);
    boutons[j]?.focus();
  };
  return (
    <div class={`onglets ${props.classe ?? ''}`} role="tablist" aria-label={props.libelle}>
      <For each={props.onglets}>
        {(o, i) => (
          <button
            ref={(b) => (boutons[i()] = b)}
            type="button"
            role="tab"
            id={props.id(o)}
            class="onglet"
            aria-selected={props.choisi === o}
            aria-controls={props.panneau(o)}
            tabindex={props.choisi === o ? 0 : -1}
            onClick={() => props.choisir(o)}
            onKeyDown={(e) => touche(e, i())}
          >
            {props.texte(o)}
          </button>
        )}
      </For>
    </div>
  );
}
