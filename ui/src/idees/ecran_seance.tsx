// The idea burst: every idea noted as it comes, the agent's reaction to the last one, the ideas
// of the day in the notebook. Nothing is filed here: the recap does it.
import { createResource, createSignal, createUniqueId, For, Match, Show, Switch } from 'solid-js';
import { lire_sante } from '../api/ia';
import { demander_rebond, garder_piste, noter_idee, ouvrir_seance, type BlocAgent, type CarnetSeance, type Idee } from '../api/idees';
import { utiliser_zarn } from '../contexte';
import { Refus } from '../coquille/refus';
import { AvecLecture } from '../coquille/lecture';
import { oublier_brouillons } from '../ponts';
import { ecrire_route, type Id, type RouteDe } from '../routes';
import { avec_ecriture, decrire_ecran } from '../coquille/lieu';
import { utiliser_projets } from '../projets';
import { Attente } from './attente';
import { lieu_seance } from './lieu';
import { jour_lisible } from './jours';
import { Reaction } from './reaction';
import { SON_ERREUR, SON_IDEE } from './sons';

export const THEMES = ['personnages', 'univers', 'lore', 'arcs'] as const;
const QUESTIONS = ['q1', 'q2', 'q3'] as const;

type EtatReaction = { genre: 'rien' } | { genre: 'attente' } | { genre: 'blocs'; blocs: BlocAgent[] } | { genre: 'refus'; texte: string };

export default function EcranSeance(props: { route: RouteDe<'Seance'> }) {
  const m = () => props.route.m;
  const [lu, { refetch }] = createResource(m, ouvrir_seance);
  return (
    <section class="ecran-idees id-seance">
      <AvecLecture lu={lu} recharger={() => void refetch()}>
        {(c) => <Seance m={m()} carnet={c()} />}
      </AvecLecture>
    </section>
  );
}

function Seance(props: { m: Id; carnet: CarnetSeance }) {
  const z = utiliser_zarn();
  const seance = () => props.carnet.seance.id;
  const [idees, poser_idees] = createSignal<Idee[]>(props.carnet.idees);
  const [reaction, poser_reaction] = createSignal<EtatReaction>({ genre: 'rien' });
  const [refus, poser_refus] = createSignal<string | null>(null);
  const [occupe, poser_occupe] = createSignal(false);
  const [question, poser_question] = createSignal<string | null>(null);
  const champ_id = createUniqueId();
  const projets = utiliser_projets();
  const [ecrit, poser_ecrit] = createSignal('');
  decrire_ecran(() => avec_ecriture(lieu_seance(projets.titre(props.m) ?? '', idees().length), ecrit()));
  let formulaire!: HTMLFormElement;
  let champ!: HTMLTextAreaElement;
  // Without an agent the rebound is not asked for: it could only be refused. A refusal for want
  // of an agent also stops the asking until the screen opens again.
  const [sante] = createResource(lire_sante);
  const [sans_agent, poser_sans_agent] = createSignal(false);
  const agent_absent = () => {
    const s = sante();
    return sans_agent() || (s?.ok === true && !s.valeur.agent_disponible);
  };

  // The idea is kept first; the agent's reaction may fail without losing it.
  const noter = async (e: SubmitEvent) => {
    e.preventDefault();
    poser_occupe(true);
    const r = await noter_idee(props.m, seance(), champ.value);
    poser_occupe(false);
    if (!r.ok) {
      poser_refus(r.erreur.message);
      z.jouer_son(SON_ERREUR);
      return;
    }
    poser_refus(null);
    poser_idees([...idees(), r.valeur]);
    oublier_brouillons(formulaire);
    champ.value = '';
    poser_ecrit('');
    champ.focus();
    z.jouer_son(SON_IDEE);
    if (agent_absent()) {
      poser_reaction({ genre: 'refus', texte: z.t('seance.sans_agent') });
      return;
    }
    poser_reaction({ genre: 'attente' });
    const rebond = await demander_rebond(props.m, seance());
    if (rebond.ok) poser_reaction({ genre: 'blocs', blocs: rebond.valeur });
    else {
      if (rebond.erreur.code === 'cle_agent') poser_sans_agent(true);
      poser_reaction({
        genre: 'refus',
        texte: rebond.erreur.code === 'cle_agent' ? z.t('seance.sans_agent') : rebond.erreur.message,
      });
    }
  };

  const garder = async (texte: string) => {
    const r = await garder_piste(props.m, seance(), texte);
    if (!r.ok) return r.erreur.message;
    poser_idees([...idees(), r.valeur]);
    return null;
  };

  const choisir_question = (q: string) => {
    poser_question(q);
    champ.focus();
  };

  return (
    <>
      <p class="id-surtitre">{z.t('seance.du', { jour: jour_lisible(props.carnet.seance.jour, z.langue()) })}</p>
      <h1>
        {z.t('seance.titre')} <span class="id-vrac">{z.t('seance.titre_vrac')}</span>
      </h1>
      <p class="detail">
        {z.t('seance.intro')} <strong>{z.t('seance.intro_rien')}</strong> {z.t('seance.intro_fin')}
      </p>
      <div class="id-seance-grille">
        <div class="id-seance-principal">
          <Depart choisir={choisir_question} />
          <form ref={formulaire} class="boite id-noter" onSubmit={(e) => void noter(e)}>
            <label for={champ_id}>{z.t('seance.ton_idee')}</label>
            <Show when={question()}>{(q) => <p class="id-question-choisie">{q()}</p>}</Show>
            <textarea
              ref={champ}
              id={champ_id}
              data-brouillon="seance-idee"
              rows={3}
              placeholder={z.t('seance.exemple')}
              aria-keyshortcuts="Enter"
              onInput={(e) => poser_ecrit(e.currentTarget.value)}
              onKeyDown={(e) => {
                // Enter notes the idea, Shift+Enter starts a new line (as the shortcuts say).
                if (e.key !== 'Enter' || e.shiftKey || e.isComposing) return;
                e.preventDefault();
                if (!occupe()) formulaire.requestSubmit();
              }}
            />
            <div class="actions">
              <button type="submit" class="pressable" disabled={occupe()}>
                {z.t('seance.noter')}
              </button>
              <span class="detail">{z.t('seance.enregistre')}</span>
            </div>
            <Refus message={refus()} />
          </form>
          <Show when={reaction().genre !== 'rien'}>
            <section class="boite id-agent" aria-labelledby="id-agent-titre" aria-live="polite">
              <h2 id="id-agent-titre">{z.t('seance.agent')}</h2>
              <Switch>
                <Match when={reaction().genre === 'attente'}>
                  <Attente texte={z.t('seance.reflechit')} />
                </Match>
                <Match when={reaction().genre === 'refus' && (reaction() as { texte: string })}>
                  {(r) => <p class="id-agent-absent">{r().texte}</p>}
                </Match>
                <Match when={reaction().genre === 'blocs' && (reaction() as { blocs: BlocAgent[] })}>
                  {(r) => <Reaction blocs={r().blocs} garder={garder} />}
                </Match>
              </Switch>
            </section>
          </Show>
        </div>
        <Carnet m={props.m} idees={idees()} />
      </div>
    </>
  );
}

