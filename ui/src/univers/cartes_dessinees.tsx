// "Cartes dessinées": every picture of the world map — the imported drawings and the styled
// copies of each — with the one on the map marked; one can be shown on the map or removed. The
// thumbnails are small drawings of them, so that a page of many stays light.
import { createSignal, For, Show } from 'solid-js';
import { image_api_etat } from '../api/fichiers';
import { adresse_rendu, montrer_style, retirer_image, type ImageLore, type Univers } from '../api/univers';
import { utiliser_zarn } from '../contexte';
import type { EtatUnivers } from './etat';
import { Refus } from '../coquille/refus';
import { nom_image, phrase_non_dessinee } from './lieu';

// The long side of a thumbnail's drawing, in pixels: sharp on a dense screen at the list's widest.
const COTE_VIGNETTE = 512;

export function CartesDessinees(props: { m: string; univers: Univers; etat: EtatUnivers }) {
  const z = utiliser_zarn();
  const [attente, poser_attente] = createSignal(false);
  const [erreur, poser_erreur] = createSignal<string | null>(null);
  const carte = () => props.univers.carte;
  const sources = () => props.univers.images.filter((i) => i.parent_id === null);
  const copies = (s: ImageLore) => props.univers.images.filter((i) => i.parent_id === s.id);
  const montree = (i: ImageLore) => (i.parent_id === null ? carte().image === i.id && carte().style === null : carte().style === i.id);

  const agir = async (f: () => ReturnType<typeof montrer_style>) => {
    poser_attente(true);
    poser_erreur(props.etat.prendre(await f()));
    poser_attente(false);
  };
  const nom = (i: ImageLore) => nom_image(i, z.langue());

  const Apercu = (p: { i: ImageLore }) => {
    const rendu = image_api_etat(() => adresse_rendu(props.m, p.i.id, COTE_VIGNETTE));
    return (
      <Show when={rendu.erreur()?.code === 'image_non_dessinee'} fallback={<img src={rendu.url() ?? undefined} alt="" />}>
        <p class="uv-vignette-non-dessinee">{phrase_non_dessinee(p.i, z.langue())}</p>
      </Show>
    );
  };

  const Vignette = (p: { i: ImageLore }) => (
    <li class="uv-dessinee" classList={{ 'uv-dessinee-montree': montree(p.i) }}>
      <Apercu i={p.i} />
      <div>
        <p>{nom(p.i)}</p>
        <Show when={!montree(p.i)} fallback={<p class="detail">{z.t('uv.dessinees.sur_la_carte')}</p>}>
          <Show
            when={p.i.parent_id === null ? carte().image === p.i.id : true}
            fallback={<p class="detail">{z.t('uv.dessinees.ancienne')}</p>}
          >
            <button
              type="button"
              class="discret"
              disabled={attente()}
              onClick={() => void agir(() => montrer_style(props.m, p.i.parent_id === null ? null : p.i.id))}
            >
              {p.i.parent_id === null ? z.t('uv.styles.garder_original') : z.t('uv.styles.montrer')}
            </button>
          </Show>
        </Show>
        <button
          type="button"
          class="discret"
          disabled={attente()}
          aria-label={z.t('uv.retirer_nom', { nom: nom(p.i) })}
          onClick={() => void agir(() => retirer_image(props.m, p.i.id))}
        >
          {z.t('uv.retirer')}
        </button>
      </div>
    </li>
  );

  return (
    <section class="boite uv-dessinees" aria-labelledby="uv-dessinees-titre">
      <h2 id="uv-dessinees-titre">{z.t('uv.dessinees.titre')}</h2>
      <Show when={sources().length > 0} fallback={<p class="aide">{z.t('uv.dessinees.aucune')}</p>}>
        <For each={sources()}>
          {(s) => (
            <ul class="uv-dessinees-liste">
              <Vignette i={s} />
              <For each={copies(s)}>{(c) => <Vignette i={c} />}</For>
            </ul>
          )}
        </For>
      </Show>
      <Refus message={erreur()} />
    </section>
  );
}
