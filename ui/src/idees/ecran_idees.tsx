// The idea box by tabs: the ideas waiting for a place (the workshop's box, with its proposals),
// and every filed idea with the project's sheets. The burst and the reserve are tabs of their own.
import { createResource, createSignal, createUniqueId, For, Show } from 'solid-js';
import { creer_fiche, GENRES_FICHE, lister_fiches, type Fiche, type GenreFiche } from '../api/idees';
import { lire_titres_scenes } from '../api/scenes';
import { Boite } from '../atelier/boite';
import { charger_atelier } from '../atelier/jeter';
import { utiliser_zarn } from '../contexte';
import { Refus } from '../coquille/refus';
import { AvecLecture } from '../coquille/lecture';
import { charger_page, lectures } from '../page_serveur';
import { oublier_brouillons } from '../ponts';
import { ecrire_route, type Id, type RouteDe } from '../routes';
import { ListePaginee } from './liste';
import { Chemin, Onglets } from './onglets';
import { SON_ERREUR } from './sons';

function Tete(props: { m: Id; courant: 'Idees' | 'IdeesRangees' }) {
  const z = utiliser_zarn();
  return (
    <>
      <h1>{z.t('idees.boite')}</h1>
      <p class="detail">{z.t('idees.intro')}</p>
      <Chemin />
      <Onglets m={props.m} courant={props.courant} />
    </>
  );
}

export default function EcranIdees(props: { route: RouteDe<'Idees'> | RouteDe<'IdeesRangees'> }) {
  return (
    <section class="ecran-idees id-boite">
      <Tete m={props.route.m} courant={props.route.nom} />
      <Show when={props.route.nom === 'Idees'} fallback={<Rangees m={props.route.m} />}>
        <ARanger m={props.route.m} />
      </Show>
    </section>
  );
}

function ARanger(props: { m: Id }) {
  const z = utiliser_zarn();
  const atelier = charger_atelier(() => props.m);
  // The places an idea can go name scenes by their titles alone.
  const scenes = charger_page(() => props.m, lire_titres_scenes);
  const attente = () => atelier.valeur()?.boite.attente ?? 0;
  return (
    <AvecLecture
      lu={lectures(atelier.lu, scenes.lu)}
      recharger={() => {
        atelier.recharger();
        scenes.recharger();
      }}
    >
      {() => (
        <>
          <p class="id-raccourci" role="status">
            {attente() > 0 ? z.t('idees.a_ranger', { n: attente() }) : z.t('idees.tout_range')}
          </p>
          <Show when={attente() === 0}>
            <p class="id-vide">{z.t('idees.rien_a_ranger')}</p>
          </Show>
          <Boite m={props.m} lieux={{ atelier: atelier.valeur()!, scenes: scenes.valeur()! }} prendre={atelier.prendre} />
        </>
      )}
    </AvecLecture>
  );
}

function Rangees(props: { m: Id }) {
  const z = utiliser_zarn();
  return (
    <div class="id-rangees-grille">
      <ListePaginee m={props.m} liste={{ genre: 'rangees' }} vide={z.t('idees.aucune_rangee')} fiches />
      <Fiches m={props.m} />
    </div>
  );
}

// The project's sheets, and a new one made by name and kind.
function Fiches(props: { m: Id }) {
  const z = utiliser_zarn();
  const [lu, { refetch }] = createResource(() => props.m, lister_fiches);
  const [refus, poser_refus] = createSignal<string | null>(null);
  const [genre, poser_genre] = createSignal<GenreFiche>('personnage');
  const id_nom = createUniqueId();
  const id_genre = createUniqueId();
  let formulaire!: HTMLFormElement;
  let champ!: HTMLInputElement;
  const creer = async (e: SubmitEvent) => {
    e.preventDefault();
    const r = await creer_fiche(props.m, champ.value, genre());
    if (!r.ok) {
      poser_refus(r.erreur.message);
      z.jouer_son(SON_ERREUR);
      return;
    }
    oublier_brouillons(formulaire);
    z.aller({ nom: 'Fiche', m: props.m, id: r.valeur.id });
  };
  return (
    <aside class="boite id-fiches" aria-labelledby="id-fiches-titre">
      <h2 id="id-fiches-titre">{z.t('idees.fiches')}</h2>
      <AvecLecture lu={lu} recharger={() => void refetch()}>
        {(f) => (
          <ul>
            <For each={f()}>
              {(x: Fiche) => (
                <li>
                  <a href={ecrire_route({ nom: 'Fiche', m: props.m, id: x.id })}>{x.nom}</a>{' '}
                  <span class="detail">{z.t(`fiche.genre.${x.genre}`)}</span>
                </li>
              )}
            </For>
          </ul>
        )}
      </AvecLecture>
      <form ref={formulaire} class="id-nouvelle-fiche" onSubmit={(e) => void creer(e)}>
        <h3>{z.t('fiche.nouvelle')}</h3>
        <label for={id_nom}>{z.t('fiche.son_nom')}</label>
        <input ref={champ} id={id_nom} type="text" data-brouillon="fiche-nouvelle-nom" placeholder={z.t('idees.cherche.exemple')} />
        <fieldset>
          <legend>{z.t('recap.genre')}</legend>
          <For each={GENRES_FICHE}>
            {(g) => (
              <label class="id-radio">
                <input type="radio" name={id_genre} value={g} checked={genre() === g} onChange={() => poser_genre(g)} />
                {z.t(`fiche.genre.${g}`)}
              </label>
            )}
          </For>
        </fieldset>
        <button type="submit" class="pressable">
          {z.t('fiche.creer')}
        </button>
        <Refus message={refus()} />
      </form>
    </aside>
  );
}
