// The recap of the day's burst: a proposed place for every idea, the agent's opinion beside it,
// and one "Tout ranger" that files them all at once. Nothing enters the project before it.
import { createResource, createSignal, createUniqueId, For, Index, Show } from 'solid-js';
import {
  GENRES_FICHE,
  lire_recap,
  lister_fiches,
  ouvrir_seance,
  ranger_seance,
  type ActionRecap,
  type Fiche,
  type Recap,
} from '../api/idees';
import type { Reponse } from '../api/client';
import { utiliser_zarn } from '../contexte';
import { Refus } from '../coquille/refus';
import { AvecLecture } from '../coquille/lecture';
import { ecrire_route, type Id, type RouteDe } from '../routes';
import { traduire_nombre } from '../traduction';
import { decrire_ecran } from '../coquille/lieu';
import { Attente } from './attente';
import { lieu_recap } from './lieu';
import { jour_lisible } from './jours';
import { choix_propose, decisions, raison_sans_agent, type Choix } from './recap';
import { SON_ERREUR, SON_REUSSITE } from './sons';

interface Lu {
  recap: Recap;
  fiches: Fiche[];
}

// The day's burst first (it may have to be opened), then its recap beside the project's sheets.
async function lire(m: Id): Promise<Reponse<Lu>> {
  const carnet = await ouvrir_seance(m);
  if (!carnet.ok) return carnet;
  const [recap, fiches] = await Promise.all([lire_recap(m, carnet.valeur.seance.id), lister_fiches(m)]);
  if (!recap.ok) return recap;
  if (!fiches.ok) return fiches;
  return { ok: true, valeur: { recap: recap.valeur, fiches: fiches.valeur } };
}

export default function EcranRecap(props: { route: RouteDe<'Recap'> }) {
  const z = utiliser_zarn();
  const m = () => props.route.m;
  const [lu, { refetch }] = createResource(m, lire);
  return (
    <section class="ecran-idees id-recap">
      <Show when={!lu.loading} fallback={<Attente texte={z.t('recap.prepare')} />}>
        <AvecLecture lu={lu} recharger={() => void refetch()}>
          {(v) => <RecapSeance m={m()} lu={v()} />}
        </AvecLecture>
      </Show>
    </section>
  );
}

function RecapSeance(props: { m: Id; lu: Lu }) {
  const z = utiliser_zarn();
  const actions = () => props.lu.recap.actions;
  const [choix, poser_choix] = createSignal<Choix[]>(props.lu.recap.actions.map((a) => choix_propose(a.rangement)));
  const [rangees, poser_rangees] = createSignal<number | null>(null);
  const [sauvegarde, poser_sauvegarde] = createSignal<string | null>(null);
  const [refus, poser_refus] = createSignal<string | null>(null);
  const [occupe, poser_occupe] = createSignal(false);
  decrire_ecran(() => lieu_recap(props.lu.recap, rangees() !== null));
  const changer = (i: number, c: Partial<Choix>) => poser_choix(choix().map((x, j) => (j === i ? { ...x, ...c } : x)));

  const tout_ranger = async () => {
    const d = decisions(actions(), choix());
    if (!d.ok) {
      poser_refus(z.t('recap.nom_manquant'));
      document.getElementById(`id-nom-${d.sans_nom}`)?.focus();
      z.jouer_son(SON_ERREUR);
      return;
    }
    poser_occupe(true);
    const r = await ranger_seance(props.m, props.lu.recap.seance.id, d.decisions);
    poser_occupe(false);
    if (!r.ok) {
      poser_refus(r.erreur.message);
      z.jouer_son(SON_ERREUR);
      return;
    }
    poser_refus(null);
    poser_rangees(r.valeur.rangees);
    poser_sauvegarde(r.valeur.sauvegarde_impossible);
    z.jouer_son(SON_REUSSITE);
  };

  return (
    <>
      <p class="id-surtitre">{z.t('recap.du', { jour: jour_lisible(props.lu.recap.seance.jour, z.langue()) })}</p>
      <h1>{z.t('recap.titre')}</h1>
      <Show
        when={rangees() === null}
        fallback={
          <div class="boite id-range" role="status">
            <p>{traduire_nombre('recap.rangees', rangees()!, {}, z.langue())}</p>
            <Show when={sauvegarde()}>
              {(raison) => (
                <p class="erreur" role="alert">
                  {z.t('recap.sauvegarde_impossible')} <span class="detail">{raison()}</span>
                </p>
              )}
            </Show>
            <a class="bouton pressable" href={ecrire_route({ nom: 'Seance', m: props.m })}>
              {z.t('recap.retour')}
            </a>
          </div>
        }
      >
        <p class="id-accord">{z.t('recap.accord')}</p>
        <p class="detail">{traduire_nombre('recap.compte', actions().length, {}, z.langue())}</p>
        <Show when={raison_sans_agent(props.lu.recap, z.langue())}>{(s) => <p class="id-agent-absent">{s()}</p>}</Show>
        <ol class="id-actions">
          <Index each={actions()}>
            {(a, i) => (
              <ActionChoix m={props.m} rang={i} action={a()} fiches={props.lu.fiches} choix={choix()[i]} changer={(c) => changer(i, c)} />
            )}
          </Index>
        </ol>
        <Show when={props.lu.recap.questions.length > 0}>
          <section class="boite id-agent" aria-labelledby="id-questions-titre">
            <h2 id="id-questions-titre">{z.t('recap.questions')}</h2>
            <ul>
              <For each={props.lu.recap.questions}>{(q) => <li>{q}</li>}</For>
            </ul>
          </section>
        </Show>
        <Show when={actions().length > 0}>
          <div class="actions id-tout-ranger">
            <button type="button" class="pressable" disabled={occupe()} onClick={() => void tout_ranger()}>
              {z.t('recap.tout_ranger')}
            </button>
          </div>
        </Show>
        <Refus message={refus()} />
      </Show>
    </>
  );
}

