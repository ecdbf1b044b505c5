// The page of one level: a chapter (its own address), or a part or an arc (shown on the path when
// the address selects it). Where it stands, its title and summary, the chapter's mark and the
// pawn, an arc's summary by the agent, the ideas placed here or below, the characters, links and
// structure steps of its chapters.
import { createResource, createSignal, For, Show, type JSX } from 'solid-js';
import type { Reponse } from '../api/client';
import {
  changer_niveau,
  lire_niveau,
  marquer_chapitre,
  noter_idee,
  placer_idee,
  poser_pion,
  type EtatChapitre,
  type PageNiveau as Page,
  type Place,
  type Repere,
} from '../api/histoire';
import { utiliser_zarn } from '../contexte';
import { glissement } from '../coquille/glisser';
import { Refus } from '../coquille/refus';
import { CHANGE_AILLEURS } from '../page_serveur';
import { relire_au_premier_plan } from '../premier_plan';
import { formulaire as formulaire_sur } from '../saisie';
import { oublier_brouillons, oublier_champ } from '../ponts';
import { ecrire_route, type Id, type Route, type RouteDe } from '../routes';
import { cle_etat, cle_titre_etape } from './carte';
import { AvecLecture } from '../coquille/lecture';
import { ResumeAgent } from '../idees/resume_agent';
import { CibleDepot } from './composants';
import { monde_a_la_demande, Placement } from './placement';

export default function EcranNiveau(props: { route: RouteDe<'Niveau'> }) {
  return <PageNiveau m={props.route.m} place={{ niveau: 'chapitre', id: props.route.id }} />;
}

// Where a level's page lives: a chapter at its own address, a part or an arc on the path.
export const route_niveau = (m: Id, p: Place): Route =>
  p.niveau === 'chapitre' ? { nom: 'Niveau', m, id: p.id } : { nom: 'HistoireFocus', m, focus: p.niveau, id: p.id };

const MARQUES: Array<EtatChapitre | null> = ['a_venir', 'en_cours', 'fini', null];
const TYPE_IDEE = 'application/x-zarn-idee';

