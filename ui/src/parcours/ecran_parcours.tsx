// The guided story path: five groups of steps, each step asking two or three questions. The
// author answers one question at a time; the answer becomes an idea filed at once in a sheet,
// and the step's gauge rises. An idea already filed can be attached to a step, and detached; the
// agent can reread a group's answers for their gaps.
import { createMemo, createResource, createSignal, createUniqueId, For, Show } from 'solid-js';
import type { Reponse } from '../api/client';
import type { Fiche, GenreFiche, Idee, Rangement } from '../api/idees';
import { detacher_idee, lire_parcours, rattacher_idee, repondre_etape, type VueParcours } from '../api/parcours';
import { annoncer } from '../annonce';
import { utiliser_zarn } from '../contexte';
import { decrire_ecran } from '../coquille/lieu';
import { AvecLecture } from '../coquille/lecture';
import { Refus } from '../coquille/refus';
import { oublier_brouillons } from '../ponts';
import { ecrire_route, type Id, type RouteDe } from '../routes';
import { traduire_nombre } from '../traduction';
import { a_rattacher, etapes_situees, fiche_proposee, genre_propose, rang_choisi, type EtapeSituee } from './choix';
import { cle_exemple, cle_groupe, cle_principe, cle_question, cle_titre_etape, nombre_questions } from './lecons';
import { lieu_parcours } from './lieu';
import { Trous } from './trous';

export default function EcranParcours(props: { route: RouteDe<'Parcours'> }) {
  const z = utiliser_zarn();
  const [lu, { refetch }] = createResource(() => props.route.m, lire_parcours);
  return (
    <section class="parcours">
      <h1>{z.t('ecran.parcours')}</h1>
      <p class="sous-titre">{z.t('pc.accroche')}</p>
      <AvecLecture lu={lu} recharger={() => void refetch()}>
        {(v) => <Parcours m={props.route.m} initiale={v()} demande={props.route.etape} />}
      </AvecLecture>
    </section>
  );
}

function Parcours(props: { m: Id; initiale: VueParcours; demande?: number }) {
  const z = utiliser_zarn();
  // Every write answers the whole path: the screen shows the last one.
  const [vue, poser_vue] = createSignal(props.initiale);
  const etapes = createMemo(() => etapes_situees(vue()));
  // The step shown stays the same while the author answers it (another step is another
  // address); without one in the address it is the step to do next when the screen opens.
  const rang = rang_choisi(props.initiale, props.demande);
  const titre = (cle: string) => z.t(cle_titre_etape(cle));
  decrire_ecran(() => lieu_parcours(vue(), rang));
  const prendre = (r: Reponse<VueParcours>): string | null => {
    if (!r.ok) {
      z.jouer_son(6);
      return r.erreur.message;
    }
    poser_vue(r.valeur);
    return null;
  };
  return (
    <>
      <p class="detail">{traduire_nombre('pc.faits', vue().faits, { total: vue().chapitres.length }, z.langue())}</p>
      <div class="pc-corps">
        <Etape m={props.m} vue={vue()} rang={rang} prendre={prendre} titre={titre} />
        <nav class="pc-plan" aria-label={z.t('pc.plan')}>
          <ol class="pc-volets">
            <For each={vue().chapitres}>
              {(volet) => (
                <li class="pc-volet" classList={{ 'pc-ferme': !volet.ouvert }}>
                  <h2 class="pc-volet-titre">
                    {z.t('pc.volet', { n: volet.numero, titre: z.t(cle_groupe(volet.numero)) })}
                    <Show when={volet.fait}>
                      <span class="pc-fait"> · {z.t('pc.volet_fait')}</span>
                    </Show>
                  </h2>
                  <ol class="pc-etapes">
                    <For each={etapes().filter((e) => e.volet.numero === volet.numero)}>
                      {(e) => (
                        <li>
                          <a
                            class="pc-etape"
                            classList={{ 'pc-ferme': !e.etape.ouverte }}
                            href={ecrire_route({ nom: 'Parcours', m: props.m, etape: e.rang })}
                            aria-current={e.rang === rang ? 'step' : undefined}
                          >
                            <span class="pc-etape-nom">{titre(e.etape.cle)}</span> <Jauge jauge={e.etape.jauge} />{' '}
                            <span class="pc-etape-etat">
                              {e.etape.ouverte || e.etape.jauge !== 'vide' ? z.t(`bord.jauge.${e.etape.jauge}`) : z.t('pc.fermee')}
                            </span>
                          </a>
                        </li>
                      )}
                    </For>
                  </ol>
                </li>
              )}
            </For>
          </ol>
        </nav>
      </div>
    </>
  );
}

