// The guided path of one system: one question at a time, with ideas to pick, saved into the
// system's sheet as each answer is left, or as the author leaves for later; a tick is saved at
// once, as a box has no draft. Passing a question keeps what it held. Another tab's answers and
// ticks saved meanwhile are kept: a save over a sheet changed elsewhere is refused and said, and
// the author's input stays over the sheet as stored now.
import { createSignal, createUniqueId, For, Index, onMount, Show } from 'solid-js';
import { ACCES, enregistrer_systeme, type EtatPouvoir, type Systeme } from '../api/pouvoir';
import { utiliser_zarn } from '../contexte';
import { decrire_ecran } from '../coquille/lieu';
import { Introuvable } from '../coquille/introuvable';
import { ecrire_route, type RouteDe } from '../routes';
import { traduire_si } from '../traduction';
import { CadrePouvoir, etat_pouvoir, type EcrirePouvoir } from './etat';
import {
  ajouter_idee,
  basculer_acces,
  garder_coches,
  lire_coches,
  memes_coches,
  premiere_ouverte,
  QUESTIONS,
  repondue,
  type ChampTexte,
} from './guide';
import { lieu_guide } from './lieu';
import { AgentPouvoir } from './propositions';
import { Refus } from '../coquille/refus';
import { CHANGE_AILLEURS } from '../page_serveur';
import { formulaire } from '../saisie';

export default function EcranGuide(props: { route: RouteDe<'SystemeGuide'> }) {
  const z = utiliser_zarn();
  const m = () => props.route.m;
  const { lu, etat, ecrire, recharger } = etat_pouvoir(m);
  return (
    <section class="pouvoir">
      <CadrePouvoir lu={lu} etat={etat} recharger={recharger}>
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
  // The answers being written over the sheet as this tab read it, saved as each question is left;
  // each save sends the sheet as this tab holds it now under what the author changed, so that an
  // answer or a tick saved meanwhile by another tab is never sent back empty. Ticks a save did not
  // finish come back from this device.
  const coches = lire_coches(props.m, props.systeme.id);
  const f = formulaire<Systeme>(() => props.systeme);
  if (coches) f.changer('acces', coches);
  const brouillon = f.valeur;
  const [erreur, poser_erreur] = createSignal<string | null>(null);
  const question = () => QUESTIONS[i()];
  decrire_ecran(() => lieu_guide(brouillon(), i()));
  const derniere = () => i() === QUESTIONS.length - 1;
  const texte = () => brouillon()[question().cle as ChampTexte] as string;
  const idees = () => (traduire_si(`pv.guide.idees.${question().cle}`, z.langue()) ?? '').split('|').filter(Boolean);
  // The ticks kept on this device until the server holds them.
  const garder = () =>
    garder_coches(props.m, props.systeme.id, memes_coches(brouillon().acces, props.systeme.acces) ? null : brouillon().acces);

  // One save at a time, each built from the sheet as the one before left it.
  let file: Promise<unknown> = Promise.resolve();
  const en_file = <T,>(f: () => Promise<T>): Promise<T> => {
    const r = file.then(f);
    file = r.catch(() => undefined);
    return r;
  };
  // Saves what the author changed; refused when the sheet changed elsewhere meanwhile: the screen
  // then shows the sheet as stored now under the author's answers and ticks, and says so.
  const envoyer = async (fini: boolean) => {
    const s = f.a_envoyer();
    if (s === null) {
      garder();
      poser_erreur(z.t(`erreur.${CHANGE_AILLEURS}`));
      return false;
    }
    const e = await props.ecrire(() => enregistrer_systeme(props.m, { ...s, guide_fini: s.guide_fini || fini }));
    if (e?.code === CHANGE_AILLEURS) f.reprendre();
    else if (e === null) f.enregistre();
    garder();
    poser_erreur(e?.message ?? null);
    return e === null;
  };
  const enregistrer = (fini: boolean) => en_file(() => envoyer(fini));
  const enregistrer_coches = () =>
    en_file(() => (memes_coches(brouillon().acces, props.systeme.acces) ? Promise.resolve(true) : envoyer(false)));
  const cocher = (a: (typeof ACCES)[number]) => {
    f.changer('acces', basculer_acces(brouillon().acces, a));
    garder_coches(props.m, props.systeme.id, brouillon().acces);
    void enregistrer_coches();
  };
  onMount(() => {
    if (coches === null) return;
    if (memes_coches(coches, props.systeme.acces)) garder_coches(props.m, props.systeme.id, null);
    else void enregistrer_coches();
  });
  const aller = async (j: number) => {
    if (await enregistrer(false)) poser_i(j);
  };
  // Leaving, at the end or for later, keeps what the question in view holds.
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
                  <input type="checkbox" checked={brouillon().acces.includes(a)} onChange={() => cocher(a)} />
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
            onInput={(e) => f.changer(question().cle as ChampTexte, e.currentTarget.value)}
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
                  onClick={() => f.changer(question().cle as ChampTexte, ajouter_idee(texte(), idee))}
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