export function PageNiveau(props: { m: Id; place: Place; dans_chemin?: boolean }) {
  const z = utiliser_zarn();
  const [lu, { mutate, refetch }] = createResource(
    () => ({ m: props.m, p: props.place }),
    ({ m, p }) => lire_niveau(m, p),
  );
  const [erreur, poser_erreur] = createSignal<string | null>(null);
  // A write's reply replaces the page; a refusal keeps it as it is and shows the sentence.
  const prendre = (r: Reponse<Page>): boolean => {
    if (!r.ok) {
      poser_erreur(r.erreur.message);
      z.jouer_son(6);
      return false;
    }
    poser_erreur(null);
    mutate(r);
    return true;
  };
  // The page read again (a save refused because it changed elsewhere, the tab back at the front).
  const relire = async () => {
    const r = await lire_niveau(props.m, props.place);
    if (r.ok) mutate(r);
  };
  relire_au_premier_plan(
    () => lire_niveau(props.m, props.place),
    () => {
      const r = lu();
      return r?.ok ? r.valeur : undefined;
    },
    (v) => mutate({ ok: true, valeur: v }),
  );
  const glisse = glissement<string>(TYPE_IDEE);
  // The outline for the placement widgets, read the first time one opens.
  const monde = monde_a_la_demande(() => props.m);
  const Titre = (p: { children: JSX.Element }) =>
    props.dans_chemin ? <h2 class="hi-niveau-nom">{p.children}</h2> : <h1 class="hi-niveau-nom">{p.children}</h1>;

  return (
    <article class="hi-page" classList={{ boite: props.dans_chemin }} aria-labelledby="niveau-nom">
      <AvecLecture lu={lu} recharger={() => void refetch()}>
        {(p) => {
          const genre = () => p().place.niveau;
          return (
            <>
              <p class="hi-surtitre">{z.t(`niveau.mode.${genre()}`)}</p>
              <Titre>
                <span id="niveau-nom">{p().titre}</span>
              </Titre>
              <Show when={p().numero !== null}>
                <p class="detail">{z.t('niveau.numero', { n: p().numero ?? 0, total: p().total })}</p>
              </Show>
              <Show when={p().arc ?? p().partie}>
                {(r) => (
                  <p class="detail">
                    <a href={ecrire_route(route_niveau(props.m, r().place))}>{r().titre}</a>
                  </p>
                )}
              </Show>
              <Refus message={erreur()} />
              <Resume m={props.m} page={p()} prendre={prendre} relire={relire} />
              <Show when={genre() === 'chapitre'}>
                <Marque m={props.m} page={p()} prendre={prendre} />
                <Pion m={props.m} page={p()} fait={() => void refetch()} erreur={(e) => poser_erreur(e)} />
              </Show>
              <Show when={p().arcs.length > 0}>
                <h2>{z.t('niveau.arcs')}</h2>
                <ul class="hi-liste">
                  <For each={p().arcs}>
                    {(a) => (
                      <li>
                        <a href={ecrire_route(route_niveau(props.m, a.place))}>{a.titre}</a>
                      </li>
                    )}
                  </For>
                </ul>
              </Show>
              <Show when={p().chapitres.length > 0}>
                <h2>{z.t('niveau.chapitres')}</h2>
                <p class="detail">{z.t('niveau.preciser_aide')}</p>
                <ol class="hi-liste hi-cibles">
                  <For each={p().chapitres}>
                    {(c) => (
                      <CibleDepot
                        glisse={glisse}
                        depot={async (idee) => {
                          const r = await placer_idee(props.m, idee, c.place);
                          if (!r.ok) return poser_erreur(r.erreur.message);
                          z.jouer_son(5);
                          void refetch();
                        }}
                      >
                        <a href={ecrire_route(route_niveau(props.m, c.place))}>{libelle_repere(c, z.t)}</a>
                      </CibleDepot>
                    )}
                  </For>
                </ol>
              </Show>
              <Show when={genre() === 'arc'}>
                <ResumeAgent m={props.m} sujet={{ genre: 'arc', id: p().place.id }} />
              </Show>
              <h2>{z.t('niveau.idees')}</h2>
              <Show when={p().idees.length > 0} fallback={<p class="detail">{z.t('niveau.aucune_idee')}</p>}>
                <ul class="hi-idees-liste">
                  <For each={p().idees}>
                    {(i) => (
                      <li class="hi-idee" draggable={p().chapitres.length > 0} {...glisse.source(() => i.idee.id)}>
                        <p class="hi-idee-texte">{i.idee.texte}</p>
                        <Show when={i.fiche}>{(f) => <p class="detail">{f()}</p>}</Show>
                        <Placement
                          m={props.m}
                          idee={i.idee.id}
                          place={i.place}
                          libelle={i.ou}
                          monde={monde.monde}
                          ouvrir={monde.vouloir}
                          relire={monde.relire}
                          range={() => void refetch()}
                        />
                      </li>
                    )}
                  </For>
                </ul>
              </Show>
              <NouvelleIdee m={props.m} page={p()} prendre={prendre} erreur={poser_erreur} />
              <Show when={p().personnages.length > 0}>
                <h2>{z.t('niveau.personnages')}</h2>
                <ul class="hi-liste">
                  <For each={p().personnages}>{(f) => <li>{f.nom}</li>}</For>
                </ul>
              </Show>
              <Show when={p().liens.length > 0}>
                <h2>{z.t('niveau.liens')}</h2>
                <ul class="hi-liste">
                  <For each={p().liens}>
                    {(l) => (
                      <li data-ton={l.ton}>
                        {z.t('niveau.lien', { de: l.de, vers: l.vers })}
                        {z.t(`niveau.lien.${l.genre}`)}
                        <Show when={l.nature}> ({l.nature})</Show>
                        <Show when={l.chapitre}>
                          <span class="detail"> · {l.chapitre}</span>
                        </Show>
                      </li>
                    )}
                  </For>
                </ul>
              </Show>
              <Show when={p().etoiles.length > 0}>
                <h2>{z.t('niveau.etoiles')}</h2>
                <ul class="hi-liste">
                  <For each={p().etoiles}>{(e) => <li>{z.t(cle_titre_etape(e.cle))}</li>}</For>
                </ul>
              </Show>
              <nav class="hi-voisins" aria-label={z.t('niveau.voisins')}>
                <Show when={p().precedent}>
                  {(r) => (
                    <a class="bouton discret" href={ecrire_route(route_niveau(props.m, r().place))}>
                      {z.t(`niveau.precedent.${genre()}`, { nom: r().titre })}
                    </a>
                  )}
                </Show>
                <Show when={p().suivant}>
                  {(r) => (
                    <a class="bouton discret" href={ecrire_route(route_niveau(props.m, r().place))}>
                      {z.t(`niveau.suivant.${genre()}`, { nom: r().titre })}
                    </a>
                  )}
                </Show>
              </nav>
            </>
          );
        }}
      </AvecLecture>
    </article>
  );
}

