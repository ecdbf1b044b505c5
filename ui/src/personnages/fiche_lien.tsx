import { createSignal, For, Match, Show, Switch } from 'solid-js';
import type { ErreurApi } from '../api/client';
import {
  lire_lien_agent,
  modifier_relation,
  poser_etat,
  retirer_etat,
  retirer_relation,
  type Relation,
  type Ton,
} from '../api/personnages';
import { utiliser_zarn } from '../contexte';
import { Dialogue } from '../coquille/dialogue';
import type { Id } from '../routes';
import { ChampTexte, ChoixChapitre, ChoixTon, PiedFormulaire } from './champs';
import { Refus } from '../coquille/refus';
import type { ChapitreFrise } from './chronologie';
import type { Ecrire } from './ecrire';
import { etat_envoi } from './envoi';
import { refus_changement, refus_relier } from './formulaires';
import { LectureAgent } from './lecture_agent';
import { CHANGE_AILLEURS } from '../page_serveur';
import { formulaire } from '../saisie';

type Mode = 'lecture' | 'modifier' | 'changement' | 'retirer';

// The sheet of one link: how it is born, what it becomes chapter after chapter, and the forms that
// change it. Refusals stay in the form that was sent, with its fields.
export function FicheLien(props: {
  m: Id;
  relation: Relation;
  noms: ReadonlyMap<Id, string>;
  chapitres: ChapitreFrise[];
  ecrire: Ecrire;
  fermer: () => void;
}) {
  const z = utiliser_zarn();
  const [mode, poser_mode] = createSignal<Mode>('lecture');
  const envoi = etat_envoi();
  const r = () => props.relation;
  const nom = (id: Id) => props.noms.get(id) ?? '';
  const chapitre = (id: Id | null) => props.chapitres.find((c) => c.id === id);
  const libelle_chapitre = (id: Id | null) => {
    const c = chapitre(id);
    return c ? z.t('perso.frise.chapitre', { numero: c.numero, titre: c.titre }) : '';
  };
  const titre = () => z.t('perso.lien.titre', { de: nom(r().de), vers: nom(r().vers) });

  const changer_mode = (m: Mode) => {
    envoi.effacer();
    poser_mode(m);
  };

  // One write, after the page's own refusal if any; on success the sheet goes back to reading.
  const envoyer = async (
    appel: Parameters<Ecrire>[0],
    succes: string,
    apres: () => void = () => changer_mode('lecture'),
    refus: string | null = null,
  ): Promise<ErreurApi | null> => {
    let erreur: ErreurApi | null = null;
    if (await envoi.envoyer(refus, async () => (erreur = await props.ecrire(appel, succes)))) apres();
    return erreur;
  };
  // What the two forms of the sheet share.
  const formulaire = {
    get relation() {
      return r();
    },
    get chapitres() {
      return props.chapitres;
    },
    get occupe() {
      return envoi.occupe();
    },
    get erreur() {
      return envoi.erreur();
    },
    refuser: envoi.refuser,
    annuler: () => changer_mode('lecture'),
  };

  return (
    <Dialogue titre="fiche-lien-titre" fermer={props.fermer}>
      <div class="fiche-lien" data-ton={r().ton}>
        <h2 id="fiche-lien-titre">{titre()}</h2>
        <p class="fiche-lien-ton">
          <span class="pastille-ton-couleur" aria-hidden="true" />
          {z.t(`perso.ton.${r().ton}`)}
        </p>
        <p class="fiche-lien-naissance">
          <strong>{z.t('perso.lien.naissance', { nature: r().nature })}</strong>
          <br />
          <span class="detail">{r().debut === null ? z.t('perso.lien.des_debut') : libelle_chapitre(r().debut)}</span>
        </p>
        <p class="fiche-lien-detail">{r().detail || z.t('perso.lien.sans_detail')}</p>

        <h3>{z.t('perso.lien.evolution')}</h3>
        <Show when={r().etats.length > 0} fallback={<p class="aide">{z.t('perso.lien.immobile')}</p>}>
          <ol class="fiche-lien-etats">
            <For each={r().etats}>
              {(e) => (
                <li data-ton={e.ton}>
                  <span class="detail">{libelle_chapitre(e.chapitre_id)}</span>
                  <p>
                    <Show when={e.rompue}>
                      <strong>{z.t('perso.lien.rupture')}</strong>
                    </Show>
                    {e.nature}
                    <Show when={!e.rompue}>
                      {' · '}
                      <span class="detail">{z.t(`perso.ton.${e.ton}`)}</span>
                    </Show>
                  </p>
                  <Show when={e.detail}>
                    <p class="detail">{e.detail}</p>
                  </Show>
                  <button
                    type="button"
                    class="discret"
                    disabled={envoi.occupe()}
                    onClick={() =>
                      void envoyer(
                        () => retirer_etat(props.m, r().id, e.id),
                        z.t('perso.changement.retire'),
                        () => {},
                      )
                    }
                  >
                    {z.t('perso.lien.retirer_changement')}
                  </button>
                </li>
              )}
            </For>
          </ol>
        </Show>

        <Switch>
          <Match when={mode() === 'modifier'}>
            <Modifier
              {...formulaire}
              envoyer={(n, refus) =>
                envoyer(() => modifier_relation(props.m, r().id, n, n.version), z.t('perso.lien.enregistre'), undefined, refus)
              }
            />
          </Match>
          <Match when={mode() === 'changement'}>
            <Show
              when={props.chapitres.length > 0}
              fallback={
                <>
                  <p class="aide">{z.t('perso.changement.sans_chapitres')}</p>
                  <button type="button" class="discret" onClick={() => changer_mode('lecture')}>
                    {z.t('commun.annuler')}
                  </button>
                </>
              }
            >
              <Changement
                {...formulaire}
                envoyer={(e, refus) =>
                  envoyer(() => poser_etat(props.m, r().id, e, r().version), z.t('perso.changement.ajoute'), undefined, refus)
                }
              />
            </Show>
          </Match>
          <Match when={mode() === 'retirer'}>
            <div class="boite confirmer" role="group" aria-labelledby="retirer-lien-question">
              <p id="retirer-lien-question">{z.t('perso.lien.retirer_question')}</p>
              <Refus message={envoi.erreur()} />
              <div class="actions">
                <button
                  type="button"
                  class="danger"
                  disabled={envoi.occupe()}
                  onClick={() => void envoyer(() => retirer_relation(props.m, r().id), z.t('perso.lien.retire'), props.fermer)}
                >
                  {z.t('perso.lien.retirer_oui')}
                </button>
                <button type="button" class="discret" onClick={() => changer_mode('lecture')}>
                  {z.t('perso.lien.retirer_non')}
                </button>
              </div>
            </div>
          </Match>
          <Match when={mode() === 'lecture'}>
            <Refus message={envoi.erreur()} />
            <div class="actions">
              <button type="button" onClick={() => changer_mode('modifier')}>
                {z.t('perso.lien.modifier')}
              </button>
              <button type="button" class="discret" onClick={() => changer_mode('changement')}>
                {z.t('perso.lien.ajouter_changement')}
              </button>
              <button type="button" class="discret" onClick={() => changer_mode('retirer')}>
                {z.t('perso.lien.retirer')}
              </button>
            </div>
          </Match>
        </Switch>

        <LectureAgent
          bouton={z.t('perso.agent.lien')}
          attente={z.t('perso.agent.lien_attente')}
          titre={z.t('perso.agent.lien_titre')}
          demander={() => lire_lien_agent(props.m, r().id)}
        />
        <div class="actions">
          <button type="button" class="discret" onClick={props.fermer}>
            {z.t('commun.fermer')}
          </button>
        </div>
      </div>
    </Dialogue>
  );
}

