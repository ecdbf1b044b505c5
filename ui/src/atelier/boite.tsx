// The idea box: throw a raw idea in, see where Zarn (or the coach) would file each waiting idea,
// file it there or elsewhere, leave it, send it to the reserve or delete it; filed ideas can go
// back into the box. A long story's box holds thousands of ideas: each list is read and shown a
// page at a time, the filed ones only once their list is opened.
import { createEffect, createSignal, createUniqueId, For, on, Show } from 'solid-js';
import {
  coacher_idee,
  lire_page_boite,
  ranger_idee,
  reserver_idee,
  retirer_idee,
  type Atelier,
  type IdeeBoite,
  type ListeBoite,
  type Place,
  type Proposition,
} from '../api/atelier';
import type { Reponse } from '../api/client';
import { utiliser_zarn } from '../contexte';
import { monde_a_la_demande, PlacementIdee, type MondePartage } from '../histoire/placement';
import { places_a_la_demande, type PlacesPartagees } from '../histoire/places';
import type { Id } from '../routes';
import { ParId } from './composants';
import { Jeter } from './jeter';
import { cle_place, libelle_place, place_de_cle, places_possibles, type Lieux } from './places';
import { montrer_ouvert } from '../coquille/montrer';
import { Refus } from '../coquille/refus';
import { PAR_PAGE, suite } from '../idees/pages';
import { traduire_nombre } from '../traduction';

// The most ideas one read brings back (the server's own cap).
const LECTURE_MAX = 200;

// One list of the box, read a page at a time while `actif`. Whenever the workshop's page changes
// (a write here or anywhere else on the screen) the list is read again from its start, over as
// many ideas as it showed; a reply that comes back after a newer read is dropped.
function liste_boite(m: () => Id, liste: ListeBoite, actif: () => boolean, version: () => unknown) {
  const [idees, poser_idees] = createSignal<IdeeBoite[]>([]);
  const [total, poser_total] = createSignal(0);
  const [lue, poser_lue] = createSignal(false);
  const [charge, poser_charge] = createSignal(false);
  const [erreur, poser_erreur] = createSignal<string | null>(null);
  let generation = 0;
  const lire = async (debut: number, nombre: number) => {
    const ma = ++generation;
    poser_charge(true);
    const r = await lire_page_boite(m(), liste, debut, nombre);
    if (ma !== generation) return;
    poser_charge(false);
    if (!r.ok) return poser_erreur(r.erreur.message);
    poser_erreur(null);
    poser_total(r.valeur.total);
    poser_idees(debut === 0 ? r.valeur.idees : [...idees(), ...r.valeur.idees]);
    poser_lue(true);
  };
  createEffect(
    on([m, actif, version], ([, a]) => {
      if (a) void lire(0, Math.min(LECTURE_MAX, Math.max(PAR_PAGE, idees().length)));
    }),
  );
  return { idees, total, lue, charge, erreur, suite: () => void lire(idees().length, PAR_PAGE) };
}

function Suite(props: { l: ReturnType<typeof liste_boite> }) {
  const z = utiliser_zarn();
  return (
    <>
      <Refus message={props.l.erreur()} />
      <Show when={suite(props.l.total(), props.l.idees().length)}>
        {(s) => (
          <button type="button" class="discret id-suite" disabled={props.l.charge()} onClick={() => props.l.suite()}>
            {props.l.charge() ? z.t('idees.suite.attente') : traduire_nombre('idees.suite', s().n, { restent: s().restent }, z.langue())}
          </button>
        )}
      </Show>
    </>
  );
}

export function Boite(props: { m: Id; lieux: Lieux; prendre: (r: Reponse<Atelier>) => string | null }) {
  const z = utiliser_zarn();
  const [ouverte, poser_ouverte] = createSignal(false);
  const version = () => props.lieux.atelier;
  const attente = liste_boite(
    () => props.m,
    'attente',
    () => true,
    version,
  );
  const rangees = liste_boite(() => props.m, 'rangees', ouverte, version);
  const compte = () => props.lieux.atelier.boite;
  const monde = monde_a_la_demande(() => props.m);
  // The cards stay drawn, by id, when the box is read again: each keeps the place it read.
  const places = places_a_la_demande(() => props.m);
  return (
    <section class="at-boite boite" id="boite" aria-labelledby="boite-titre" tabindex="-1">
      <h2 id="boite-titre">{z.t('at.boite.titre')}</h2>
      <Jeter m={props.m} brouillon="boite-idee" prendre={props.prendre} />
      <h3>{z.t('at.boite.attente', { n: compte().attente })}</h3>
      <ul class="at-idees">
        <ParId each={attente.idees()} id={(i) => i.id}>
          {(i) => <IdeeEnAttente m={props.m} idee={i()} lieux={props.lieux} prendre={props.prendre} monde={monde} places={places} />}
        </ParId>
      </ul>
      <Suite l={attente} />
      <Show when={compte().rangees > 0}>
        <details class="at-rangees" onToggle={(e) => poser_ouverte(e.currentTarget.open)}>
          <summary>{z.t('at.boite.rangees', { n: compte().rangees })}</summary>
          <Show when={rangees.lue()} fallback={<p class="ecran-attente">{z.t('commun.chargement')}</p>}>
            <ul class="at-idees">
              <ParId each={rangees.idees()} id={(i) => i.id}>
                {(i) => <IdeeRangee m={props.m} idee={i()} lieux={props.lieux} prendre={props.prendre} monde={monde} places={places} />}
              </ParId>
            </ul>
          </Show>
          <Suite l={rangees} />
        </details>
      </Show>
    </section>
  );
}

