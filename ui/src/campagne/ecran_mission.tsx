import { createSignal, For, Show } from 'solid-js';
import { marquer_mission, repondre_mission, type EtatDeMission, type EtatMission } from '../api/campagne';
import { annoncer } from '../annonce';
import { utiliser_zarn } from '../contexte';
import { Introuvable } from '../coquille/introuvable';
import { est_bati } from '../navigation';
import { oublier_brouillons } from '../ponts';
import type { Route, RouteDe } from '../routes';
import { etat_mission } from './affichage';
import { cle_aide, cle_nom_monde, cle_question, cle_titre, MISSIONS, ouvrir_mission, type MissionCatalogue } from './catalogue';
import { Coach } from './coach';
import { AvecCampagne } from './composants';
import { charger_campagne } from './etat';
import { jour_local } from './jour';
import { lieu_mission } from './lieu';
import { avec_ecriture, decrire_ecran } from '../coquille/lieu';
import { Refus } from '../coquille/refus';

// One mission: its questions one at a time (or what a counted mission counts), its marks, and the coach.
export default function EcranMission(props: { route: RouteDe<'Mission'> }) {
  const cat = () => MISSIONS[props.route.mission];
  return (
    <Show when={cat()} keyed fallback={<Introuvable />}>
      {(mission) => <Mission m={props.route.m} mission={mission} />}
    </Show>
  );
}