interface Formulaire<T> {
  relation: Relation;
  chapitres: ChapitreFrise[];
  occupe: boolean;
  erreur: string | null;
  // The body as the form has it, and the page's refusal of it (null when it may go).
  envoyer: (corps: T, refus: string | null) => Promise<ErreurApi | null>;
  // Says the text of that key as the form's refusal.
  refuser: (cle: string) => void;
  annuler: () => void;
}

function Modifier(props: Formulaire<{ de: Id; vers: Id; nature: string; detail: string; ton: Ton; debut: Id | null; version: string }>) {
  const z = utiliser_zarn();
  // The link as the page holds it now under what the author changed in the form.
  const f = formulaire(() => ({
    nature: props.relation.nature,
    detail: props.relation.detail,
    ton: props.relation.ton,
    debut: props.relation.debut,
    version: props.relation.version,
  }));
  const nature = () => f.valeur().nature;
  const ton = () => f.valeur().ton;
  const detail = () => f.valeur().detail;
  const debut = () => f.valeur().debut;
  const poser_nature = (v: string) => f.changer('nature', v);
  const poser_ton = (v: Ton) => f.changer('ton', v);
  const poser_detail = (v: string) => f.changer('detail', v);
  const poser_debut = (v: Id | null) => f.changer('debut', v);
  return (
    <form
      class="boite"
      onSubmit={async (e) => {
        e.preventDefault();
        const v = f.a_envoyer();
        if (v === null) return props.refuser(`erreur.${CHANGE_AILLEURS}`);
        const refus = refus_relier({ de: props.relation.de, vers: props.relation.vers, nature: v.nature });
        const erreur = await props.envoyer(
          {
            de: props.relation.de,
            vers: props.relation.vers,
            nature: v.nature.trim(),
            detail: v.detail.trim(),
            ton: v.ton,
            debut: v.debut,
            version: v.version,
          },
          refus,
        );
        if (erreur?.code === CHANGE_AILLEURS) f.reprendre();
        else if (erreur === null) f.enregistre();
      }}
    >
      <ChampTexte id="lien-nature" libelle={z.t('perso.relier.nature')} valeur={nature()} changer={poser_nature} />
      <ChoixTon nom="lien-ton" legende={z.t('perso.relier.ton')} choisi={ton()} choisir={poser_ton} />
      <ChampTexte id="lien-detail" libelle={z.t('perso.lien.detail_champ')} valeur={detail()} changer={poser_detail} lignes={3} />
      <ChoixChapitre
        id="lien-debut"
        libelle={z.t('perso.lien.debut_champ')}
        chapitres={props.chapitres}
        choisi={debut()}
        aucun={z.t('perso.relier.depuis_debut')}
        choisir={poser_debut}
      />
      <PiedFormulaire erreur={props.erreur} occupe={props.occupe} envoyer={z.t('perso.lien.enregistrer')} annuler={props.annuler} />
    </form>
  );
}

