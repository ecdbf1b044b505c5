// The guided path of one system: one question at a time, with ideas to pick, saved into the
// system's sheet as each answer is left, or as the author leaves for later. Passing a question keeps
// what it held.
import { createSignal, createUniqueId, For, Index, Show } from 'solid-js';
import { ACCES, enregistrer_systeme, type EtatPouvoir, type Systeme } from '../api/pouvoir';
import { utiliser_zarn } from '../contexte';
import { decrire_ecran } from '../coquille/lieu';
import { Introuvable } from '../coquille/introuvable';
import { ecrire_route, type RouteDe } from '../routes';
import { traduire_si } from '../traduction';
import { CadrePouvoir, etat_pouvoir, type EcrirePouvoir } from './etat';
import { ajouter_idee, basculer_acces, premiere_ouverte, QUESTIONS, repondue, type ChampTexte } from './guide';
import { lieu_guide } from './lieu';
import { AgentPouvoir } from './propositions';
import { Refus } from '../coquille/refus';

export default function EcranGuide(props: { route: RouteDe<'SystemeGuide'> }) {
  const z = utiliser_zarn();
  const m = () => props.route.m;
  const { lu, ecrire, recharger } = etat_pouvoir(m);
  return (
    <section class="pouvoir">
      <CadrePouvoir lu={lu} recharger={recharger}>
        {(e) => (
          <Show when={e().systemes.find((s) => s.id === props.route.id)} fallback={<Introuvable />}>
            {(s) => (
              <>
                <h1>{s().nom}</h1>
                <p class="sous-titre">{z.t('pv.guide.titre')}</p>
                <Guide m={m()} etat={e()} systeme={s()} ecrire={ecrire} />
                <AgentPouvoir m={m()} systeme_id={s().id} etape="guide" recharger={recharger} />
              </>
            )}
          </Show>
        )}
      </CadrePouvoir>
    </section>
  );
}

function Guide(props: { m: string; etat: EtatPouvoir; systeme: Systeme; ecrire: EcrirePouvoir }) {
  const z = utiliser_zarn();
  const id = createUniqueId();
  const [i, poser_i] = createSignal(premiere_ouverte(props.systeme));
  // The answer being written, apart from the saved sheet until it is left.
  const [brouillon, poser_brouillon] = createSignal<Systeme>({ ...props.systeme });
  const [erreur, poser_erreur] = createSignal<string | null>(null);
  const question = () => QUESTIONS[i()];
  decrire_ecran(() => lieu_guide(brouillon(), i()));
  const derniere = () => i() === QUESTIONS.length - 1;
  const texte = () => brouillon()[question().cle as ChampTexte] as string;
  const idees = () => (traduire_si(`pv.guide.idees.${question().cle}`, z.langue()) ?? '').split('|').filter(Boolean);

  const enregistrer = async (fini: boolean) => {
    const s = { ...props.systeme, acces: brouillon().acces, guide_fini: props.systeme.guide_fini || fini };
    for (const q of QUESTIONS) if (q.cle !== 'acces') s[q.cle] = brouillon()[q.cle];
    const e = await props.ecrire(() => enregistrer_systeme(props.m, s));
    poser_erreur(e?.message ?? null);
    return e === null;
  };
  const aller = async (j: number) => {
    if (await enregistrer(false)) poser_i(j);
  };
  // Leaving, at the end or for later, keeps what the question in view holds (its ticks have no
  // draft of their own).
  const sortir = async (fini: boolean) => {
    if (await enregistrer(fini)) z.aller({ nom: 'Systeme', m: props.m, id: props.systeme.id });
  };

  return (
    <form
      class="boite pv-pas"
      onSubmit={(e) => {
        e.preventDefault();
        void (derniere() ? sortir(true) : aller(i() + 1));
      }}
    >
      <p class="detail">{z.t('pv.guide.n_sur', { n: i() + 1, total: QUESTIONS.length })}</p>
      <nav class="pv-points" aria-label={z.t('pv.guide.questions')}>
        <Index each={QUESTIONS}>
          {(q, j) => (
            <button
              type="button"
              class="pv-point"
              classList={{ repondue: repondue(brouillon(), q()) }}
              aria-current={i() === j ? 'step' : undefined}
              aria-label={z.t('pv.guide.aller', { n: j + 1 })}
              onClick={() => void aller(j)}
            />
          )}
        </Index>
      </nav>
      <Show
        when={question().cle !== 'acces'}
        fallback={
          <fieldset class="pv-choix">
            <legend class="pv-question-titre">{z.t('pv.guide.q.acces')}</legend>
            <p class="detail">{z.t('pv.guide.plusieurs')}</p>
            <For each={ACCES}>
              {(a) => (
                <label>
                  <input
                    type="checkbox"
                    checked={brouillon().acces.includes(a)}
                    onChange={() => poser_brouillon((s) => ({ ...s, acces: basculer_acces(s.acces, a) }))}
                  />
                  {z.t(`pv.acces.${a}`)}
                </label>
              )}
            </For>
          </fieldset>
        }
      >
        <div class="champ">
          <label class="pv-question-titre" for={`${id}-r`}>
            {z.t(`pv.guide.q.${question().cle}`)}
          </label>
          <textarea
            id={`${id}-r`}
            data-brouillon={`guide-${question().cle}`}
            rows="4"
            value={texte()}
            placeholder={z.t('pv.guide.quelques_mots')}
            onInput={(e) => poser_brouillon((s) => ({ ...s, [question().cle]: e.currentTarget.value }))}
          />
        </div>
        <Show when={idees().length > 0}>
          <div class="pv-idees">
            <p class="detail">{z.t('pv.guide.idees')}</p>
            <For each={idees()}>
              {(idee) => (
                <button
                  type="button"
                  class="discret pv-idee"
                  onClick={() => poser_brouillon((s) => ({ ...s, [question().cle]: ajouter_idee(texte(), idee) }))}
                >
                  {idee}
                </button>
              )}
            </For>
          </div>
        </Show>
      </Show>
      <Refus message={erreur()} />
      <div class="actions">
        <Show when={i() > 0}>
          <button type="button" class="discret" onClick={() => void aller(i() - 1)}>
            {z.t('pv.guide.precedente')}
          </button>
        </Show>
        <button type="submit">{derniere() ? z.t('pv.guide.fini') : z.t('pv.guide.suivante')}</button>
        <Show when={!derniere()}>
          <button type="button" class="discret" onClick={() => poser_i(i() + 1)}>
            {z.t('pv.guide.sais_pas')}
          </button>
        </Show>
        <a
          class="bouton discret"
          href={ecrire_route({ nom: 'Systeme', m: props.m, id: props.systeme.id })}
          onClick={(e) => {
            if (e.ctrlKey || e.metaKey || e.shiftKey || e.altKey) return;
            e.preventDefault();
            void sortir(false);
          }}
        >
          {z.t('pv.guide.plus_tard')}
        </a>
      </div>
    </form>
  );
}
