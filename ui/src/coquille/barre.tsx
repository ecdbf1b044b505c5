import { createEffect, createMemo, createSignal, For, on, Show } from 'solid-js';
import { utiliser_zarn } from '../contexte';
import { section_de, sections_projet, titre_ecran } from '../navigation';
import { initiales } from './initiales';
import { utiliser_projets } from '../projets';
import { AUTRES_CLES, ecrire_cle, lire_cle, stockage_local } from '../reglages/locaux';
import { ecrire_route, type Id } from '../routes';

// Folded to a rail unless the author unfolded it ("zarn-barre-ouverte"); the shell puts the state
// on the root element for the page's margin.
const [ouverte, poser] = createSignal(lire_cle(stockage_local(), AUTRES_CLES.barre_ouverte) === '1');
export const barre_ouverte = ouverte;

// The project bar: the project's sections in their order, the current one marked, and, where
// the bar scrolls sideways (a phone), brought into view.
export function Barre(props: { m: Id }) {
  const z = utiliser_zarn();
  const projets = utiliser_projets();
  const titre = () => projets.titre(props.m);
  const basculer = () => {
    const v = !ouverte();
    poser(v);
    ecrire_cle(stockage_local(), AUTRES_CLES.barre_ouverte, v ? '1' : null);
    z.jouer_son(4);
  };
  const sections = createMemo(() => sections_projet(props.m));
  const marques = createMemo(() => initiales(sections().map((r) => z.t(titre_ecran(r) ?? ''))));
  const courante = createMemo(() => section_de(sections(), z.route()));
  let nav!: HTMLElement;
  createEffect(
    on(courante, () => {
      const a = nav.querySelector<HTMLElement>('a[aria-current]');
      if (!a || nav.scrollWidth <= nav.clientWidth) return;
      const [n, e] = [nav.getBoundingClientRect(), a.getBoundingClientRect()];
      nav.scrollLeft += e.left + e.width / 2 - (n.left + n.width / 2);
    }),
  );
  return (
    <nav ref={nav} class="barre-projet" aria-label={z.t('barre.aria')} data-ouverte={ouverte() ? '' : undefined}>
      <button
        type="button"
        class="discret barre-plier"
        aria-expanded={ouverte()}
        aria-label={z.t(ouverte() ? 'barre.replier' : 'barre.deplier')}
        title={z.t(ouverte() ? 'barre.replier' : 'barre.deplier')}
        onClick={basculer}
      >
        {ouverte() ? '«' : '»'}
      </button>
      <Show when={ouverte() && titre()}>
        <p class="barre-titre">{titre()}</p>
      </Show>
      <ul>
        <For each={sections()}>
          {(r, i) => {
            const nom = () => z.t(titre_ecran(r) ?? '');
            // The section's own page, or a screen inside it.
            const actuelle = () => (courante() === r ? (ecrire_route(r) === ecrire_route(z.route()) ? 'page' : 'location') : undefined);
            return (
              <li>
                <a href={ecrire_route(r)} aria-current={actuelle()} title={nom()}>
                  <span class="barre-initiale" aria-hidden="true">
                    {marques()[i()]}
                  </span>
                  <span class="barre-nom">{nom()}</span>
                </a>
              </li>
            );
          }}
        </For>
      </ul>
    </nav>
  );
}
