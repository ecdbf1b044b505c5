// The agent's proposals on the map: nothing is placed without the author's yes. The buttons stay
// disabled until the server answers, and the list is drawn again from its reply.
import { createSignal, For, Show } from 'solid-js';
import type { CarteMonde, Proposition } from '../api/univers';
import { utiliser_zarn } from '../contexte';
import { Refus } from '../coquille/refus';

export function Propositions(props: { carte: CarteMonde; decider: (rang: number, d: 'oui' | 'non') => Promise<string | null> }) {
  const z = utiliser_zarn();
  const [attente, poser_attente] = createSignal(false);
  const [erreur, poser_erreur] = createSignal<string | null>(null);
  const texte = (p: Proposition) =>
    p.sorte === 'repere'
      ? z.t('uv.propositions.repere', { nom: p.repere.nom })
      : p.sorte === 'etiquette'
        ? z.t('uv.propositions.etiquette', { texte: p.etiquette.texte })
        : z.t('uv.propositions.style', { consigne: p.consigne || p.style });
  const decider = async (rang: number, d: 'oui' | 'non') => {
    poser_attente(true);
    poser_erreur(await props.decider(rang, d));
    poser_attente(false);
  };
  return (
    <Show when={props.carte.propositions.length > 0}>
      <section class="boite uv-propositions" aria-labelledby="uv-prop-titre">
        <h2 id="uv-prop-titre">{z.t('uv.propositions.titre')}</h2>
        <p class="aide">{z.t('uv.propositions.accord')}</p>
        <ul>
          <For each={props.carte.propositions}>
            {(p, i) => (
              <li>
                <p>{texte(p)}</p>
                <Show when={p.pourquoi}>
                  <p class="detail">{p.pourquoi}</p>
                </Show>
                <div class="actions">
                  <button type="button" class="pressable" disabled={attente()} onClick={() => void decider(i(), 'oui')}>
                    {z.t('uv.propositions.oui')}
                  </button>
                  <button type="button" class="discret" disabled={attente()} onClick={() => void decider(i(), 'non')}>
                    {z.t('uv.propositions.non')}
                  </button>
                </div>
              </li>
            )}
          </For>
        </ul>
        <Refus message={erreur()} />
      </section>
    </Show>
  );
}
