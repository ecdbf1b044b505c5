// The import's result: what was created, counted by kind, and the way into the project.
import { For, onMount } from 'solid-js';
import type { Bilan } from '../api/import';
import { utiliser_zarn } from '../contexte';
import { entree_projet } from '../navigation';
import { retenir_dernier, utiliser_projets } from '../projets';
import { ecrire_route } from '../routes';
import { traduire_nombre } from '../traduction';

const COMPTES = ['chapitres', 'scenes', 'personnages', 'fiches_monde', 'pouvoirs', 'relations', 'faits', 'evenements', 'images'] as const;

export function BilanImport(props: { bilan: Bilan; recommencer: () => void }) {
  const z = utiliser_zarn();
  const { modifiee } = utiliser_projets();
  let titre: HTMLHeadingElement | undefined;
  onMount(() => {
    // A new project joins the list; the focus moves to what happened.
    modifiee();
    titre?.focus();
  });
  const lignes = () => COMPTES.filter((k) => props.bilan[k] > 0);
  return (
    <div class="boite im-bilan">
      <h2 ref={titre} tabindex="-1">
        {z.t('import.cree')}
      </h2>
      <ul>
        <For each={lignes()} fallback={<li>{z.t('import.bilan.rien')}</li>}>
          {(k) => <li>{traduire_nombre(`import.bilan.${k}`, props.bilan[k], {}, z.langue())}</li>}
        </For>
      </ul>
      <a class="bouton" href={ecrire_route(entree_projet(props.bilan.manga_id))} onClick={() => retenir_dernier(props.bilan.manga_id)}>
        {z.t('import.ouvrir')}
      </a>
      <button type="button" class="discret" onClick={() => props.recommencer()}>
        {z.t('import.autre')}
      </button>
    </div>
  );
}
