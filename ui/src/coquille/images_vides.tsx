// The pictures of an opened project file that came in empty: Zarn cannot read them safely (an
// older version kept them as they came), and the rest of the project came in all the same. Each is
// named with its kind, a link to the new project's screen where the author imports it again.
import { For, Show } from 'solid-js';
import type { ImageLaisseeVide } from '../api/mangas';
import { utiliser_zarn } from '../contexte';
import { ecrire_route, type Id, type Route } from '../routes';
import { traduire_nombre } from '../traduction';

function ecran_de(m: Id, i: ImageLaisseeVide): Route {
  if (i.table === 'lore_image') return { nom: 'Univers', m };
  return { nom: 'Manga', m };
}

// `suivre`: what else a link does (a dialog closes).
export function ImagesVides(props: { m: Id; images: ImageLaisseeVide[]; suivre?: () => void }) {
  const z = utiliser_zarn();
  const libelle = (i: ImageLaisseeVide) => {
    const sorte = i.table === 'lore_image' ? 'monde' : 'autre';
    return z.t(`zarn.image_vide.${sorte}${i.nom.trim() === '' ? '_sans_nom' : ''}`, { nom: i.nom });
  };
  return (
    <Show when={props.images.length > 0}>
      <div class="zarn-images-vides" role="status">
        <p>{traduire_nombre('zarn.images_vides', props.images.length, {}, z.langue())}</p>
        <ul class="compte-liste">
          <For each={props.images}>
            {(i) => (
              <li>
                <a href={ecrire_route(ecran_de(props.m, i))} onClick={() => props.suivre?.()}>
                  {libelle(i)}
                </a>
              </li>
            )}
          </For>
        </ul>
      </div>
    </Show>
  );
}
