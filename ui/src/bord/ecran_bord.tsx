import { createResource, createSignal, For, Show } from 'solid-js';
import {
  demander_conseil,
  lire_apercu,
  lire_bord,
  type ApercuManga,
  type ChapitreBord,
  type Conseil,
  type TableauDeBord,
} from '../api/bord';
import type { Reponse } from '../api/client';
import { apres_jet } from '../atelier/jets';
import { utiliser_zarn } from '../contexte';
import { AvecLecture } from '../coquille/lecture';
import { decrire_ecran } from '../coquille/lieu';
import { Refus } from '../coquille/refus';
import { est_bati } from '../navigation';
import { ecrire_route, type Id, type Route, type RouteDe } from '../routes';
import { traduire_nombre, traduire_si } from '../traduction';
import { jour_lisible } from './jour';
import { lieu_bord } from './lieu';
import { cle_etape, cle_groupe, cle_point, cle_question, NOMBRE_CHAPITRES } from '../parcours/lecons';
import { carte_prochaine, cle_aller, route_cible, titre_etape } from './prochaine';

interface Lu {
  bord: TableauDeBord;
  apercu: ApercuManga;
}

// Both reads of the screen: the dashboard and the summary (sheets by kind, the open session's
// notebook, the whole reserve and the counters the dashboard does not carry).
async function lire(m: Id): Promise<Reponse<Lu>> {
  const [bord, apercu] = await Promise.all([lire_bord(m), lire_apercu(m)]);
  if (!bord.ok) return bord;
  if (!apercu.ok) return apercu;
  return { ok: true, valeur: { bord: bord.valeur, apercu: apercu.valeur } };
}

// A link to a screen that exists; nothing for one that is not built yet.
function Lien(props: { route: Route; classe?: string; texte: string }) {
  return (
    <Show when={est_bati(props.route)}>
      <a class={props.classe} href={ecrire_route(props.route)}>
        {props.texte}
      </a>
    </Show>
  );
}

// The dashboard: the first screen of a project.
export default function EcranBord(props: { route: RouteDe<'Manga'> }) {
  const z = utiliser_zarn();
  const m = () => props.route.m;
  const [lu, { mutate, refetch }] = createResource(m, lire);
  // An idea thrown from the header counts at once; the screen stays as it is until the new reply.
  apres_jet(m, async () => {
    const r = await lire(m());
    if (r.ok) mutate(r);
  });
  decrire_ecran(() => {
    const r = lu();
    return r?.ok ? lieu_bord(r.valeur.apercu) : '';
  });
  return (
    <section class="bord">
      <AvecLecture lu={lu} recharger={() => void refetch()}>
        {(v) => <Bord m={m()} bord={v().bord} apercu={v().apercu} />}
      </AvecLecture>
    </section>
  );
}

function Bord(props: { m: Id; bord: TableauDeBord; apercu: ApercuManga }) {
  const z = utiliser_zarn();
  const carnet = () => props.apercu.seance?.idees.length ?? 0;
  return (
    <>
      <p class="bord-surtitre">{z.t('ecran.manga')}</p>
      <h1>{props.apercu.manga.titre}</h1>
      <Show when={carnet() > 0}>
        <div class="boite bord-rappel">
          <p>{traduire_nombre('bord.rappel', carnet(), {}, z.langue())}</p>
          <Lien route={{ nom: 'Recap', m: props.m }} classe="bouton discret" texte={z.t('bord.rappel.aller')} />
        </div>
      </Show>
      <div class="bord-haut">
        <Prochaine m={props.m} bord={props.bord} apercu={props.apercu} />
        <ConseilDuJour m={props.m} />
      </div>
      <Chiffres bord={props.bord} apercu={props.apercu} />
      <div class="bord-grille">
        <section class="bord-parcours" aria-labelledby="bord-parcours-titre">
          <h2 id="bord-parcours-titre">
            <a href={ecrire_route({ nom: 'Parcours', m: props.m })}>{z.t('bord.parcours.titre')}</a>
          </h2>
          <p class="detail">
            {traduire_nombre('bord.parcours.avance', props.apercu.chapitres_histoire, { total: NOMBRE_CHAPITRES }, z.langue())}
          </p>
          <ol class="bord-chapitres">
            <For each={props.bord.chapitres}>{(ch) => <Chapitre m={props.m} ch={ch} bord={props.bord} />}</For>
          </ol>
        </section>
        <div class="bord-cote">
          <Ecrire m={props.m} />
          <Points bord={props.bord} />
          <Questions bord={props.bord} />
          <Derniere bord={props.bord} />
          <Recents m={props.m} bord={props.bord} />
          <Reserve m={props.m} bord={props.bord} apercu={props.apercu} />
        </div>
      </div>
    </>
  );
}