const libelle_repere = (r: Repere, t: (cle: string, v?: Record<string, string | number>) => string) =>
  r.numero !== null ? t('monde.chapitre_n', { n: r.numero, titre: r.titre }) : r.titre;

function Resume(props: { m: Id; page: Page; prendre: (r: Reponse<Page>) => boolean; relire: () => Promise<void> }) {
  const z = utiliser_zarn();
  const [ouvert, poser_ouvert] = createSignal(false);
  const [envoi, poser_envoi] = createSignal(false);
  let formulaire!: HTMLFormElement;
  // The title and summary as the page holds them now under what the author typed: a save over
  // ones changed elsewhere since is refused and the text typed stays over them, read again.
  const saisie = formulaire_sur(() => ({ titre: props.page.titre, resume: props.page.resume, version: props.page.version }));
  const ouvrir = (o: boolean) => {
    if (o) saisie.remettre({ titre: props.page.titre, resume: props.page.resume, version: props.page.version });
    poser_ouvert(o);
  };
  const enregistrer = async (e: Event) => {
    e.preventDefault();
    if (envoi()) return;
    const v = saisie.a_envoyer();
    if (v === null) {
      props.prendre({ ok: false, erreur: { code: CHANGE_AILLEURS, message: z.t(`erreur.${CHANGE_AILLEURS}`) } });
      return;
    }
    poser_envoi(true);
    const r = await changer_niveau(props.m, props.page.place, v.titre, v.resume, v.version);
    poser_envoi(false);
    if (!r.ok && r.erreur.code === CHANGE_AILLEURS) {
      await props.relire();
      saisie.reprendre();
    }
    if (!props.prendre(r)) return;
    oublier_brouillons(formulaire);
    oublier_champ('niveau-titre');
    oublier_champ('niveau-resume');
    z.jouer_son(5);
    ouvrir(false);
  };
  return (
    <Show
      when={ouvert()}
      fallback={
        <>
          <Show when={props.page.resume.trim() !== ''} fallback={<p class="detail hi-resume">{z.t('niveau.sans_resume')}</p>}>
            <p class="hi-resume">{props.page.resume}</p>
          </Show>
          <button type="button" class="discret" onClick={() => ouvrir(true)}>
            {z.t('niveau.modifier')}
          </button>
        </>
      }
    >
      <form class="boite hi-edition" ref={formulaire} onSubmit={enregistrer}>
        <label class="champ">
          <span>{z.t('niveau.champ_titre')}</span>
          <input
            id="niveau-titre"
            name="titre"
            value={saisie.valeur().titre}
            maxlength="160"
            onInput={(e) => saisie.changer('titre', e.currentTarget.value)}
          />
        </label>
        <label class="champ">
          <span>{z.t('niveau.champ_resume')}</span>
          <textarea
            id="niveau-resume"
            name="resume"
            rows="4"
            value={saisie.valeur().resume}
            onInput={(e) => saisie.changer('resume', e.currentTarget.value)}
          />
        </label>
        <div class="actions">
          <button type="submit" disabled={envoi()}>
            {z.t('niveau.enregistrer')}
          </button>
          <button type="button" class="discret" onClick={() => ouvrir(false)}>
            {z.t('commun.annuler')}
          </button>
        </div>
      </form>
    </Show>
  );
}

