// The conversation with the agent, which acts on the project. It follows the author from screen to
// screen; every call answers the whole thread, which replaces the one shown.
import { createEffect, createResource, createSignal, For, on, onCleanup, Show } from 'solid-js';
import {
  annuler_action,
  annuler_tout,
  confirmer_action,
  demander_agent,
  lire_fil,
  nouvelle_discussion,
  prendre_choix,
  type ActionAgent,
  type FilAgent,
  type RepliqueAgent,
} from '../api/agent';
import type { Reponse } from '../api/client';
import { utiliser_zarn } from '../contexte';
import { Refus } from '../coquille/refus';
import { est_bati } from '../navigation';
import { ecrire_route, type Id } from '../routes';
import { situation } from './demande';
import { Replique, type GestesReplique } from './replique';
import { suivre_reponse } from './suite';
import { Attente } from './attente';
import { message_confie, prendre_message_confie } from './confier';
import { SansAgent } from './sans_agent';
import { TetePanneau } from './tete_panneau';
import { SaisiePanneau } from './saisie_panneau';
import { VoixAgent } from './voix_agent';

export default function PanneauAgent(props: { m: Id; fermer: () => void }) {
  const z = utiliser_zarn();
  const [lu] = createResource(() => props.m, lire_fil);
  const [fil, poser_fil] = createSignal<FilAgent | null>(null);
  const [message, poser_message] = createSignal('');
  const [erreur, poser_erreur] = createSignal<string | null>(null);
  const [occupe, poser_occupe] = createSignal(false);
  const [arret, poser_arret] = createSignal<AbortController | null>(null);
  const [signale, poser_signale] = createSignal(false);
  let champ: HTMLTextAreaElement | undefined;
  let direct: HTMLInputElement | undefined;
  let fin_fil: HTMLDivElement | undefined;

  const courant = () => {
    const l = lu();
    return fil() ?? (l?.ok ? l.valeur : null);
  };
  const refus_lecture = () => {
    const l = lu();
    return l && !l.ok && !fil() ? l.erreur.message : null;
  };
  onCleanup(() => arret()?.abort());

  const montrer = () => queueMicrotask(() => fin_fil?.scrollIntoView({ block: 'end' }));

  // Every gesture answers the thread: it replaces the one shown, and its effects follow.
  const recevoir = async (appel: Promise<Reponse<FilAgent>>): Promise<boolean> => {
    poser_occupe(true);
    poser_erreur(null);
    const avant = courant();
    const r = await appel;
    poser_occupe(false);
    if (!r.ok) {
      if (r.erreur.code === 'abandon') poser_erreur(z.t('ag.arretee'));
      else {
        poser_erreur(r.erreur.message);
        z.jouer_son(6);
      }
      return false;
    }
    poser_fil(r.valeur);
    suivre_reponse(z, avant, r.valeur);
    montrer();
    return true;
  };

  const envoyer = async (): Promise<boolean> => {
    const texte = message().trim();
    if (texte === '' || occupe()) return false;
    const controle = new AbortController();
    poser_arret(controle);
    z.jouer_son(8);
    const ok = await recevoir(
      situation(z.route()).then((ici) =>
        demander_agent(props.m, { message: texte, ...ici, langue: z.langue(), direct: z.reglages.agent_direct[0]() }, controle.signal),
      ),
    );
    poser_arret(null);
    if (ok) {
      poser_message('');
      z.jouer_son(5);
    }
    champ?.focus();
    return ok;
  };

  // A message a screen handed over goes as the author's own, through the field, once the panel is
  // free; what the author was typing there comes back after it.
  createEffect(
    on([message_confie, occupe], ([c, pris]) => {
      if (!c || pris) return;
      const texte = prendre_message_confie(props.m);
      if (texte === null) return;
      const tape = message();
      poser_message(texte);
      void envoyer().then(() => {
        if (tape.trim() !== '') poser_message(tape);
      });
    }),
  );

  const gestes: GestesReplique = {
    get occupe() {
      return occupe();
    },
    confirmer: (a: ActionAgent) => void recevoir(confirmer_action(props.m, a.id)),
    annuler: (a: ActionAgent) => void recevoir(annuler_action(props.m, a.id)),
    annuler_tout: (a: ActionAgent) => void recevoir(annuler_tout(props.m, a.id)),
    choisir: (r: RepliqueAgent, rang: number) => void recevoir(prendre_choix(props.m, r.id, rang)),
    montrer_mode_direct: () => {
      direct?.focus();
      direct?.scrollIntoView({ block: 'nearest' });
      poser_signale(true);
    },
  };

  const discussions = () => {
    const r = { nom: 'Discussions' as const, m: props.m };
    return est_bati(r) ? ecrire_route(r) : null;
  };

  return (
    <section id="aide-bulle" class="panneau panneau-agent" aria-labelledby="panneau-agent-titre">
      <TetePanneau id="panneau-agent-titre" titre={z.t('ag.titre')} fermer={props.fermer} />
      <div class="panneau-reglages">
        <label class="interrupteur" classList={{ signale: signale() }}>
          <input
            ref={direct}
            type="checkbox"
            checked={z.reglages.agent_direct[0]()}
            onChange={(e) => {
              z.reglages.agent_direct[1](e.currentTarget.checked);
              poser_signale(false);
            }}
          />
          <span>{z.t('ag.mode_direct')}</span>
        </label>
        <p class="aide">{z.t('ag.mode_direct_aide')}</p>
        <button
          type="button"
          class="discret"
          title={z.t('ag.nouvelle_titre')}
          disabled={occupe()}
          onClick={() => {
            z.jouer_son(4);
            void recevoir(nouvelle_discussion(props.m));
          }}
        >
          {z.t('ag.nouvelle')}
        </button>
      </div>
      <div class="panneau-fil" aria-live="polite">
        <SansAgent />
        <Refus message={refus_lecture()} />
        <Show when={courant()}>
          {(f) => (
            <>
              <Show when={f().plus_anciennes > 0}>
                <p class="aide">
                  {z.t('ag.anciens', { n: f().plus_anciennes })}{' '}
                  <Show when={discussions()}>{(h) => <a href={h()}>{z.t('ag.voir_anciens')}</a>}</Show>
                </p>
              </Show>
              <Show when={f().repliques.length === 0}>
                <div class="panneau-accueil">
                  <p>{z.t('ag.vide')}</p>
                  <p class="aide">{z.t('ag.vide_suite')}</p>
                </div>
              </Show>
              <ol class="fil-agent">
                <For each={f().repliques}>{(r) => <Replique replique={r} gestes={gestes} />}</For>
              </ol>
            </>
          )}
        </Show>
        <Show when={arret()}>
          <Attente texte={z.t('ag.attente')} arreter={() => arret()?.abort()} />
        </Show>
        <Refus message={erreur()} />
        <div ref={fin_fil} />
      </div>
      <SaisiePanneau
        id="aide-champ"
        libelle={z.t('ag.champ')}
        bouton={z.t('ag.envoyer')}
        valeur={message()}
        changer={poser_message}
        envoyer={() => void envoyer()}
        bloque={occupe()}
        champ={(e) => (champ = e)}
        envoi_dicte
      />
      <VoixAgent champ="aide-champ" />
    </section>
  );
}