function Prochaine(props: { m: Id; bord: TableauDeBord; apercu: ApercuManga }) {
  const z = utiliser_zarn();
  const carte = () => carte_prochaine(props.bord, props.apercu, z.langue());
  const cible = () => props.bord.prochaine.cible;
  return (
    <section class="boite bord-prochaine" aria-labelledby="bord-prochaine-titre">
      <h2 id="bord-prochaine-titre">{z.t('bord.prochaine.titre_carte')}</h2>
      <p class="bord-prochaine-titre">{carte().titre}</p>
      <p class="detail">{carte().pourquoi}</p>
      <Lien route={route_cible(cible(), props.m)} classe="bouton pressable" texte={z.t(cle_aller(cible()))} />
    </section>
  );
}

// The advice of the day: asked on demand, as it calls the model.
function ConseilDuJour(props: { m: Id }) {
  const z = utiliser_zarn();
  const [attente, poser_attente] = createSignal(false);
  const [conseil, poser_conseil] = createSignal<Conseil | null>(null);
  const [erreur, poser_erreur] = createSignal<string | null>(null);
  const demander = async () => {
    poser_erreur(null);
    poser_attente(true);
    z.jouer_son(1);
    const r = await demander_conseil(props.m);
    poser_attente(false);
    if (!r.ok) {
      poser_erreur(r.erreur.message);
      z.jouer_son(6);
      return;
    }
    poser_conseil(r.valeur);
    z.jouer_son(5);
  };
  return (
    <section class="boite bord-conseil" aria-labelledby="bord-conseil-titre" aria-busy={attente()}>
      <h2 id="bord-conseil-titre">{z.t('bord.conseil.titre')}</h2>
      <Show when={conseil()} fallback={<p class="detail">{z.t('bord.conseil.aide')}</p>}>
        {(c) => (
          <div role="status">
            <p class="bord-prochaine-titre">{c().titre}</p>
            <p>{c().pourquoi}</p>
          </div>
        )}
      </Show>
      <Refus message={erreur()} />
      <button type="button" class="discret" disabled={attente()} onClick={() => void demander()}>
        {attente() ? z.t('bord.conseil.attente') : z.t('bord.conseil.demander')}
      </button>
    </section>
  );
}

function Chiffres(props: { bord: TableauDeBord; apercu: ApercuManga }) {
  const z = utiliser_zarn();
  const tuiles = () => [
    { cle: 'idees', n: props.bord.chiffres.idees },
    { cle: 'fiches', n: props.bord.chiffres.fiches },
    { cle: 'seances', n: props.bord.chiffres.seances },
    { cle: 'chapitres', n: props.apercu.chapitres },
    { cle: 'a_ranger', n: props.apercu.a_ranger },
    { cle: 'a_verifier', n: props.apercu.a_verifier },
  ];
  return (
    <section aria-labelledby="bord-chiffres-titre">
      <h2 id="bord-chiffres-titre" class="sr-only">
        {z.t('bord.chiffres.titre')}
      </h2>
      <ul class="bord-chiffres">
        <For each={tuiles()}>
          {(c) => (
            <li class="boite" data-chiffre={c.cle}>
              <span class="bord-nombre">{c.n}</span>
              <span class="detail">{z.t(`bord.chiffres.${c.cle}`)}</span>
            </li>
          )}
        </For>
      </ul>
    </section>
  );
}

function Chapitre(props: { m: Id; ch: ChapitreBord; bord: TableauDeBord }) {
  const z = utiliser_zarn();
  const titre = () => traduire_si(cle_groupe(props.ch.numero), z.langue()) ?? props.ch.titre;
  return (
    <li class="boite bord-chapitre" classList={{ 'bord-ferme': !props.ch.ouvert }}>
      <h3>
        <span class="bord-numero">{z.t('bord.chapitre', { n: props.ch.numero })}</span> {titre()}
        <Show when={props.ch.fait}>
          <span class="bord-fait">{z.t('bord.chapitre.fait')}</span>
        </Show>
      </h3>
      <ol class="bord-etapes">
        <For each={props.ch.etapes}>
          {(e) => (
            <li classList={{ 'bord-ferme': !e.ouverte }}>
              <a class="bord-etape-nom" href={ecrire_route({ nom: 'Parcours', m: props.m, etape: e.rang })}>
                {titre_etape(props.bord, e.rang, z.langue())}
              </a>
              <span class="bord-jauge" data-jauge={e.jauge} aria-hidden="true">
                <span />
                <span />
              </span>
              {/* A closed step is shown dimmed; its state is said to screen readers only. */}
              <Show when={e.ouverte || e.jauge !== 'vide'} fallback={<span class="sr-only">{z.t('bord.etape.fermee')}</span>}>
                <span class="bord-jauge-texte">{z.t(`bord.jauge.${e.jauge}`)}</span>
              </Show>
            </li>
          )}
        </For>
      </ol>
    </li>
  );
}

