import { For, Show } from 'solid-js';
import type { ActionAgent, ChoixAgent, RepliqueAgent } from '../api/agent';
import { utiliser_zarn } from '../contexte';
import { annulables, reponse_dite } from './actions';
import { LigneAction, type GestesAction } from './ligne_action';
import { TexteGras } from './texte_gras';

export interface GestesReplique extends GestesAction {
  annuler_tout: (a: ActionAgent) => void;
  choisir: (r: RepliqueAgent, rang: number) => void;
}

// One exchange of the thread: the author's words, the agent's answer and question, its actions
// and the choices it offers.
export function Replique(props: { replique: RepliqueAgent; gestes: GestesReplique }) {
  const z = utiliser_zarn();
  const r = () => props.replique;
  const choix_libelle = (c: ChoixAgent, rang: number) =>
    r().choix_pris === rang ? z.t('ag.choisi') : c.exact ? z.t('ag.exact') : z.t('ag.bonus');
  return (
    <li class="replique">
      <p class="bulle-auteur">{r().demande}</p>
      <div class="bulle-agent">
        <Show when={reponse_dite(r(), z.langue()).trim() !== ''}>
          <p class="bulle-agent-texte">
            <TexteGras texte={reponse_dite(r(), z.langue())} />
          </p>
        </Show>
        <Show when={r().question}>
          {(q) => (
            <p class="replique-question">
              <TexteGras texte={q()} />
            </p>
          )}
        </Show>
        <Show when={r().actions.length > 0}>
          <ul class="actions-agent">
            <For each={r().actions}>{(a) => <LigneAction action={a} gestes={props.gestes} />}</For>
          </ul>
        </Show>
        <Show when={annulables(r()).length > 1}>
          <button
            type="button"
            class="discret"
            disabled={props.gestes.occupe}
            onClick={() => props.gestes.annuler_tout(annulables(r())[0])}
          >
            {z.t('ag.tout_annuler')}
          </button>
        </Show>
        <Show when={r().choix.length > 0}>
          <div class="choix-agent" role="group" aria-label={z.t('ag.choisis')}>
            <p class="choix-agent-titre">{z.t('ag.choisis')}</p>
            <For each={r().choix}>
              {(c, i) => (
                <button
                  type="button"
                  class="choix-agent-bouton"
                  aria-pressed={r().choix_pris === i()}
                  disabled={props.gestes.occupe || r().choix_pris !== null}
                  onClick={() => props.gestes.choisir(r(), i())}
                >
                  <span class="choix-agent-libelle">
                    <TexteGras texte={c.libelle} />
                  </span>
                  <span class="choix-agent-marque">{choix_libelle(c, i())}</span>
                </button>
              )}
            </For>
          </div>
        </Show>
      </div>
    </li>
  );
}