type Coach = { genre: 'place'; proposition: Proposition } | { genre: 'rien' } | { genre: 'refus'; texte: string };

type CarteBoite = {
  m: Id;
  idee: IdeeBoite;
  lieux: Lieux;
  prendre: (r: Reponse<Atelier>) => string | null;
  monde: MondePartage;
  places: PlacesPartagees;
};

function IdeeEnAttente(props: CarteBoite) {
  const z = utiliser_zarn();
  const [refus, poser_refus] = createSignal<string | null>(null);
  const [coach, poser_coach] = createSignal<Coach | null>(null);
  const [choisir, poser_choisir] = createSignal(false);
  const [laissee, poser_laissee] = createSignal(false);
  const [occupe, poser_occupe] = createSignal(false);
  const id_choix = createUniqueId();
  let choix!: HTMLSelectElement;

  const agir = async (appel: () => Promise<Reponse<Atelier>>) => {
    poser_occupe(true);
    const r = await appel();
    poser_occupe(false);
    poser_refus(props.prendre(r));
  };
  const ranger = (p: Place) => agir(() => ranger_idee(props.m, props.idee.id, p));
  const demander_coach = async () => {
    poser_occupe(true);
    const r = await coacher_idee(props.m, props.idee.id);
    poser_occupe(false);
    if (!r.ok) poser_coach({ genre: 'refus', texte: r.erreur.code === 'cle_agent' ? z.t('at.boite.sans_coach') : r.erreur.message });
    else poser_coach(r.valeur ? { genre: 'place', proposition: r.valeur } : { genre: 'rien' });
  };
  const proposee = () => {
    const c = coach();
    return c?.genre === 'place' ? c.proposition : props.idee.proposition;
  };

  return (
    <li class="at-idee carte-penchee">
      <p class="at-idee-texte">{props.idee.texte}</p>
      <Show
        when={!laissee()}
        fallback={
          <button type="button" class="discret" onClick={() => poser_laissee(false)}>
            {z.t('at.boite.ranger_plus_tard')}
          </button>
        }
      >
        <Show when={proposee()} fallback={<p class="aide">{z.t('at.boite.sans_place')}</p>}>
          {(p) => (
            <p class="at-proposition">
              {z.t(p().par_l_ia ? 'at.boite.coach_propose' : 'at.boite.propose', { place: libelle_place(p().place, props.lieux, z.t) })}
              <Show when={p().indice !== ''}> {z.t('at.boite.a_cause', { mot: p().indice })}</Show>
            </p>
          )}
        </Show>
        <Show when={coach()?.genre === 'rien'}>
          <p class="aide" role="status">
            {z.t('at.boite.coach_rien')}
          </p>
        </Show>
        <Show when={coach()?.genre === 'refus' && coach()}>
          {(c) => (
            <p class="erreur" role="alert">
              {(c() as { texte: string }).texte}
            </p>
          )}
        </Show>
        <div class="actions">
          <Show when={proposee()}>
            {(p) => (
              <button type="button" class="pressable" disabled={occupe()} onClick={() => void ranger(p().place)}>
                {z.t('at.boite.ranger_la')}
              </button>
            )}
          </Show>
          <button type="button" class="discret" disabled={occupe()} onClick={() => void demander_coach()}>
            {z.t('at.boite.coach')}
          </button>
          <button type="button" class="discret" aria-expanded={choisir()} onClick={() => poser_choisir(!choisir())}>
            {z.t('at.boite.autre_place')}
          </button>
          <button type="button" class="discret" onClick={() => poser_laissee(true)}>
            {z.t('at.boite.laisser')}
          </button>
          <button type="button" class="discret" disabled={occupe()} onClick={() => void agir(() => reserver_idee(props.m, props.idee.id))}>
            {z.t('at.boite.reserve')}
          </button>
          <button type="button" class="discret" disabled={occupe()} onClick={() => void agir(() => retirer_idee(props.m, props.idee.id))}>
            {z.t('at.boite.supprimer')}
          </button>
        </div>
        <Show when={choisir()}>
          <div ref={montrer_ouvert} class="at-choix-place">
            <label for={id_choix}>{z.t('at.boite.ou')}</label>
            <select ref={choix} id={id_choix}>
              <For each={places_possibles(props.lieux)}>
                {(p) => <option value={cle_place(p)}>{libelle_place(p, props.lieux, z.t)}</option>}
              </For>
            </select>
            <button
              type="button"
              class="pressable"
              disabled={occupe()}
              onClick={() => {
                const p = place_de_cle(choix.value, props.lieux);
                if (p) void ranger(p);
              }}
            >
              {z.t('at.boite.ranger')}
            </button>
          </div>
        </Show>
        <PlacementIdee m={props.m} idee={props.idee.id} monde={props.monde} places={props.places} avant={z.t('at.boite.frise')} />
      </Show>
      <Refus message={refus()} />
    </li>
  );
}

function IdeeRangee(props: CarteBoite) {
  const z = utiliser_zarn();
  const [refus, poser_refus] = createSignal<string | null>(null);
  return (
    <li class="at-idee">
      <p class="at-idee-texte">{props.idee.texte}</p>
      <Show when={props.idee.rangee}>{(p) => <p class="aide">{libelle_place(p(), props.lieux, z.t)}</p>}</Show>
      <button
        type="button"
        class="discret"
        onClick={async () => poser_refus(props.prendre(await ranger_idee(props.m, props.idee.id, null)))}
      >
        {z.t('at.boite.remettre')}
      </button>
      <Refus message={refus()} />
      <PlacementIdee m={props.m} idee={props.idee.id} monde={props.monde} places={props.places} />
    </li>
  );
}