// The way to the writing itself: the scenes, one step away.
function Ecrire(props: { m: Id }) {
  const z = utiliser_zarn();
  return (
    <section class="boite bord-ecrire" aria-labelledby="bord-ecrire-titre">
      <h2 id="bord-ecrire-titre">{z.t('bord.ecrire.titre')}</h2>
      <p class="detail">{z.t('bord.ecrire.aide')}</p>
      <Lien route={{ nom: 'Scenes', m: props.m }} classe="bouton" texte={z.t('bord.ecrire.aller')} />
    </section>
  );
}

function Points(props: { bord: TableauDeBord }) {
  const z = utiliser_zarn();
  const etiquette = (rang: number, serveur: string) => {
    const cle = cle_etape(rang);
    return (cle && traduire_si(cle_point(cle), z.langue())) || serveur;
  };
  return (
    <section class="boite" aria-labelledby="bord-points-titre">
      <h2 id="bord-points-titre">{z.t('bord.points.titre')}</h2>
      <Show when={props.bord.points.length > 0} fallback={<p class="detail">{z.t('bord.points.vide')}</p>}>
        <dl class="bord-points">
          <For each={props.bord.points}>
            {(p) => (
              <div>
                <dt>{etiquette(p.rang, p.etiquette)}</dt>
                <dd>{p.texte}</dd>
              </div>
            )}
          </For>
        </dl>
      </Show>
    </section>
  );
}

function Questions(props: { bord: TableauDeBord }) {
  const z = utiliser_zarn();
  const question = (rang: number, serveur: string) => {
    const cle = cle_etape(rang);
    return (cle && traduire_si(cle_question(cle), z.langue())) || serveur;
  };
  return (
    <Show when={props.bord.questions.length > 0}>
      <section class="boite" aria-labelledby="bord-questions-titre">
        <h2 id="bord-questions-titre">{z.t('bord.questions.titre')}</h2>
        <ul class="bord-liste">
          <For each={props.bord.questions}>
            {(q) => (
              <li>
                <span class="bord-etiquette">{titre_etape(props.bord, q.rang, z.langue()) ?? q.etape}</span>
                <span>{question(q.rang, q.question)}</span>
              </li>
            )}
          </For>
        </ul>
      </section>
    </Show>
  );
}

function Derniere(props: { bord: TableauDeBord }) {
  const z = utiliser_zarn();
  return (
    <section class="boite" aria-labelledby="bord-derniere-titre">
      <h2 id="bord-derniere-titre">{z.t('bord.derniere.titre')}</h2>
      <Show when={props.bord.derniere} fallback={<p class="detail">{z.t('bord.derniere.vide')}</p>}>
        {(d) => (
          <>
            <p class="bord-etiquette">
              {z.t('bord.derniere.jour', { jour: jour_lisible(d().jour, z.langue()) })} ·{' '}
              {traduire_nombre('bord.derniere.idees', d().idees, {}, z.langue())}
            </p>
            <ul class="bord-liste">
              <For each={d().lignes}>{(l) => <li>{l}</li>}</For>
            </ul>
          </>
        )}
      </Show>
    </section>
  );
}

function Recents(props: { m: Id; bord: TableauDeBord }) {
  const z = utiliser_zarn();
  return (
    <section class="boite" aria-labelledby="bord-recents-titre">
      <h2 id="bord-recents-titre">{z.t('bord.recents.titre')}</h2>
      <Show when={props.bord.recents.length > 0} fallback={<p class="detail">{z.t('bord.recents.vide')}</p>}>
        <ul class="bord-liste">
          <For each={props.bord.recents}>
            {(r) => (
              <li>
                <span>{r.texte}</span>
                <Show when={r.fiche_id !== null && r.fiche !== null}>
                  <Show
                    when={est_bati({ nom: 'Fiche', m: props.m, id: r.fiche_id! })}
                    fallback={<span class="detail">{z.t('bord.fiche', { nom: r.fiche! })}</span>}
                  >
                    <a class="detail" href={ecrire_route({ nom: 'Fiche', m: props.m, id: r.fiche_id! })}>
                      {z.t('bord.fiche', { nom: r.fiche! })}
                    </a>
                  </Show>
                </Show>
              </li>
            )}
          </For>
        </ul>
      </Show>
    </section>
  );
}

function Reserve(props: { m: Id; bord: TableauDeBord; apercu: ApercuManga }) {
  const z = utiliser_zarn();
  return (
    <section class="boite" aria-labelledby="bord-reserve-titre">
      <h2 id="bord-reserve-titre">{z.t('bord.reserve.titre')}</h2>
      <p class="detail">{traduire_nombre('bord.reserve.n', props.apercu.reserve.length, {}, z.langue())}</p>
      <Show when={props.bord.reserve.length > 0}>
        <ul class="bord-liste">
          <For each={props.bord.reserve}>{(t) => <li>{t}</li>}</For>
        </ul>
        <Lien route={{ nom: 'Reserve', m: props.m }} texte={z.t('bord.reserve.aller')} />
      </Show>
    </section>
  );
}
