// The agent's waiting proposals and the way to ask it. A decision disables every button of the
// list until the reply comes, and the list is then drawn again from the reply alone.
import { createSignal, createUniqueId, For, Show } from 'solid-js';
import { decider_proposition, demander_agent, type Proposition } from '../api/pouvoir';
import { utiliser_zarn } from '../contexte';
import type { Id } from '../routes';
import { traduire_nombre } from '../traduction';
import type { EcrirePouvoir } from './etat';
import { Refus } from '../coquille/refus';

export function Propositions(props: { m: Id; propositions: Proposition[]; ecrire: EcrirePouvoir }) {
  const z = utiliser_zarn();
  const id = createUniqueId();
  const [occupe, poser_occupe] = createSignal(false);
  const [erreur, poser_erreur] = createSignal<string | null>(null);
  const decider = async (p: Proposition, accepter: boolean) => {
    poser_occupe(true);
    const e = await props.ecrire(() => decider_proposition(props.m, p.id, accepter), z.t(accepter ? 'pv.prop.prise' : 'pv.prop.refusee'));
    poser_occupe(false);
    poser_erreur(e?.message ?? null);
  };
  return (
    <Show when={props.propositions.length > 0}>
      <section class="boite pv-propositions" aria-labelledby={id} aria-busy={occupe()}>
        <h2 id={id}>{traduire_nombre('pv.prop.attente', props.propositions.length, {}, z.langue())}</h2>
        <ul>
          <For each={props.propositions}>
            {(p) => (
              <li class="pv-proposition">
                <span class="pv-sorte">{z.t(`pv.prop.sorte.${p.sorte}`)}</span>
                <Show when={p.nom}>
                  <strong>{p.nom}</strong>
                </Show>
                <p>{p.texte}</p>
                <div class="actions">
                  <button type="button" disabled={occupe()} onClick={() => void decider(p, true)}>
                    {z.t('pv.prop.oui')}
                  </button>
                  <button type="button" class="discret" disabled={occupe()} onClick={() => void decider(p, false)}>
                    {z.t('pv.prop.non')}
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

// A question to the power agent about one system (or all of them). Its reply is shown as text;
// its proposals join the waiting list through `recharger`.
export function AgentPouvoir(props: { m: Id; systeme_id: Id | null; etape: string; recharger: () => void }) {
  const z = utiliser_zarn();
  const id = createUniqueId();
  const [message, poser_message] = createSignal('');
  const [occupe, poser_occupe] = createSignal(false);
  const [reponse, poser_reponse] = createSignal<{ texte: string; question: string | null } | null>(null);
  const [erreur, poser_erreur] = createSignal<string | null>(null);
  const envoyer = async (e: SubmitEvent) => {
    e.preventDefault();
    if (occupe()) return;
    poser_occupe(true);
    poser_erreur(null);
    const r = await demander_agent(props.m, message().trim(), props.systeme_id, props.etape);
    poser_occupe(false);
    if (!r.ok) {
      poser_erreur(r.erreur.message);
      z.jouer_son(6);
      return;
    }
    poser_reponse({ texte: r.valeur.texte, question: r.valeur.question });
    poser_message('');
    if (r.valeur.propositions.length > 0) props.recharger();
  };
  return (
    <section class="boite pv-agent" aria-labelledby={id}>
      <h2 id={id}>{z.t('pv.agent.titre')}</h2>
      <form onSubmit={(e) => void envoyer(e)}>
        <div class="champ">
          <label for={`${id}-m`}>{z.t('pv.agent.message')}</label>
          <textarea
            id={`${id}-m`}
            data-brouillon="pouvoir-agent"
            rows="2"
            value={message()}
            placeholder={z.t('pv.agent.exemple')}
            onInput={(e) => poser_message(e.currentTarget.value)}
          />
        </div>
        <button type="submit" disabled={occupe()}>
          {occupe() ? z.t('pv.agent.attente') : z.t('pv.agent.envoyer')}
        </button>
      </form>
      <Refus message={erreur()} />
      <Show when={reponse()}>
        {(r) => (
          <div class="pv-reponse" aria-live="polite">
            <p>{r().texte}</p>
            <Show when={r().question}>
              <p class="pv-question">{r().question}</p>
            </Show>
          </div>
        )}
      </Show>
    </section>
  );
}