// The dashboard's gauge: two segments, one lit for a started step, both for a solid one. Its
// state is said in words beside it.
function Jauge(props: { jauge: string }) {
  return (
    <span class="bord-jauge" data-jauge={props.jauge} aria-hidden="true">
      <span />
      <span />
    </span>
  );
}

function Etape(props: {
  m: Id;
  vue: VueParcours;
  rang: number;
  prendre: (r: Reponse<VueParcours>) => string | null;
  titre: (cle: string) => string;
}) {
  const z = utiliser_zarn();
  // The step changes state under the screen (an answer, a detachment): it is read from the
  // latest view each time. Its key and group follow from its place in the path.
  const etapes = createMemo(() => etapes_situees(props.vue));
  const ici = () => etapes()[props.rang - 1];
  const etape = () => ici().etape;
  const cle = ici().etape.cle;
  const volet = ici().volet.numero;
  const precedente = () => etapes()[props.rang - 2];
  const suivante = () => etapes()[props.rang];
  // Where a closed step is opened from: the first open step still without an answer.
  const a_faire = () => etapes().find((e) => e.etape.ouverte && e.etape.reponses.length === 0);
  let titre_reponses!: HTMLHeadingElement;
  return (
    <article class="pc-detail" aria-labelledby="pc-etape-titre">
      <p class="pc-ou">{z.t('pc.ou', { n: volet, titre: z.t(cle_groupe(volet)), rang: props.rang, total: etapes().length })}</p>
      <h2 id="pc-etape-titre">{props.titre(cle)}</h2>
      <p class="pc-jauge-ligne">
        <Jauge jauge={etape().jauge} /> {z.t('pc.jauge', { etat: z.t(`bord.jauge.${etape().jauge}`) })}
      </p>
      <p class="pc-principe">{z.t(cle_principe(cle))}</p>
      <p class="detail">{z.t('pc.exemple', { texte: z.t(cle_exemple(cle)) })}</p>
      <Show
        when={etape().ouverte}
        fallback={
          <div class="boite pc-fermee" role="status">
            <p>{z.t('pc.fermee_aide')}</p>
            <Show when={a_faire()}>
              {(a) => (
                <a class="bouton" href={ecrire_route({ nom: 'Parcours', m: props.m, etape: a().rang })}>
                  {z.t('pc.fermee_aller', { etape: props.titre(a().etape.cle) })}
                </a>
              )}
            </Show>
          </div>
        }
      >
        <FormulaireReponse m={props.m} vue={props.vue} ici={ici()} prendre={props.prendre} titre={props.titre} />
      </Show>
      <section class="pc-reponses" aria-labelledby="pc-reponses-titre">
        <h3 id="pc-reponses-titre" ref={titre_reponses} tabindex="-1">
          {z.t('pc.reponses')}
        </h3>
        <Show when={etape().reponses.length > 0} fallback={<p class="detail">{z.t('pc.reponses_vide')}</p>}>
          <ul class="pc-liste">
            <For each={etape().reponses}>
              {(r) => (
                <li class="boite">
                  <p class="pc-texte">{r.idee.texte}</p>
                  <p class="detail">
                    {r.question !== null && r.question < nombre_questions(cle)
                      ? z.t('pc.reponse_a', { question: z.t(cle_question(cle, r.question)) })
                      : z.t('pc.rattachee')}
                    <Show when={r.fiche}>{(f) => <> · {z.t('pc.fiche', { nom: f() })}</>}</Show>
                  </p>
                  <BoutonEcrit
                    texte={z.t('pc.detacher')}
                    nom={z.t('pc.detacher_aria', { texte: court(r.idee.texte) })}
                    agir={async () => {
                      const refus = props.prendre(await detacher_idee(props.m, r.idee.id, cle));
                      if (refus === null) {
                        annoncer(z.t('pc.detachee'));
                        titre_reponses.focus();
                      }
                      return refus;
                    }}
                  />
                </li>
              )}
            </For>
          </ul>
        </Show>
      </section>
      <Show when={etape().ouverte}>
        <Rattacher m={props.m} idees={a_rattacher(props.vue, etape())} cle={cle} prendre={props.prendre} />
      </Show>
      <Trous m={props.m} volet={volet} />
      <nav class="pc-voisines" aria-label={z.t('pc.plan')}>
        <Show when={precedente()}>
          {(p) => (
            <a class="bouton discret" href={ecrire_route({ nom: 'Parcours', m: props.m, etape: p().rang })}>
              {z.t('pc.precedente', { etape: props.titre(p().etape.cle) })}
            </a>
          )}
        </Show>
        <Show when={suivante()}>
          {(s) => (
            <a class="bouton discret" href={ecrire_route({ nom: 'Parcours', m: props.m, etape: s().rang })}>
              {z.t('pc.suivante', { etape: props.titre(s().etape.cle) })}
            </a>
          )}
        </Show>
      </nav>
    </article>
  );
}

