// The pictures kept on this device because Zarn cannot read them safely (stored by an older
// version): each named with its project, a link to the screen where the author replaces it. The
// cloud account's section and the Drive's show the same list.
import { For, Show } from 'solid-js';
import type { ImageARemplacer } from '../api/compte';
import { utiliser_zarn } from '../contexte';
import { ecrire_route, type Route } from '../routes';

// Where the author finds the picture: the world for its pictures, the powers for theirs, else the
// project.
function ecran_de(i: ImageARemplacer): Route | null {
  if (i.manga_id === null) return null;
  if (i.table === 'lore_image') return { nom: 'Univers', m: i.manga_id };
  if (i.table.startsWith('pouvoir_')) return { nom: 'Pouvoir', m: i.manga_id };
  return { nom: 'Manga', m: i.manga_id };
}

export function ImagesARemplacer(props: { images: ImageARemplacer[] }) {
  const z = utiliser_zarn();
  const libelle = (i: ImageARemplacer) =>
    i.nom.trim() !== '' ? z.t('compte.images.image', { nom: i.nom, manga: i.manga }) : z.t('compte.images.sans_nom', { manga: i.manga });
  return (
    <Show when={props.images.length > 0}>
      <div class="compte-images">
        <p>{z.t('compte.images.aide')}</p>
        <ul class="compte-liste">
          <For each={props.images}>
            {(i) => (
              <li>
                <Show when={ecran_de(i)} fallback={<span>{libelle(i)}</span>}>
                  {(route) => <a href={ecrire_route(route())}>{libelle(i)}</a>}
                </Show>
              </li>
            )}
          </For>
        </ul>
      </div>
    </Show>
  );
}