function Mission(props: { m: string; mission: MissionCatalogue }) {
  const z = utiliser_zarn();
  const etat = charger_campagne(() => props.m);
  const cle = props.mission.cle;
  const monde = props.mission.monde;
  const vers_monde = (): Route => ({ nom: 'MondeCampagne', m: props.m, monde: monde.numero });

  return (
    <section class="campagne cp-mission">
      <AvecCampagne etat={etat}>
        {(c) => {
          const em = (): EtatMission | undefined => etat_mission(c(), cle);
          const [index, poser_index] = createSignal(0);
          // What the author typed and has not sent yet, per question.
          const [tapes, poser_tapes] = createSignal<Record<number, string>>({});
          const [erreur, poser_erreur] = createSignal<string | null>(null);
          const [garde, poser_garde] = createSignal(false);
          const [occupe, poser_occupe] = createSignal(false);
          let zone: HTMLDivElement | undefined;
          let champ: HTMLTextAreaElement | undefined;

          const stockee = (i: number) => em()?.reponses[i] ?? '';
          const texte = (i: number) => tapes()[i] ?? stockee(i);
          const total = props.mission.questions;
          const question = () => (total > 0 ? cle_question(cle, index()) : null);
          decrire_ecran(() => {
            const e = em();
            return e ? avec_ecriture(lieu_mission(props.mission, e.etat), total > 0 ? texte(index()) : '') : '';
          });

          const prendre = (r: Awaited<ReturnType<typeof marquer_mission>>) => {
            const refus = etat.prendre(r);
            poser_erreur(refus);
            if (refus !== null) z.jouer_son(6);
            return refus === null;
          };

          // Sent only when it differs from the stored answer; a refusal keeps the text where it is.
          const sauver = async (): Promise<'garde' | 'inchange' | 'refuse'> => {
            if (total === 0) return 'inchange';
            const i = index();
            const t = texte(i);
            if (t.trim() === stockee(i).trim()) return 'inchange';
            poser_occupe(true);
            const r = await repondre_mission(props.m, cle, i, t, jour_local());
            poser_occupe(false);
            if (!prendre(r)) return 'refuse';
            oublier_brouillons(zone);
            poser_tapes(({ [i]: _, ...reste }) => reste);
            return 'garde';
          };

          // Another question, after sending this one's answer (unless the author does not know yet).
          const aller_a = async (j: number, enregistrer = true) => {
            const fait = enregistrer ? await sauver() : 'inchange';
            if (fait === 'refuse') return;
            poser_garde(fait === 'garde');
            poser_index(j);
            champ?.focus();
          };

          const finir = async () => {
            const fait = await sauver();
            if (fait !== 'refuse') poser_garde(fait === 'garde');
          };

          const quitter = async (r: Route) => {
            if ((await sauver()) !== 'refuse') z.aller(r);
          };

          const marquer = async (e: EtatDeMission) => {
            if ((await sauver()) === 'refuse') return;
            poser_occupe(true);
            const r = await marquer_mission(props.m, cle, e, jour_local());
            poser_occupe(false);
            if (!prendre(r)) return;
            if (e === 'passee') {
              const suite = (r.ok ? r.valeur : c()).prochaine;
              if (!suite || !ouvrir_mission(z.aller, props.m, suite)) z.aller(vers_monde());
            } else if (e === 'a_faire') {
              annoncer(z.t('cp.remise'));
            } else z.jouer_son(5);
          };

          return (
            <Show when={em()}>
              {(mi) => (
                <>
                  <p class="cp-surtitre">
                    <span class="cp-glyphe" aria-hidden="true">
                      {monde.glyphe}
                    </span>
                    {z.t('cp.monde_nom', { n: monde.numero, nom: z.t(cle_nom_monde(monde)) })}
                  </p>
                  <h1>{z.t(cle_titre(cle))}</h1>
                  <p class="sous-titre">{z.t(cle_aide(cle))}</p>
                  <Show when={mi().par_l_ancien}>
                    <p class="cp-note">{z.t('cp.ancien')}</p>
                  </Show>

                  <Show when={mi().etat === 'faite'}>
                    <div class="boite cp-banniere apparait" role="status">
                      <span class="cp-glyphe cp-glyphe-fait" aria-hidden="true">
                        済
                      </span>
                      <p>{z.t('cp.faite_banniere')}</p>
                      <div class="actions">
                        <Show when={c().prochaine}>
                          {(suite) => (
                            <button type="button" class="pressable" onClick={() => void quitter_vers_mission(suite())}>
                              {z.t('cp.mission_suivante')}
                            </button>
                          )}
                        </Show>
                        <button type="button" class="discret" onClick={() => void quitter(vers_monde())}>
                          {z.t('cp.retour_monde')}
                        </button>
                      </div>
                    </div>
                  </Show>

                  <Show when={props.mission.compte}>
                    {(compte) => (
                      <div class="boite cp-compte">
                        <p class="cp-compte-n">
                          {z.t('cp.compte', { n: mi().compte?.[0] ?? 0, cible: mi().compte?.[1] ?? compte().cible })}
                        </p>
                        <p class="detail">{z.t('cp.compte_note')}</p>
                        <Show when={est_bati({ nom: compte().ecran, m: props.m } as Route)}>
                          <button type="button" onClick={() => z.aller({ nom: compte().ecran, m: props.m } as Route)}>
                            {z.t(`cp.ouvrir.${compte().ecran}`)}
                          </button>
                        </Show>
                      </div>
                    )}
                  </Show>

                  <Show when={total > 0}>
                    <div class="boite cp-questions" ref={zone}>
                      <p class="cp-question-n">{z.t('cp.question_n', { n: index() + 1, total })}</p>
                      <For each={[index()]}>
                        {(i) => (
                          <>
                            <p class="cp-question" id="cp-question">
                              {z.t(cle_question(cle, i))}
                            </p>
                            <label class="champ">
                              <span>{z.t('cp.ta_reponse')}</span>
                              <textarea
                                ref={champ}
                                id={`cp-reponse-${cle}-${i}`}
                                aria-describedby="cp-question"
                                rows="4"
                                maxlength="4000"
                                placeholder={z.t('cp.trois_mots')}
                                value={texte(i)}
                                onInput={(e) => {
                                  const v = e.currentTarget.value;
                                  poser_tapes((t) => ({ ...t, [i]: v }));
                                  poser_garde(false);
                                }}
                              />
                            </label>
                          </>
                        )}
                      </For>
                      <Show when={garde()}>
                        <p class="cp-garde" role="status">
                          {z.t('cp.garde')}
                        </p>
                      </Show>
                      <div class="actions">
                        <Show when={index() > 0}>
                          <button type="button" class="discret" disabled={occupe()} onClick={() => void aller_a(index() - 1)}>
                            {z.t('cp.precedente')}
                          </button>
                        </Show>
                        <Show
                          when={index() < total - 1}
                          fallback={
                            <button type="button" disabled={occupe()} onClick={() => void finir()}>
                              {z.t('cp.finir')}
                            </button>
                          }
                        >
                          <button type="button" disabled={occupe()} onClick={() => void aller_a(index() + 1)}>
                            {z.t('cp.suivante')}
                          </button>
                        </Show>
                        <button
                          type="button"
                          class="discret"
                          disabled={occupe()}
                          onClick={() => (index() < total - 1 ? void aller_a(index() + 1, false) : z.aller(vers_monde()))}
                        >
                          {z.t('cp.je_ne_sais_pas')}
                        </button>
                      </div>
                    </div>
                  </Show>

                  <Refus message={erreur()} />

                  <div class="cp-marques actions">
                    <Show
                      when={mi().etat === 'a_faire'}
                      fallback={
                        <>
                          <p class="cp-etat">{z.t('cp.etat_actuel', { etat: z.t(`cp.etat.${mi().etat}`) })}</p>
                          <button type="button" class="discret" disabled={occupe()} onClick={() => void marquer('a_faire')}>
                            {z.t('cp.remettre')}
                          </button>
                        </>
                      }
                    >
                      <button type="button" disabled={occupe()} onClick={() => void marquer('faite')}>
                        {z.t('cp.marquer_faite')}
                      </button>
                      <button type="button" class="discret" disabled={occupe()} onClick={() => void marquer('passee')}>
                        {z.t('cp.passer')}
                      </button>
                    </Show>
                  </div>

                  <Coach m={props.m} mission={cle} question={question} reponse={() => (total > 0 ? texte(index()) : '')} campagne={c} />

                  <Show when={mi().etat !== 'faite'}>
                    <button type="button" class="discret cp-retour" onClick={() => void quitter(vers_monde())}>
                      {z.t('cp.retour_monde')}
                    </button>
                  </Show>
                </>
              )}
            </Show>
          );

          async function quitter_vers_mission(suite: string) {
            if ((await sauver()) !== 'refuse') ouvrir_mission(z.aller, props.m, suite);
          }
        }}
      </AvecCampagne>
    </section>
  );
}