// Four starting themes of three questions each; a question chosen is shown above the field.
function Depart(props: { choisir: (q: string) => void }) {
  const z = utiliser_zarn();
  const [theme, poser_theme] = createSignal<(typeof THEMES)[number] | null>(null);
  return (
    <section class="id-depart" aria-labelledby="id-depart-titre">
      <h2 id="id-depart-titre">{z.t('seance.depart.titre')}</h2>
      <div role="group" aria-label={z.t('seance.depart.theme')} class="id-themes">
        <span class="detail">{z.t('seance.depart.question')}</span>
        <For each={THEMES}>
          {(t) => (
            <button type="button" class="discret" aria-pressed={theme() === t} onClick={() => poser_theme(theme() === t ? null : t)}>
              {z.t(`seance.depart.${t}`)}
            </button>
          )}
        </For>
      </div>
      <Show when={theme()}>
        {(t) => (
          <ul class="id-questions">
            <For each={QUESTIONS}>
              {(q) => (
                <li>
                  <button type="button" class="discret" onClick={() => props.choisir(z.t(`seance.depart.${t()}.${q}`))}>
                    {z.t(`seance.depart.${t()}.${q}`)}
                  </button>
                </li>
              )}
            </For>
          </ul>
        )}
      </Show>
    </section>
  );
}

function Carnet(props: { m: Id; idees: Idee[] }) {
  const z = utiliser_zarn();
  return (
    <aside class="boite id-carnet" aria-labelledby="id-carnet-titre">
      <h2 id="id-carnet-titre">{z.t('seance.carnet')}</h2>
      <Show when={props.idees.length > 0} fallback={<p class="id-vide">{z.t('seance.carnet_vide')}</p>}>
        <ol class="id-carnet-liste">
          <For each={props.idees}>
            {(i) => (
              <li class={i.origine === 'agent' ? 'id-piste-gardee' : undefined}>
                <Show when={i.origine === 'agent'}>
                  <span class="id-origine">{z.t('seance.piste.de_l_agent')}</span>
                </Show>
                <span class="id-idee-texte">{i.texte}</span>
              </li>
            )}
          </For>
        </ol>
      </Show>
      <a class="bouton pressable" href={ecrire_route({ nom: 'Recap', m: props.m })}>
        {z.t('seance.trier')}
      </a>
    </aside>
  );
}
