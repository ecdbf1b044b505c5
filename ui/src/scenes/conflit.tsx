// A scene whose stored text changed elsewhere (another tab, another device) since this screen
// read it, or since the author typed the draft that came back: the other text shown beside the
// author's, and the author's choice of what the scene keeps. Nothing is replaced before that choice.
import { For } from 'solid-js';
import { utiliser_zarn } from '../contexte';

export type ChoixConflit = 'mien' | 'autre' | 'deux';
// Found by a save, or by a draft typed over an older text coming back to the field.
export type RaisonConflit = 'ailleurs' | 'brouillon';

// Both texts, one after the other: the author's, then the other.
export const joindre_textes = (mien: string, autre: string) => (mien.trim() === '' ? autre : `${mien.trimEnd()}\n\n${autre}`);

export function ConflitTexte(props: { autre: string; raison: RaisonConflit; choisir: (c: ChoixConflit) => void }) {
  const z = utiliser_zarn();
  return (
    <div class="sc-conflit boite" role="alert" aria-labelledby="sc-conflit-titre">
      <p id="sc-conflit-titre" class="sc-conflit-titre">
        {z.t('sc.conflit.titre')}
      </p>
      <p class="aide">{z.t(props.raison === 'brouillon' ? 'sc.conflit.aide_brouillon' : 'sc.conflit.aide')}</p>
      <label for="sc-conflit-autre">{z.t('sc.conflit.texte_autre')}</label>
      <textarea id="sc-conflit-autre" class="sc-conflit-autre" readOnly rows={6} value={props.autre} />
      <div class="actions">
        <For each={['mien', 'autre', 'deux'] as const}>
          {(c) => (
            <button type="button" class={c === 'mien' ? 'pressable' : 'discret'} onClick={() => props.choisir(c)}>
              {z.t(`sc.conflit.garder.${c}`)}
            </button>
          )}
        </For>
      </div>
    </div>
  );
}
