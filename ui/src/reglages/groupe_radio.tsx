import { For, type JSX } from 'solid-js';

// One setting among a few values: native radio buttons (arrow keys move between them), grouped
// under a visible legend with its help text.
export function GroupeRadio<T extends string>(props: {
  nom: string;
  legende: string;
  aide?: string;
  valeurs: readonly T[];
  libelle: (v: T) => string;
  langue?: (v: T) => string | undefined;
  choisie: T;
  choisir: (v: T) => void;
  children?: JSX.Element;
}) {
  const id_aide = () => `${props.nom}-aide`;
  return (
    <fieldset class="reglage" aria-describedby={props.aide ? id_aide() : undefined}>
      <legend>{props.legende}</legend>
      {props.aide && (
        <p class="aide" id={id_aide()}>
          {props.aide}
        </p>
      )}
      <div class="reglage-choix">
        <For each={props.valeurs}>
          {(v) => (
            <label class="pastille" lang={props.langue?.(v)}>
              <input type="radio" name={props.nom} value={v} checked={v === props.choisie} onChange={() => props.choisir(v)} />
              <span>{props.libelle(v)}</span>
            </label>
          )}
        </For>
      </div>
      {props.children}
    </fieldset>
  );
}
