// The hero sheet: which character is the hero, the hero's six boxes, and the others' roles. The
// hero's desire, need, weakness and change are campaign answers: the server writes them there.
import { createSignal, createUniqueId, For, Show } from 'solid-js';
import { enregistrer_coeur, type Atelier, type Coeur } from '../api/atelier';
import type { Reponse } from '../api/client';
import { jour_local } from '../campagne/jour';
import { utiliser_zarn } from '../contexte';
import { est_bati } from '../navigation';
import type { Id } from '../routes';
import { ChampGarde, ParId } from './composants';
import type { QuestionGuide } from './guide';
import { CASES_COEUR, cases_coeur, heros } from './progres';
import { Refus } from '../coquille/refus';

export const ROLES = ['heros', 'adversaire', 'faux_adversaire', 'allie', 'faux_allie', 'mentor', 'miroir', ''] as const;

type Prendre = (r: Reponse<Atelier>) => string | null;
type T = (cle: string, valeurs?: Record<string, string | number>) => string;

const garder = (m: Id, k: Coeur, prendre: Prendre) => async (changement: Partial<Coeur>) =>
  prendre(await enregistrer_coeur(m, { ...k, ...changement }, jour_local()));

// The hero's empty boxes, for the guide.
export function questions_heros(m: Id, a: Atelier, prendre: Prendre, t: T): QuestionGuide[] {
  const h = heros(a);
  if (!h) return [];
  return CASES_COEUR.map((c) => ({
    cle: `coeur.${c}`,
    quoi: t('at.coeur.pour', { nom: h.nom }),
    question: `${t(`at.coeur.${c}`)} : ${t(`at.coeur.${c}.aide`)}`,
    valeur: h[c],
    garder: (texte: string) => garder(m, h, prendre)({ [c]: texte }),
  }));
}

export function FicheHeros(props: { m: Id; atelier: Atelier; prendre: Prendre }) {
  const z = utiliser_zarn();
  const [refus, poser_refus] = createSignal<string | null>(null);
  const h = () => heros(props.atelier);
  const autres = () => props.atelier.coeurs.filter((k) => k.role !== 'heros');
  return (
    <section class="boite at-heros" aria-labelledby="at-heros">
      <h2 id="at-heros">{z.t('at.heros.qui')}</h2>
      <Show
        when={props.atelier.coeurs.length > 0}
        fallback={
          <p class="aide">
            {z.t('at.heros.aucun')}{' '}
            <Show when={est_bati({ nom: 'Personnages', m: props.m })}>
              <a href={`#/m/${props.m}/personnages`}>{z.t('ecran.personnages')}</a>
            </Show>
          </p>
        }
      >
        <ul class="at-personnages">
          <ParId each={props.atelier.coeurs} id={(k) => k.fiche_id}>
            {(coeur) => (
              <li>
                <span class="at-personnage-nom">{coeur().nom}</span>
                <Show when={coeur().role !== 'heros'} fallback={<span class="at-badge">{z.t('at.role.heros')}</span>}>
                  <button
                    type="button"
                    class="discret"
                    aria-label={z.t('at.heros.choisir_nom', { nom: coeur().nom })}
                    onClick={async () => poser_refus(await garder(props.m, coeur(), props.prendre)({ role: 'heros' }))}
                  >
                    {z.t('at.heros.choisir')}
                  </button>
                </Show>
              </li>
            )}
          </ParId>
        </ul>
        <Refus message={refus()} />
        <Show when={h()}>
          {(k) => (
            <div class="at-coeur">
              <h3>{k().nom}</h3>
              <p class="at-compte">{z.t('at.coeur.cases', { n: cases_coeur(k()) })}</p>
              <For each={CASES_COEUR}>
                {(c) => (
                  <ChampGarde
                    libelle={z.t(`at.coeur.${c}`)}
                    brouillon={`coeur-${k().fiche_id}-${c}`}
                    aide={z.t(`at.coeur.${c}.aide`)}
                    valeur={k()[c]}
                    lignes={2}
                    garder={(texte) => garder(props.m, k(), props.prendre)({ [c]: texte })}
                  />
                )}
              </For>
            </div>
          )}
        </Show>
        <Show when={autres().length > 0}>
          <h3>{z.t('at.roles')}</h3>
          <ParId each={autres()} id={(k) => k.fiche_id}>
            {(k) => <Role m={props.m} coeur={k()} prendre={props.prendre} />}
          </ParId>
        </Show>
      </Show>
    </section>
  );
}

function Role(props: { m: Id; coeur: Coeur; prendre: Prendre }) {
  const z = utiliser_zarn();
  const id = createUniqueId();
  const [refus, poser_refus] = createSignal<string | null>(null);
  return (
    <div class="champ at-role">
      <label for={id}>{props.coeur.nom}</label>
      <select
        id={id}
        onChange={async (e) => poser_refus(await garder(props.m, props.coeur, props.prendre)({ role: e.currentTarget.value }))}
      >
        <For each={ROLES}>
          {(r) => (
            <option value={r} selected={r === props.coeur.role}>
              {z.t(r === '' ? 'at.role.aucun' : `at.role.${r}`)}
            </option>
          )}
        </For>
      </select>
      <Refus message={refus()} />
    </div>
  );
}
