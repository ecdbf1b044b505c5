import { createMemo, createSignal, For, Show } from 'solid-js';
import type { Reponses } from '../api/mangas';
import { utiliser_zarn } from '../contexte';
import { basculer_ton, cles, ligne, mot, QUESTIONS, TONS_MAX, type Champ } from '../profil/choix';
import { traduire_nombre } from '../traduction';
import { idees_titres, PAGE_COUVERTURE, PAGE_TITRE, type EtatParcours } from './etat';

// The five questions, one per page, then the title, then (when creating) the cover. The same path
// edits the answers of an existing project and then ends with "Enregistrer".
export function Parcours(props: {
  mode: 'nouvelle' | 'modifier';
  etat: EtatParcours;
  changer: (e: EtatParcours) => void;
  finir: () => void;
  // Editing only: leave the path without saving.
  annuler?: () => void;
  occupe: boolean;
  erreur: string | null;
}) {
  const z = utiliser_zarn();
  const [tour, poser_tour] = createSignal(0);
  const derniere = () => (props.mode === 'nouvelle' ? PAGE_COUVERTURE : PAGE_TITRE);
  const page = () => Math.min(props.etat.page, derniere());
  const r = () => props.etat.reponses;
  const modifier = (p: Partial<EtatParcours>) => props.changer({ ...props.etat, ...p });
  const repondre = (p: Partial<Reponses>) => modifier({ reponses: { ...r(), ...p } });
  const aller_page = (n: number) => {
    z.jouer_son(7);
    modifier({ page: n });
  };
  const champ = createMemo(() => QUESTIONS[page()] as Champ | undefined);

  return (
    <section class="parcours">
      <progress class="parcours-avancement" aria-label={z.t('parcours.avancement')} max={derniere() + 1} value={page() + 1} />
      <Show when={champ()}>
        {(c) => (
          <>
            <p class="parcours-numero">{z.t('parcours.question', { e: page() + 1, n: QUESTIONS.length })}</p>
            <h2>{z.t(`parcours.q.${c()}`)}</h2>
            <Show when={c() === 'tons'}>
              <p class="aide">{z.t('parcours.tons_aide')}</p>
              <p class="compte-tons" aria-live="polite">
                {traduire_nombre('parcours.tons.n', r().tons.length, {}, z.langue())}
              </p>
            </Show>
            <ul class="choix-cartes">
              <For each={cles(c())}>
                {(cle) => {
                  const choisi = () => (c() === 'tons' ? r().tons.includes(cle) : r()[c() as Exclude<Champ, 'tons'>] === cle);
                  return (
                    <li>
                      <button
                        type="button"
                        class="carte-choix"
                        aria-pressed={choisi()}
                        data-cle={cle}
                        onClick={() => {
                          z.jouer_son(4);
                          if (c() === 'tons') repondre({ tons: basculer_ton(r().tons, cle) });
                          else repondre({ [c()]: cle });
                        }}
                      >
                        <span class="carte-mot">{z.t(mot(cle))}</span>
                        <span class="carte-ligne">{z.t(ligne(cle))}</span>
                      </button>
                    </li>
                  );
                }}
              </For>
              <li>
                <button
                  type="button"
                  class="carte-choix sais-pas"
                  aria-pressed={c() === 'tons' ? r().tons.length === 0 : r()[c() as Exclude<Champ, 'tons'>] === null}
                  onClick={() => {
                    z.jouer_son(4);
                    repondre(c() === 'tons' ? { tons: [] } : { [c()]: null });
                  }}
                >
                  <span class="carte-mot">{z.t('parcours.sais_pas')}</span>
                  <span class="carte-ligne">{z.t('parcours.sais_pas_ligne')}</span>
                </button>
              </li>
            </ul>
            <Show when={c() === 'tons' && r().tons.length >= TONS_MAX}>
              <span class="sr-only">{z.t('parcours.tons_aide')}</span>
            </Show>
          </>
        )}
      </Show>

      <Show when={page() === PAGE_TITRE}>
        <h2>{z.t('parcours.titre_q')}</h2>
        <p class="aide">{z.t('parcours.titre_aide')}</p>
        <label class="champ">
          <span>{z.t('parcours.titre_champ')}</span>
          <input
            id="parcours-titre"
            type="text"
            maxlength="200"
            value={props.etat.titre}
            onInput={(e) => modifier({ titre: e.currentTarget.value })}
          />
        </label>
        <h3>{z.t('parcours.idees_titres')}</h3>
        <ul class="idees-titres">
          <For each={idees_titres(z.t(`parcours.idees.${r().theme ?? 'libre'}`), tour())}>
            {(idee) => (
              <li>
                <button type="button" class="discret" onClick={() => modifier({ titre: idee })}>
                  {idee}
                </button>
              </li>
            )}
          </For>
        </ul>
        <button type="button" class="discret" onClick={() => poser_tour(tour() + 1)}>
          {z.t('parcours.autres_idees')}
        </button>
        <Show when={props.mode === 'nouvelle'}>
          <button type="button" class="discret" onClick={() => modifier({ titre: '', page: PAGE_COUVERTURE })}>
            {z.t('parcours.plus_tard')}
          </button>
        </Show>
      </Show>

      <Show when={page() === PAGE_COUVERTURE}>
        <h2>{z.t('parcours.couverture')}</h2>
        <Couverture etat={props.etat} />
        <p>{z.t('parcours.voila')}</p>
        <p class="aide">{z.t('parcours.tout_change')}</p>
      </Show>

      <Show when={props.erreur}>
        <p class="erreur" role="alert">
          {props.erreur}
        </p>
      </Show>
      <div class="actions">
        <Show when={props.annuler}>
          {(annuler) => (
            <button type="button" class="discret" disabled={props.occupe} onClick={() => annuler()()}>
              {z.t('commun.annuler')}
            </button>
          )}
        </Show>
        <Show when={page() > 0}>
          <button type="button" class="discret" disabled={props.occupe} onClick={() => aller_page(page() - 1)}>
            {z.t('parcours.precedent')}
          </button>
        </Show>
        <Show
          when={page() < derniere()}
          fallback={
            <button
              type="button"
              class="principal"
              disabled={props.occupe}
              onClick={() => {
                z.jouer_son(1);
                props.finir();
              }}
            >
              {z.t(props.mode === 'nouvelle' ? 'parcours.cest_parti' : 'parcours.enregistrer')}
            </button>
          }
        >
          <button type="button" onClick={() => aller_page(page() + 1)}>
            {z.t('parcours.suivant')}
          </button>
        </Show>
      </div>
      <Show when={props.occupe && props.mode === 'nouvelle'}>
        <p class="ecran-attente" role="status">
          {z.t('parcours.creation')}
        </p>
      </Show>
    </section>
  );
}

// A cover drawn from the answers: the world sets the colours, the title is the author's text.
export function Couverture(props: { etat: EtatParcours }) {
  const z = utiliser_zarn();
  const r = () => props.etat.reponses;
  return (
    <figure class="couverture" data-monde={r().monde ?? 'aucun'} data-genre={r().genre ?? 'aucun'} aria-label={z.t('parcours.couverture')}>
      <span class="couverture-manga">{z.t('parcours.couv_manga')}</span>
      <span class="couverture-titre">{props.etat.titre.trim() || z.t('parcours.couv_sans_titre')}</span>
      <span class="couverture-tons">
        {r()
          .tons.map((t) => z.t(mot(t)))
          .join(' · ')}
      </span>
      <span class="couverture-tome">{z.t('parcours.couv_tome')}</span>
    </figure>
  );
}