// A long idea inside a button's name: its beginning.
const court = (t: string) => (t.length > 60 ? t.slice(0, 59) + '…' : t);

// A button that sends one request; its refusal shows beside it.
function BoutonEcrit(props: { texte: string; nom: string; agir: () => Promise<string | null> }) {
  const [envoi, poser_envoi] = createSignal(false);
  const [refus, poser_refus] = createSignal<string | null>(null);
  return (
    <>
      <button
        type="button"
        class="discret"
        aria-label={props.nom}
        disabled={envoi()}
        onClick={async () => {
          poser_envoi(true);
          poser_refus(await props.agir());
          poser_envoi(false);
        }}
      >
        {props.texte}
      </button>
      <Refus message={refus()} />
    </>
  );
}

const NOUVELLE = 'nouvelle';

function FormulaireReponse(props: {
  m: Id;
  vue: VueParcours;
  ici: EtapeSituee;
  prendre: (r: Reponse<VueParcours>) => string | null;
  titre: (cle: string) => string;
}) {
  const z = utiliser_zarn();
  const id = createUniqueId();
  const cle = props.ici.etape.cle;
  const volet = props.ici.volet.numero;
  const questions = Array.from({ length: nombre_questions(cle) }, (_, i) => i);
  // The first question without an answer yet, else the first one.
  const sans_reponse = questions.find((i) => !props.ici.etape.reponses.some((r) => r.question === i));
  const [question, poser_question] = createSignal(sans_reponse ?? 0);
  const [texte, poser_texte] = createSignal('');
  const [fiche, poser_fiche] = createSignal<string>(fiche_proposee(props.vue, volet) ?? NOUVELLE);
  const [nom, poser_nom] = createSignal('');
  const [genre, poser_genre] = createSignal<GenreFiche>(genre_propose(volet));
  const [envoi, poser_envoi] = createSignal(false);
  const [refus, poser_refus] = createSignal<string | null>(null);
  let formulaire!: HTMLFormElement;
  let zone!: HTMLTextAreaElement;
  let champ_nom: HTMLInputElement | undefined;
  const groupe = (g: GenreFiche) => props.vue.fiches.filter((f) => f.genre === g);

  const envoyer = async (e: Event) => {
    e.preventDefault();
    if (envoi()) return;
    if (texte().trim() === '') {
      poser_refus(z.t('pc.vide'));
      zone.focus();
      return;
    }
    let rangement: Rangement;
    if (fiche() === NOUVELLE) {
      if (nom().trim() === '') {
        poser_refus(z.t('pc.nom_vide'));
        champ_nom?.focus();
        return;
      }
      rangement = { vers: 'nouvelle_fiche', nom: nom(), genre: genre() };
    } else rangement = { vers: 'fiche', fiche_id: fiche() };
    poser_refus(null);
    poser_envoi(true);
    z.jouer_son(1);
    const suivante_fermee = etapes_situees(props.vue)[props.ici.rang]?.etape.ouverte === false;
    const r = await repondre_etape(props.m, cle, question(), texte(), rangement);
    poser_envoi(false);
    const echec = props.prendre(r);
    if (echec !== null || !r.ok) {
      poser_refus(echec);
      return;
    }
    z.jouer_son(5);
    oublier_brouillons(formulaire);
    poser_texte('');
    const apres = etapes_situees(r.valeur);
    const derniere = apres[props.ici.rang - 1].etape.reponses.at(-1);
    // A new sheet is chosen from now on for the next answers.
    if (derniere?.idee.fiche_id) poser_fiche(derniere.idee.fiche_id);
    poser_nom('');
    const suivante = apres[props.ici.rang];
    if (suivante_fermee && suivante?.etape.ouverte) annoncer(z.t('pc.ouverte', { etape: props.titre(suivante.etape.cle) }));
    else annoncer(z.t('pc.gardee', { fiche: derniere?.fiche ?? '' }));
    zone.focus();
  };

  return (
    <form class="boite pc-formulaire" ref={formulaire} onSubmit={envoyer} aria-busy={envoi()}>
      <fieldset class="pc-questions">
        <legend>{z.t('pc.question_choix')}</legend>
        <For each={questions}>
          {(i) => (
            <label class="pc-question">
              <input type="radio" name={`${id}-question`} checked={question() === i} onChange={() => poser_question(i)} />
              <span>{z.t(cle_question(cle, i))}</span>
            </label>
          )}
        </For>
      </fieldset>
      <label class="champ">
        <span>{z.t('pc.reponse')}</span>
        <textarea
          ref={zone}
          id="parcours-reponse"
          rows="3"
          value={texte()}
          aria-describedby={`${id}-aide`}
          onInput={(e) => poser_texte(e.currentTarget.value)}
        />
      </label>
      <p class="aide" id={`${id}-aide`}>
        {z.t('pc.reponse_aide')}
      </p>
      <label class="champ">
        <span>{z.t('pc.ranger')}</span>
        <select value={fiche()} onChange={(e) => poser_fiche(e.currentTarget.value)}>
          <For each={['personnage', 'univers'] as const}>
            {(g) => (
              <Show when={groupe(g).length > 0}>
                <optgroup label={z.t(`pc.genre.${g}`)}>
                  <For each={groupe(g)}>{(f: Fiche) => <option value={f.id}>{f.nom}</option>}</For>
                </optgroup>
              </Show>
            )}
          </For>
          <option value={NOUVELLE}>{z.t('pc.nouvelle')}</option>
        </select>
      </label>
      <Show when={fiche() === NOUVELLE}>
        <div class="pc-nouvelle">
          <label class="champ">
            <span>{z.t('pc.nouvelle_nom')}</span>
            <input
              ref={champ_nom}
              data-brouillon="parcours-nouvelle-fiche"
              value={nom()}
              maxlength="120"
              aria-required="true"
              aria-describedby={`${id}-nom-aide`}
              onInput={(e) => poser_nom(e.currentTarget.value)}
            />
          </label>
          <p class="aide" id={`${id}-nom-aide`}>
            {z.t('pc.nouvelle_nom_aide')}
          </p>
          <fieldset>
            <legend>{z.t('pc.nouvelle_genre')}</legend>
            <For each={['personnage', 'univers'] as const}>
              {(g) => (
                <label class="pc-question">
                  <input type="radio" name={`${id}-genre`} checked={genre() === g} onChange={() => poser_genre(g)} />
                  <span>{z.t(`pc.sorte.${g}`)}</span>
                </label>
              )}
            </For>
          </fieldset>
        </div>
      </Show>
      <Refus message={refus()} />
      <div class="actions">
        <button type="submit" class="pressable" disabled={envoi()}>
          {envoi() ? z.t('pc.envoi') : z.t('pc.garder')}
        </button>
      </div>
    </form>
  );
}

function Rattacher(props: { m: Id; idees: Idee[]; cle: string; prendre: (r: Reponse<VueParcours>) => string | null }) {
  const z = utiliser_zarn();
  return (
    <details class="pc-rattacher">
      <summary>
        {z.t('pc.rattacher_titre')} ({props.idees.length})
      </summary>
      <p class="aide">{z.t('pc.rattacher_aide')}</p>
      <Show when={props.idees.length > 0} fallback={<p class="detail">{z.t('pc.rien_a_rattacher')}</p>}>
        <ul class="pc-liste">
          <For each={props.idees}>
            {(i) => (
              <li class="boite">
                <p class="pc-texte">{i.texte}</p>
                <BoutonEcrit
                  texte={z.t('pc.rattacher')}
                  nom={z.t('pc.rattacher_aria', { texte: court(i.texte) })}
                  agir={async () => {
                    const refus = props.prendre(await rattacher_idee(props.m, i.id, props.cle));
                    if (refus === null) {
                      annoncer(z.t('pc.rattachee_ok'));
                      document.getElementById('pc-reponses-titre')?.focus();
                    }
                    return refus;
                  }}
                />
              </li>
            )}
          </For>
        </ul>
      </Show>
    </details>
  );
}