function Changement(props: Formulaire<{ chapitre_id: Id; nature: string; detail: string; ton: Ton; rompue: boolean }>) {
  const z = utiliser_zarn();
  const [chapitre, poser_chapitre] = createSignal<Id | null>(null);
  const [ton, poser_ton] = createSignal<Ton>(props.relation.ton);
  const [nature, poser_nature] = createSignal('');
  const [detail, poser_detail] = createSignal('');
  const [rompue, poser_rompue] = createSignal(false);
  return (
    <form
      class="boite"
      aria-labelledby="changement-titre"
      onSubmit={(e) => {
        e.preventDefault();
        const refus = refus_changement({ chapitre_id: chapitre(), nature: nature(), rompue: rompue() });
        props.envoyer({ chapitre_id: chapitre()!, nature: nature().trim(), detail: detail().trim(), ton: ton(), rompue: rompue() }, refus);
      }}
    >
      <h3 id="changement-titre">{z.t('perso.changement.titre')}</h3>
      <ChoixChapitre
        id="changement-chapitre"
        libelle={z.t('perso.changement.chapitre')}
        chapitres={props.chapitres}
        choisi={chapitre()}
        aucun={z.t('perso.relier.choisir')}
        choisir={poser_chapitre}
      />
      <ChoixTon nom="changement-ton" legende={z.t('perso.changement.ton')} choisi={ton()} choisir={poser_ton} />
      <ChampTexte id="changement-nature" libelle={z.t('perso.changement.nature')} valeur={nature()} changer={poser_nature} />
      <ChampTexte id="changement-detail" libelle={z.t('perso.changement.detail')} valeur={detail()} changer={poser_detail} lignes={2} />
      <label class="case-rompue">
        <input type="checkbox" checked={rompue()} onChange={(e) => poser_rompue(e.currentTarget.checked)} />
        <span>{z.t('perso.changement.rompue')}</span>
      </label>
      <PiedFormulaire erreur={props.erreur} occupe={props.occupe} envoyer={z.t('perso.changement.ajouter')} annuler={props.annuler} />
    </form>
  );
}
