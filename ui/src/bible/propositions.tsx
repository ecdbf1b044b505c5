// The agent's proposals, first on the page: each one a fact to establish or a possible
// contradiction, for the author's yes or no. "La garder à régler" leaves it waiting, at the end
// of the list, until the author decides.
import { createSignal, createUniqueId, For, Show } from 'solid-js';
import { decider_fait, type Bible, type Fait } from '../api/bible';
import type { Reponse } from '../api/client';
import { utiliser_zarn } from '../contexte';
import { Refus } from '../coquille/refus';
import type { Id } from '../routes';
import { traduire_nombre } from '../traduction';
import { focaliser, LigneSource } from './fait';

// The proposals the author keeps for later go after the others, in their order.
export function ordre_propositions(proposes: Fait[], gardees: ReadonlySet<Id>): Fait[] {
  return [...proposes.filter((f) => !gardees.has(f.id)), ...proposes.filter((f) => gardees.has(f.id))];
}

export function Propositions(props: { m: Id; proposes: Fait[]; prendre: (r: Reponse<Bible>) => string | null }) {
  const z = utiliser_zarn();
  const id = createUniqueId();
  const [gardees, poser_gardees] = createSignal<ReadonlySet<Id>>(new Set());
  const [occupe, poser_occupe] = createSignal(false);
  const [erreur, poser_erreur] = createSignal<string | null>(null);
  let liste: HTMLElement | undefined;

  const decider = async (f: Fait, oui: boolean) => {
    poser_occupe(true);
    const e = props.prendre(await decider_fait(props.m, f.id, oui));
    poser_occupe(false);
    poser_erreur(e);
    if (e) {
      z.jouer_son(6);
      return;
    }
    z.jouer_son(oui ? 5 : 1);
    // The next proposal, or the facts once none is left.
    focaliser(liste?.querySelector<HTMLElement>('.bi-proposition') ?? document.querySelector<HTMLElement>('.bi-faits h2') ?? undefined);
  };
  const garder = (f: Fait) => {
    poser_gardees(new Set([...gardees(), f.id]));
    z.jouer_son(4);
    focaliser(liste?.querySelector<HTMLElement>('.bi-proposition') ?? undefined);
  };

  return (
    <Show when={props.proposes.length > 0}>
      <section ref={liste} class="boite bi-propositions" aria-labelledby={id} aria-busy={occupe()}>
        <h2 id={id}>{traduire_nombre('bi.prop.titre', props.proposes.length, {}, z.langue())}</h2>
        <ul class="bi-liste">
          <For each={ordre_propositions(props.proposes, gardees())}>
            {(f) => (
              <li id={`fait-${f.id}`} class="bi-proposition" tabindex="-1" data-genre={f.genre}>
                <p class="bi-genre">
                  {z.t(f.genre === 'contradiction' ? 'bi.prop.contradiction' : 'bi.prop.fait', { rayon: z.t(`bi.classe.${f.classe}`) })}
                  <Show when={gardees().has(f.id)}>
                    <span class="bi-gardee">{z.t('bi.prop.gardee')}</span>
                  </Show>
                </p>
                <p class="bi-texte">{f.texte}</p>
                <LigneSource fait={f} />
                <div class="actions">
                  <button type="button" disabled={occupe()} onClick={() => void decider(f, true)}>
                    {z.t('bi.prop.oui')}
                  </button>
                  <button type="button" class="discret" disabled={occupe()} onClick={() => void decider(f, false)}>
                    {z.t('bi.prop.non')}
                  </button>
                  <Show when={!gardees().has(f.id)}>
                    <button type="button" class="discret" disabled={occupe()} onClick={() => garder(f)}>
                      {z.t('bi.prop.garder')}
                    </button>
                  </Show>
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
