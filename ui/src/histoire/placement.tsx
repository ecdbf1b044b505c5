// The placement widget of an idea card: where the idea sits in the story, and a small form to
// file it on a part, an arc or a chapter, or to take it out of the story.
import { createMemo, createSignal, For, Show } from 'solid-js';
import { placer_idee, type Monde, type Niveau, type Place } from '../api/histoire';
import { utiliser_zarn } from '../contexte';
import { Refus } from '../coquille/refus';
import type { Id } from '../routes';
import { choix_places, est_vide } from './carte';

export function Placement(props: {
  m: Id;
  idee: Id;
  place: Place | null;
  // The label of the current place as the server wrote it.
  libelle: string | null;
  monde: () => Monde | undefined;
  // Asks for the outline (read once, when the form first opens).
  ouvrir: () => void;
  range: (p: Place | null) => void;
}) {
  const z = utiliser_zarn();
  const [ouvert, poser_ouvert] = createSignal(false);
  const [niveau, poser_niveau] = createSignal<Niveau>(props.place?.niveau ?? 'chapitre');
  const [choisi, choisir] = createSignal<Id>('');
  const [erreur, poser_erreur] = createSignal<string | null>(null);
  const choix = createMemo(() => {
    const m = props.monde();
    return m ? choix_places(m, niveau(), props.place, z.langue()) : [];
  });
  const envoyer = async (p: Place | null) => {
    const r = await placer_idee(props.m, props.idee, p);
    if (!r.ok) {
      poser_erreur(r.erreur.message);
      z.jouer_son(6);
      return;
    }
    poser_erreur(null);
    poser_ouvert(false);
    z.jouer_son(5);
    props.range(r.valeur);
  };
  const id_liste = `placement-${props.idee}`;
  return (
    <div class="hi-placement">
      <p class="hi-placement-ou">
        {props.place && props.libelle !== null ? z.t('place.dans', { nom: props.libelle }) : z.t('place.nulle_part')}
      </p>
      <div class="actions">
        <button
          type="button"
          class="discret"
          aria-expanded={ouvert()}
          onClick={() => {
            props.ouvrir();
            poser_ouvert(!ouvert());
          }}
        >
          {z.t('place.ranger')}
        </button>
        <Show when={props.place}>
          <button type="button" class="discret" onClick={() => void envoyer(null)}>
            {z.t('place.retirer')}
          </button>
        </Show>
      </div>
      <Show when={ouvert()}>
        <Show when={props.monde()} fallback={<p class="ecran-attente">{z.t('commun.chargement')}</p>}>
          {(m) => (
            <Show when={!est_vide(m())} fallback={<p class="detail">{z.t('place.frise_vide')}</p>}>
              <form
                class="hi-placement-form"
                onSubmit={(e) => {
                  e.preventDefault();
                  if (choisi() !== '') void envoyer({ niveau: niveau(), id: choisi() });
                }}
              >
                <p>{z.t('place.je_sais')}</p>
                <label class="champ">
                  <span>{z.t('place.niveau')}</span>
                  <select
                    value={niveau()}
                    onChange={(e) => {
                      poser_niveau(e.currentTarget.value as Niveau);
                      choisir('');
                    }}
                  >
                    <For each={['partie', 'arc', 'chapitre'] as const}>{(n) => <option value={n}>{z.t(`place.niveau.${n}`)}</option>}</For>
                  </select>
                </label>
                <label class="champ">
                  <span>{z.t('place.element')}</span>
                  <select id={id_liste} value={choisi()} onChange={(e) => choisir(e.currentTarget.value)}>
                    <option value="">{z.t('place.choisis')}</option>
                    <For each={choix()}>{(c) => <option value={c.id}>{c.texte}</option>}</For>
                  </select>
                </label>
                <button type="submit" disabled={choisi() === ''}>
                  {z.t('place.valider')}
                </button>
              </form>
            </Show>
          )}
        </Show>
      </Show>
      <Refus message={erreur()} />
    </div>
  );
}
