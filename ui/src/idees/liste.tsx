// A long idea list read 40 at a time, newest first, with its search: the reserve, the filed
// ideas and a sheet's. A search or a new list starts again from the first page; a reply that
// comes back after a newer request is dropped.
import { createEffect, createSignal, createUniqueId, For, on, Show } from 'solid-js';
import { lire_page, type Idee, type ListeIdees } from '../api/idees';
import { utiliser_zarn } from '../contexte';
import { monde_a_la_demande, PlacementIdee, type MondePartage } from '../histoire/placement';
import { places_a_la_demande, type PlacesPartagees } from '../histoire/places';
import { ecrire_route, type Id } from '../routes';
import { traduire_nombre } from '../traduction';
import { jour_idee } from './jours';
import { compte_liste, PAR_PAGE, suite } from './pages';
import { SON_ERREUR } from './sons';

// `compter` hears the size of the whole list (not of a search in it).
export function ListePaginee(props: { m: Id; liste: ListeIdees; vide: string; fiches?: boolean; compter?: (total: number) => void }) {
  const z = utiliser_zarn();
  const champ_id = createUniqueId();
  const [cherche, poser_cherche] = createSignal('');
  const [idees, poser_idees] = createSignal<Idee[]>([]);
  const [total, poser_total] = createSignal(0);
  const [lue, poser_lue] = createSignal(false);
  const [charge, poser_charge] = createSignal(false);
  const [erreur, poser_erreur] = createSignal<string | null>(null);
  const monde = monde_a_la_demande(() => props.m);
  const places = places_a_la_demande(() => props.m);
  let generation = 0;

  const charger = async (depuis: number) => {
    const ma = ++generation;
    poser_charge(true);
    const r = await lire_page(props.m, props.liste, cherche(), depuis, PAR_PAGE);
    if (ma !== generation) return;
    poser_charge(false);
    if (!r.ok) {
      poser_erreur(r.erreur.message);
      z.jouer_son(SON_ERREUR);
      return;
    }
    poser_erreur(null);
    poser_total(r.valeur.total);
    if (cherche() === '') props.compter?.(r.valeur.total);
    // A list read anew reads its places anew too.
    if (depuis === 0) places.oublier();
    poser_idees(depuis === 0 ? r.valeur.idees : [...idees(), ...r.valeur.idees]);
    poser_lue(true);
  };
  createEffect(
    on([() => props.m, () => JSON.stringify(props.liste), cherche], () => {
      poser_lue(false);
      poser_idees([]);
      void charger(0);
    }),
  );

  const chercher = (e: SubmitEvent) => {
    e.preventDefault();
    const f = e.currentTarget as HTMLFormElement;
    poser_cherche((f.elements.namedItem('cherche') as HTMLInputElement).value.trim());
  };
  const compte = () => {
    const c = compte_liste(total(), idees().length, cherche());
    return traduire_nombre(c.prefixe, total(), c.valeurs, z.langue());
  };
  const prochaine = () => suite(total(), idees().length);

  return (
    <div class="id-liste">
      <form class="id-cherche" role="search" onSubmit={chercher}>
        <label for={champ_id}>{z.t('idees.cherche.libelle')}</label>
        <div class="id-cherche-ligne">
          <input
            id={champ_id}
            name="cherche"
            type="search"
            data-sans-brouillon
            placeholder={z.t('idees.cherche.exemple')}
            onInput={(e) => e.currentTarget.value === '' && cherche() !== '' && poser_cherche('')}
          />
          <button type="submit" class="pressable">
            {z.t('idees.cherche.bouton')}
          </button>
        </div>
      </form>
      <Show when={erreur()}>
        {(e) => (
          <div>
            <p class="erreur" role="alert">
              {e()}
            </p>
            <button type="button" class="discret" onClick={() => void charger(idees().length)}>
              {z.t('commun.reessayer')}
            </button>
          </div>
        )}
      </Show>
      <Show when={lue()} fallback={<Show when={!erreur()}>{<p class="ecran-attente">{z.t('commun.chargement')}</p>}</Show>}>
        <Show when={total() > 0 || cherche() !== ''} fallback={<p class="id-vide">{props.vide}</p>}>
          <p class="id-compte detail" role="status">
            {compte()}
          </p>
        </Show>
        <ul class="id-idees">
          <For each={idees()}>{(i) => <LigneIdee m={props.m} idee={i} fiches={props.fiches} monde={monde} places={places} />}</For>
        </ul>
        <Show when={prochaine()}>
          {(s) => (
            <button type="button" class="discret id-suite" disabled={charge()} onClick={() => void charger(idees().length)}>
              {charge() ? z.t('idees.suite.attente') : traduire_nombre('idees.suite', s().n, { restent: s().restent }, z.langue())}
            </button>
          )}
        </Show>
      </Show>
    </div>
  );
}

// One idea: its text, its day, who it came from, in the filed list the sheet it is on, and its
// place in the story.
export function LigneIdee(props: { m: Id; idee: Idee; fiches?: boolean; monde: MondePartage; places: PlacesPartagees }) {
  const z = utiliser_zarn();
  return (
    <li class="id-idee">
      <p class="id-idee-texte">{props.idee.texte}</p>
      <p class="id-idee-meta detail">
        <span>{jour_idee(props.idee.cree_le, z.langue())}</span>
        <Show when={props.idee.origine === 'agent'}>
          <span class="id-origine">{z.t('idees.origine_agent')}</span>
        </Show>
        <Show when={props.fiches && props.idee.fiche_id}>
          {(f) => <a href={ecrire_route({ nom: 'Fiche', m: props.m, id: f() })}>{z.t('idees.voir_fiche')}</a>}
        </Show>
      </p>
      <PlacementIdee m={props.m} idee={props.idee.id} monde={props.monde} places={props.places} />
    </li>
  );
}
