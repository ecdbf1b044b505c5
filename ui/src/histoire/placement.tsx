// The placement widget of an idea card: where the idea sits in the story, and a small form to
// file it on a part, an arc or a chapter, or to take it out of the story.
import { createEffect, createResource, createSignal, For, Show, Suspense, type Accessor } from 'solid-js';
import type { Reponse } from '../api/client';
import { lire_monde, placer_idee, type Monde, type Niveau, type Place } from '../api/histoire';
import { utiliser_zarn } from '../contexte';
import { montrer_ouvert } from '../coquille/montrer';
import { Refus } from '../coquille/refus';
import { ecrire_route, type Id } from '../routes';
import { choix_places, est_vide, libelle_place } from './carte';
import type { PlacesPartagees } from './places';

// The outline the widgets of a list share, read once, the first time one of them needs it (to
// name an idea's place, or to offer the places): a list of ideas without a place reads none.
export interface MondePartage {
  lu: Accessor<Reponse<Monde> | undefined>;
  monde: Accessor<Monde | undefined>;
  vouloir: () => void;
  // Reads it again, the form staying as it is meanwhile: after a refusal, an element offered may
  // have gone.
  relire: () => void;
}

export function monde_a_la_demande(m: Accessor<Id>): MondePartage {
  const [voulu, vouloir] = createSignal(false);
  const [lu, { refetch }] = createResource(
    () => voulu() && m(),
    (x) => lire_monde(x),
  );
  return {
    lu: () => lu.latest,
    monde: () => {
      const r = lu.latest;
      return r?.ok ? r.valeur : undefined;
    },
    vouloir: () => vouloir(true),
    relire: () => void (voulu() && refetch()),
  };
}

// The widget of a card whose place is not in the card's own record: read with the other cards of
// its list, then named from the shared outline. It waits inside itself: a list of cards stays
// drawn while the outline is read.
export function PlacementIdee(props: { m: Id; idee: Id; monde: MondePartage; places: PlacesPartagees; avant?: string }) {
  const z = utiliser_zarn();
  createEffect(() => props.places.demander(props.idee));
  const place = () => props.places.de(props.idee);
  const actuelle = () => {
    const r = place();
    return r?.ok ? r.valeur : null;
  };
  // A placed idea needs the outline for its label.
  createEffect(() => actuelle() && props.monde.vouloir());
  const libelle = () => {
    const p = actuelle();
    if (!p) return null;
    const m = props.monde.monde();
    return m ? libelle_place(m, p, z.langue()) : undefined;
  };
  const refus = () => {
    const r = place();
    if (r && !r.ok) return r.erreur.message;
    const m = props.monde.lu();
    return actuelle() && m && !m.ok ? m.erreur.message : null;
  };
  return (
    <Suspense>
      <Show when={place()?.ok && libelle() !== undefined} fallback={<Refus message={refus()} />}>
        <Show when={props.avant}>{(t) => <p class="hi-placement-avant">{t()}</p>}</Show>
        <Placement
          m={props.m}
          idee={props.idee}
          place={actuelle()}
          libelle={libelle() ?? null}
          monde={props.monde.monde}
          ouvrir={props.monde.vouloir}
          relire={props.monde.relire}
          range={(p) => props.places.poser(props.idee, p)}
        />
      </Show>
    </Suspense>
  );
}

export function Placement(props: {
  m: Id;
  idee: Id;
  place: Place | null;
  // The label of the current place as the server wrote it.
  libelle: string | null;
  monde: () => Monde | undefined;
  // Asks for the outline (read once, when the form first opens).
  ouvrir: () => void;
  // Reads the outline again after a refusal.
  relire: () => void;
  range: (p: Place | null) => void;
}) {
  const z = utiliser_zarn();
  const [ouvert, poser_ouvert] = createSignal(false);
  const [niveau, poser_niveau] = createSignal<Niveau>(props.place?.niveau ?? 'chapitre');
  const [choisi, choisir] = createSignal<Id>('');
  const [erreur, poser_erreur] = createSignal<string | null>(null);
  // One placement at a time: a second press while one travels is not sent, so that the answers
  // cannot come back out of order.
  const [en_cours, poser_en_cours] = createSignal(false);
  const choix = () => {
    const m = props.monde();
    return m ? choix_places(m, niveau(), props.place, z.langue()) : [];
  };
  // An element the outline read again no longer has is not chosen any more.
  createEffect(() => {
    const c = choisi();
    if (c !== '' && props.monde() && !choix().some((x) => x.id === c)) choisir('');
  });
  const envoyer = async (p: Place | null) => {
    if (en_cours()) return;
    poser_en_cours(true);
    const r = await placer_idee(props.m, props.idee, p);
    poser_en_cours(false);
    if (!r.ok) {
      poser_erreur(r.erreur.message);
      z.jouer_son(6);
      // The refusal may come from an element removed meanwhile (elsewhere, or by the agent).
      props.relire();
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
          <button type="button" class="discret" aria-disabled={en_cours()} onClick={() => void envoyer(null)}>
            {z.t('place.retirer')}
          </button>
        </Show>
      </div>
      <Show when={ouvert()}>
        {/* The outline is read when the form first opens: the page stays drawn meanwhile. */}
        <Suspense fallback={<p class="ecran-attente">{z.t('commun.chargement')}</p>}>
          <Show when={props.monde()} fallback={<p class="ecran-attente">{z.t('commun.chargement')}</p>}>
            {(m) => (
              <Show
                when={!est_vide(m())}
                fallback={
                  // The way to where a part, an arc or a chapter is made.
                  <p class="detail">
                    {z.t('place.frise_vide')} <a href={ecrire_route({ nom: 'Plan', m: props.m })}>{z.t('plan.titre')}</a>
                  </p>
                }
              >
                <form
                  ref={montrer_ouvert}
                  class="hi-placement-form"
                  aria-busy={en_cours()}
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
                      <For each={['partie', 'arc', 'chapitre'] as const}>
                        {(n) => <option value={n}>{z.t(`place.niveau.${n}`)}</option>}
                      </For>
                    </select>
                  </label>
                  <label class="champ">
                    <span>{z.t('place.element')}</span>
                    <select id={id_liste} value={choisi()} onChange={(e) => choisir(e.currentTarget.value)}>
                      <option value="">{z.t('place.choisis')}</option>
                      <For each={choix()}>{(c) => <option value={c.id}>{c.texte}</option>}</For>
                    </select>
                  </label>
                  <button type="submit" disabled={choisi() === ''} aria-disabled={en_cours()}>
                    {z.t('place.valider')}
                  </button>
                </form>
              </Show>
            )}
          </Show>
        </Suspense>
      </Show>
      <Refus message={erreur()} />
    </div>
  );
}
