// The editor's tools with their letters, the options of the current tool, undo and redo, and
// the layers shown.
import { For, Show } from 'solid-js';
import { utiliser_zarn } from '../contexte';
import type { OptionsOutils } from './toile_carte';
import { BIOMES, CALQUES, GENRES_CHEMIN, GLYPHES_SYMBOLES, OUTILS, SYMBOLES, TAMPONS, type Outil } from './vocabulaire';

export function BarreOutils(props: {
  outil: Outil;
  choisir: (o: Outil) => void;
  options: OptionsOutils;
  poser_options: (o: OptionsOutils) => void;
  caches: string[];
  poser_caches: (c: string[]) => void;
  annuler: () => void;
  refaire: () => void;
  peut_annuler: boolean;
  peut_refaire: boolean;
}) {
  const z = utiliser_zarn();
  const option = <K extends keyof OptionsOutils>(k: K, v: OptionsOutils[K]) => props.poser_options({ ...props.options, [k]: v });
  return (
    <div class="uv-outils">
      <div class="uv-outils-liste" role="toolbar" aria-label={z.t('uv.outils.nom')}>
        <For each={OUTILS}>
          {([o, lettre]) => (
            <button
              type="button"
              class="discret uv-outil"
              aria-pressed={props.outil === o}
              aria-keyshortcuts={lettre.toUpperCase()}
              title={`${z.t(`uv.outil.${o}`)} (${lettre.toUpperCase()})`}
              onClick={() => props.choisir(o)}
            >
              {z.t(`uv.outil.${o}`)}
              <kbd aria-hidden="true">{lettre.toUpperCase()}</kbd>
            </button>
          )}
        </For>
        <button type="button" class="discret" disabled={!props.peut_annuler} aria-keyshortcuts="Control+Z" onClick={() => props.annuler()}>
          {z.t('uv.outils.annuler')}
        </button>
        <button type="button" class="discret" disabled={!props.peut_refaire} aria-keyshortcuts="Control+Y" onClick={() => props.refaire()}>
          {z.t('uv.outils.refaire')}
        </button>
      </div>
      <div class="uv-outils-options">
        <p class="aide">{z.t(`uv.aide_outil.${props.outil}`)}</p>
        <Show when={props.outil === 'punaise'}>
          <label class="champ">
            <span>{z.t('uv.outils.symbole')}</span>
            <select value={props.options.symbole} onChange={(e) => option('symbole', e.currentTarget.value)}>
              <For each={SYMBOLES}>{(s) => <option value={s}>{`${GLYPHES_SYMBOLES[s]} ${z.t(`uv.symbole.${s}`)}`}</option>}</For>
            </select>
          </label>
        </Show>
        <Show when={props.outil === 'chemin'}>
          <label class="champ">
            <span>{z.t('uv.outils.genre_chemin')}</span>
            <select value={props.options.genre_chemin} onChange={(e) => option('genre_chemin', e.currentTarget.value)}>
              <For each={GENRES_CHEMIN}>{(g) => <option value={g}>{z.t(`uv.chemin.${g}`)}</option>}</For>
            </select>
          </label>
        </Show>
        <Show when={props.outil === 'region' || props.outil === 'terrain'}>
          <label class="champ">
            <span>{z.t('uv.outils.biome')}</span>
            <select value={props.options.biome} onChange={(e) => option('biome', e.currentTarget.value)}>
              <For each={BIOMES.filter((b) => props.outil === 'region' || b !== 'aucun')}>
                {(b) => <option value={b}>{z.t(`uv.biome.${b}`)}</option>}
              </For>
            </select>
          </label>
        </Show>
        <Show when={props.outil === 'terrain'}>
          <label class="champ">
            <span>{z.t('uv.outils.rayon')}</span>
            <input
              type="range"
              min="4"
              max="120"
              value={props.options.rayon}
              onInput={(e) => option('rayon', Number(e.currentTarget.value))}
            />
          </label>
        </Show>
        <Show when={props.outil === 'decor'}>
          <label class="champ">
            <span>{z.t('uv.outils.tampon')}</span>
            <select value={props.options.tampon} onChange={(e) => option('tampon', e.currentTarget.value)}>
              <For each={TAMPONS}>{(t) => <option value={t}>{z.t(`uv.tampon.${t}`)}</option>}</For>
            </select>
          </label>
          <label class="champ">
            <span>{z.t('uv.outils.taille')}</span>
            <input
              type="range"
              min="8"
              max="120"
              value={props.options.taille_tampon}
              onInput={(e) => option('taille_tampon', Number(e.currentTarget.value))}
            />
          </label>
        </Show>
      </div>
      <details class="uv-calques">
        <summary>{z.t('uv.outils.calques')}</summary>
        <For each={CALQUES}>
          {(c) => (
            <label class="uv-calque">
              <input
                type="checkbox"
                checked={!props.caches.includes(c)}
                onChange={(e) => props.poser_caches(e.currentTarget.checked ? props.caches.filter((x) => x !== c) : [...props.caches, c])}
              />
              {z.t(`uv.calque.${c}`)}
            </label>
          )}
        </For>
      </details>
    </div>
  );
}
