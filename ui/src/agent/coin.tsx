// The corner that follows the author on every screen: "Agent" and "Commandes" inside a project,
// "Aide" everywhere, and the one panel open beside the screen. Each panel's module is loaded the
// first time it opens; the agent's panel stays open from screen to screen of its project.
import { createEffect, createMemo, lazy, on, Show, Suspense, type Accessor } from 'solid-js';
import { utiliser_zarn } from '../contexte';
import { flottant } from '../coquille/reserve';
import { projet_de } from '../routes';
import { message_confie } from './confier';

export type Panneau = 'agent' | 'aide' | 'palette';

const PanneauAgent = lazy(() => import('./panneau_agent'));
const PanneauAide = lazy(() => import('./panneau_aide'));
const Palette = lazy(() => import('./palette'));

const CHAMPS: Record<Panneau, string> = {
  agent: '#aide-champ',
  aide: '#aide-question',
  palette: '#palette-phrase',
};

export function Coin(props: { ouvert: Accessor<Panneau | null>; ouvrir: (p: Panneau | null) => void }) {
  const z = utiliser_zarn();
  const projet = createMemo(() => projet_de(z.route()));
  const boutons: Partial<Record<Panneau, HTMLButtonElement>> = {};
  let panneau: HTMLDivElement | undefined;

  // Leaving the project closes what belongs to it.
  createEffect(
    on(projet, (m, avant) => {
      if (m !== avant && props.ouvert() !== 'aide') props.ouvrir(null);
    }),
  );

  // A screen handed the agent a message: its panel opens to send it.
  createEffect(
    on(message_confie, (c) => {
      if (c && c.m === projet() && props.ouvert() !== 'agent') props.ouvrir('agent');
    }),
  );

  const basculer = (p: Panneau) => {
    z.jouer_son(4);
    props.ouvrir(props.ouvert() === p ? null : p);
  };
  const fermer = () => {
    const p = props.ouvert();
    props.ouvrir(null);
    if (p) boutons[p]?.focus();
  };

  // The panel's field takes the focus once its module is there.
  createEffect(
    on(props.ouvert, (p) => {
      if (!p) return;
      const essai = (n: number) => {
        const champ = panneau?.querySelector<HTMLElement>(CHAMPS[p]);
        if (champ) champ.focus();
        else if (n > 0) requestAnimationFrame(() => essai(n - 1));
      };
      essai(120);
    }),
  );

  const bouton = (p: Panneau, cle: string) => (
    <button
      ref={(b) => (boutons[p] = b)}
      type="button"
      class="coin-bouton"
      classList={{ 'coin-agent': p === 'agent' }}
      aria-expanded={props.ouvert() === p}
      aria-controls="coin-panneau"
      onClick={() => basculer(p)}
    >
      {z.t(cle)}
    </button>
  );

  return (
    <>
      <div ref={(e) => flottant(e, 'coin')} class="coin" role="toolbar" aria-label={z.t('ag.coin')}>
        <Show when={projet()}>{bouton('palette', 'pal.bouton')}</Show>
        {bouton('aide', 'aide.bouton')}
        <Show when={projet()}>{bouton('agent', 'ag.bouton')}</Show>
      </div>
      <Show when={props.ouvert()}>
        {(p) => (
          <div
            ref={(e) => {
              panneau = e;
              flottant(e);
            }}
            id="coin-panneau"
            class="coin-panneau tiroir"
          >
            <Suspense>
              <Show when={p() === 'aide'}>
                <PanneauAide fermer={fermer} />
              </Show>
              <Show when={p() === 'agent' && projet()} keyed>
                {(m) => <PanneauAgent m={m} fermer={fermer} />}
              </Show>
              <Show when={p() === 'palette' && projet()} keyed>
                {(m) => <Palette m={m} fermer={fermer} />}
              </Show>
            </Suspense>
          </div>
        )}
      </Show>
    </>
  );
}