function ActionChoix(props: {
  m: Id;
  rang: number;
  action: ActionRecap;
  fiches: Fiche[];
  choix: Choix;
  changer: (c: Partial<Choix>) => void;
}) {
  const z = utiliser_zarn();
  const id_place = createUniqueId();
  const id_genre = createUniqueId();
  // A proposed sheet the list does not hold still shows, by its number.
  const fiches = () => {
    const cle = props.choix.cle;
    const connues = props.fiches.map((f) => ({ cle: `fiche:${f.id}`, nom: f.nom }));
    return cle.startsWith('fiche:') && !connues.some((f) => f.cle === cle) ? [...connues, { cle, nom: `#${cle.slice(6)}` }] : connues;
  };
  return (
    <li class="boite id-action">
      <h2 class="id-action-titre">{props.action.titre}</h2>
      <p class="id-ton-idee">
        <strong>{z.t('recap.ton_idee')}</strong> <span class="id-idee-texte">{props.action.idee.texte}</span>
      </p>
      <div class="id-place">
        <label for={id_place}>{z.t('recap.ou')}</label>
        <select id={id_place} onChange={(e) => props.changer({ cle: e.currentTarget.value })}>
          <For each={fiches()}>
            {(f) => (
              <option value={f.cle} selected={props.choix.cle === f.cle}>
                {z.t('recap.fiche', { nom: f.nom })}
              </option>
            )}
          </For>
          <option value="nouvelle" selected={props.choix.cle === 'nouvelle'}>
            {z.t('recap.nouvelle')}
          </option>
          <option value="reserve" selected={props.choix.cle === 'reserve'}>
            {z.t('recap.reserve')}
          </option>
          <option value="ecarter" selected={props.choix.cle === 'ecarter'}>
            {z.t('recap.ecarter')}
          </option>
        </select>
      </div>
      <Show when={props.choix.cle === 'nouvelle'}>
        <div class="id-nouvelle">
          <div>
            <label for={`id-nom-${props.rang}`}>{z.t('recap.nom_fiche')}</label>
            <input
              id={`id-nom-${props.rang}`}
              type="text"
              data-sans-brouillon
              value={props.choix.nom}
              placeholder={z.t('idees.cherche.exemple')}
              onInput={(e) => props.changer({ nom: e.currentTarget.value })}
            />
          </div>
          <fieldset>
            <legend>{z.t('recap.genre')}</legend>
            <For each={GENRES_FICHE}>
              {(g) => (
                <label class="id-radio">
                  <input
                    type="radio"
                    name={id_genre}
                    value={g}
                    checked={props.choix.genre === g}
                    onChange={() => props.changer({ genre: g })}
                  />
                  {z.t(`fiche.genre.${g}`)}
                </label>
              )}
            </For>
          </fieldset>
        </div>
      </Show>
      <Show when={props.action.avis || props.action.regle || props.action.pistes.length > 0}>
        <div class="id-avis">
          <Show when={props.action.avis}>
            {(a) => (
              <p>
                <strong>{z.t('recap.avis')}</strong> {a()}
              </p>
            )}
          </Show>
          <Show when={props.action.regle}>
            {(r) => (
              <p>
                <strong>{z.t('recap.regle')}</strong> {r()}
              </p>
            )}
          </Show>
          <Show when={props.action.pistes.length > 0}>
            <p>
              <strong>{z.t('recap.pistes')}</strong> {z.t('recap.pistes_nulle_part')}
            </p>
            <ul>
              <For each={props.action.pistes}>{(p) => <li>{p}</li>}</For>
            </ul>
          </Show>
        </div>
      </Show>
    </li>
  );
}
