// "Guide-moi": the empty questions of a tool, one at a time. The list is taken when the guide
// opens, so an answer does not reshuffle what comes next.
import { createSignal, createUniqueId, Show } from 'solid-js';
import { utiliser_zarn } from '../contexte';
import { oublier_brouillons } from '../ponts';
import { Refus } from '../coquille/refus';

export interface QuestionGuide {
  cle: string;
  quoi: string; // what the answer is for
  question: string;
  valeur: string;
  garder: (texte: string) => Promise<string | null>;
}

export function Guide(props: { questions: () => QuestionGuide[] }) {
  const z = utiliser_zarn();
  const [liste, poser_liste] = createSignal<QuestionGuide[] | null>(null);
  const [index, poser_index] = createSignal(0);
  const [refus, poser_refus] = createSignal<string | null>(null);
  const [occupe, poser_occupe] = createSignal(false);
  const id = createUniqueId();
  let zone!: HTMLDivElement;
  let champ: HTMLTextAreaElement | undefined;

  const ouvrir = () => {
    poser_liste(props.questions().filter((q) => q.valeur.trim() === ''));
    poser_index(0);
    poser_refus(null);
  };
  const question = () => liste()?.[index()];
  const suivante = async (envoyer: boolean, puis: 'suite' | 'fin') => {
    const q = question();
    if (q && envoyer && champ && champ.value.trim() !== '') {
      poser_occupe(true);
      const r = await q.garder(champ.value);
      poser_occupe(false);
      poser_refus(r);
      if (r !== null) return;
      oublier_brouillons(zone);
    }
    if (puis === 'fin') return poser_liste(null);
    poser_index(index() + 1);
    if (champ) champ.value = '';
    champ?.focus();
  };

  return (
    <Show
      when={liste()}
      fallback={
        <button type="button" class="pressable at-guide-ouvrir" onClick={ouvrir}>
          {z.t('at.guide')}
        </button>
      }
    >
      {(l) => (
        <div ref={zone} class="boite at-guide" role="region" aria-label={z.t('at.guide')}>
          <p class="at-guide-tete">{z.t('at.guide.une')}</p>
          <Show
            when={question()}
            fallback={
              <>
                <p role="status">{z.t('at.guide.fini')}</p>
                <button type="button" class="discret" onClick={() => poser_liste(null)}>
                  {z.t('commun.fermer')}
                </button>
              </>
            }
          >
            {(q) => (
              <>
                <p class="aide">{z.t('at.guide.n', { n: index() + 1, total: l().length })}</p>
                <p class="aide">{z.t('at.guide.pour', { quoi: q().quoi })}</p>
                <label for={id} class="at-guide-question">
                  {q().question}
                </label>
                <textarea ref={(e) => (champ = e)} id={id} data-brouillon={`guide-${q().cle}`} rows={3} autofocus />
                <div class="actions">
                  <button type="button" class="pressable" disabled={occupe()} onClick={() => void suivante(true, 'suite')}>
                    {z.t('cp.suivante')}
                  </button>
                  <button type="button" class="discret" disabled={occupe()} onClick={() => void suivante(false, 'suite')}>
                    {z.t('at.guide.sais_pas')}
                  </button>
                  <button type="button" class="discret" disabled={occupe()} onClick={() => void suivante(true, 'fin')}>
                    {z.t('at.guide.finir')}
                  </button>
                  <button type="button" class="discret" onClick={() => poser_liste(null)}>
                    {z.t('at.guide.arreter')}
                  </button>
                </div>
                <Refus message={refus()} />
              </>
            )}
          </Show>
        </div>
      )}
    </Show>
  );
}