function Marque(props: { m: Id; page: Page; prendre: (r: Reponse<Page>) => boolean }) {
  const z = utiliser_zarn();
  const marquer = async (x: EtatChapitre | null) => {
    if (props.prendre(await marquer_chapitre(props.m, props.page.place.id, x))) z.jouer_son(4);
  };
  return (
    <fieldset class="hi-marque">
      <legend>
        {z.t('niveau.etat')} <Show when={props.page.etat}>{(e) => <strong>{z.t(cle_etat(e()))}</strong>}</Show>{' '}
        <span class="detail">{z.t(props.page.marque !== null ? 'niveau.a_la_main' : 'niveau.d_apres')}</span>
      </legend>
      <For each={MARQUES}>
        {(x) => (
          <label>
            <input type="radio" name="marque" checked={props.page.marque === x} onChange={() => void marquer(x)} />
            {z.t(x === null ? 'niveau.auto' : cle_etat(x))}
          </label>
        )}
      </For>
    </fieldset>
  );
}

function Pion(props: { m: Id; page: Page; fait: () => void; erreur: (e: string) => void }) {
  const z = utiliser_zarn();
  const poser = async () => {
    const r = await poser_pion(props.m, props.page.place.id);
    if (!r.ok) return props.erreur(r.erreur.message);
    z.jouer_son(9);
    props.fait();
  };
  return (
    <Show when={!props.page.courant} fallback={<p class="hi-pion-ici">{z.t('niveau.pion_ici')}</p>}>
      <button type="button" class="discret" onClick={() => void poser()}>
        {z.t('niveau.poser_pion')}
      </button>
    </Show>
  );
}

function NouvelleIdee(props: { m: Id; page: Page; prendre: (r: Reponse<Page>) => boolean; erreur: (e: string | null) => void }) {
  const z = utiliser_zarn();
  const [envoi, poser_envoi] = createSignal(false);
  let formulaire!: HTMLFormElement;
  const ranger = async (e: Event) => {
    e.preventDefault();
    if (envoi()) return;
    const donnees = new FormData(formulaire);
    const texte = String(donnees.get('texte') ?? '');
    if (texte.trim() === '') {
      props.erreur(z.t('niveau.idee_vide'));
      z.jouer_son(6);
      return;
    }
    const fiche = String(donnees.get('fiche') ?? '');
    poser_envoi(true);
    const r = await noter_idee(props.m, props.page.place, texte, fiche === '' ? null : fiche);
    poser_envoi(false);
    if (!props.prendre(r)) return;
    oublier_brouillons(formulaire);
    formulaire.reset();
    z.jouer_son(5);
  };
  return (
    <form class="hi-nouvelle-idee" ref={formulaire} onSubmit={ranger}>
      <label class="champ">
        <span>{z.t(`niveau.idee_ici.${props.page.place.niveau}`)}</span>
        <textarea id="niveau-idee" name="texte" rows="2" />
      </label>
      <Show when={props.page.fiches.length > 0}>
        <label class="champ">
          <span>{z.t('niveau.idee_fiche')}</span>
          <select name="fiche">
            <option value="">—</option>
            <For each={props.page.fiches}>{(f) => <option value={f.id}>{f.nom}</option>}</For>
          </select>
        </label>
      </Show>
      <button type="submit" disabled={envoi()}>
        {z.t('niveau.ranger_ici')}
      </button>
    </form>
  );
}
