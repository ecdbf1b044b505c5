// The six diagrams of one system, in tabs: wheel, balance, flow, tiers, power and the matrix.
// The author's favourite (the system's `schema`) opens first and wears a star.
import { createSignal, createUniqueId, For, Index, Match, Show, Switch } from 'solid-js';
import { enregistrer_systeme, type EtatPouvoir, type Palier, type Schema, type Systeme } from '../api/pouvoir';
import { utiliser_zarn } from '../contexte';
import type { EcrirePouvoir } from './etat';
import { Matrice } from './matrice';
import { disposer_roue, peser, puissance } from './schemas';
import { Refus } from '../coquille/refus';

export type Vue = Schema | 'matrice';
const VUES: Vue[] = ['roue', 'balance', 'flux', 'paliers', 'puissance', 'matrice'];

// The diagram looked at belongs to the screen, which tells it to the agent.
export function Diagrammes(props: {
  m: string;
  etat: EtatPouvoir;
  systeme: Systeme;
  ecrire: EcrirePouvoir;
  vue: () => Vue;
  poser_vue: (v: Vue) => void;
}) {
  const z = utiliser_zarn();
  const id = createUniqueId();
  const { vue, poser_vue } = props;
  const onglets: HTMLButtonElement[] = [];
  const touche = (e: KeyboardEvent, i: number) => {
    const pas = e.key === 'ArrowRight' ? 1 : e.key === 'ArrowLeft' ? -1 : 0;
    if (pas === 0) return;
    e.preventDefault();
    const j = (i + pas + VUES.length) % VUES.length;
    poser_vue(VUES[j]);
    onglets[j]?.focus();
  };
  const favori = (v: Vue) => v !== 'matrice' && props.systeme.schema === v;
  const [refus_favori, poser_refus_favori] = createSignal<string | null>(null);
  const choisir_favori = async () => {
    const v = vue();
    if (v === 'matrice') return;
    const e = await props.ecrire(() => enregistrer_systeme(props.m, { ...props.systeme, schema: v }), z.t('pv.schema.favori_pose'));
    poser_refus_favori(e?.message ?? null);
  };
  return (
    <section class="boite pv-schemas" id="pv-schema" aria-labelledby={`${id}-t`}>
      <h2 id={`${id}-t`}>{z.t('pv.schema.titre')}</h2>
      <div class="onglets" role="tablist" aria-label={z.t('pv.schema.titre')}>
        <Index each={VUES}>
          {(v, i) => (
            <button
              ref={(b) => (onglets[i] = b)}
              type="button"
              role="tab"
              class="onglet"
              id={`${id}-${v()}`}
              aria-selected={vue() === v()}
              aria-controls={`${id}-panneau`}
              tabindex={vue() === v() ? 0 : -1}
              onClick={() => poser_vue(v())}
              onKeyDown={(e) => touche(e, i)}
            >
              {favori(v()) ? '★ ' : ''}
              {z.t(`pv.schema.${v()}`)}
            </button>
          )}
        </Index>
      </div>
      <div role="tabpanel" id={`${id}-panneau`} aria-labelledby={`${id}-${vue()}`} class="pv-panneau">
        <Switch>
          <Match when={vue() === 'roue'}>
            <Roue etat={props.etat} systeme={props.systeme} />
          </Match>
          <Match when={vue() === 'balance'}>
            <Balance etat={props.etat} systeme={props.systeme} />
          </Match>
          <Match when={vue() === 'flux'}>
            <Flux systeme={props.systeme} />
          </Match>
          <Match when={vue() === 'paliers'}>
            <Paliers m={props.m} systeme={props.systeme} ecrire={props.ecrire} />
          </Match>
          <Match when={vue() === 'puissance'}>
            <Puissance etat={props.etat} systeme={props.systeme} />
          </Match>
          <Match when={vue() === 'matrice'}>
            <Matrice m={props.m} etat={props.etat} ecrire={props.ecrire} />
          </Match>
        </Switch>
        <Show when={vue() !== 'matrice'}>
          <div class="actions">
            <button
              type="button"
              class="discret"
              aria-pressed={favori(vue())}
              disabled={favori(vue())}
              onClick={() => void choisir_favori()}
            >
              {z.t('pv.schema.favori')}
            </button>
          </div>
          <Refus message={refus_favori()} />
        </Show>
      </div>
    </section>
  );
}

function Roue(props: { etat: EtatPouvoir; systeme: Systeme }) {
  const z = utiliser_zarn();
  const R = 120;
  const dessin = () => {
    const s = props.systeme.id;
    return disposer_roue(
      props.etat.branches.filter((b) => b.systeme_id === s),
      props.etat.techniques.filter((t) => t.systeme_id === s),
      props.etat.utilisateurs.filter((u) => u.systeme_id === s),
      R,
    );
  };
  const place = (b: string) => dessin().noeuds.find((n) => n.branche.id === b);
  return (
    <Show when={dessin().noeuds.length > 0} fallback={<p class="detail">{z.t('pv.roue.vide')}</p>}>
      <svg class="pv-roue" viewBox="-200 -170 400 340" role="img" aria-label={z.t('pv.schema.roue')}>
        <circle r={R} class="pv-trait" />
        <For each={dessin().affinites}>
          {(a) => {
            const p = place(a.a)!;
            const q = place(a.b)!;
            return <line x1={p.x} y1={p.y} x2={q.x} y2={q.y} class="pv-affinite" stroke-width={2 + 2 * Math.min(a.poids, 4)} />;
          }}
        </For>
        <For each={dessin().noeuds}>
          {(n) => (
            <g transform={`translate(${n.x} ${n.y})`}>
              <title>{z.t('pv.roue.branche', { nom: n.branche.nom, n: n.techniques })}</title>
              <circle r={14 + Math.min(n.techniques, 12)} class="pv-noeud" />
              <text y={-22 - Math.min(n.techniques, 12)} text-anchor="middle" class="pv-etiquette">
                {n.branche.nom}
              </text>
              <text y="5" text-anchor="middle" class="pv-compte">
                {n.techniques}
              </text>
            </g>
          )}
        </For>
      </svg>
      <ul class="sr-only">
        <For each={dessin().noeuds}>{(n) => <li>{z.t('pv.roue.branche', { nom: n.branche.nom, n: n.techniques })}</li>}</For>
      </ul>
    </Show>
  );
}

function Balance(props: { etat: EtatPouvoir; systeme: Systeme }) {
  const z = utiliser_zarn();
  const p = () => peser(props.systeme, props.etat.techniques, props.etat.regles);
  // The beam tips toward the heavier side, never past 20 degrees.
  const angle = () => {
    const { pouvoir, prix, limites } = p();
    const total = pouvoir + prix + limites;
    return total === 0 ? 0 : Math.round((20 * (prix + limites - pouvoir)) / total);
  };
  return (
    <div class="pv-balance">
      <svg viewBox="-160 -90 320 150" role="img" aria-label={z.t(`pv.balance.${p().verdict}`)}>
        <path d="M0 50L-30 58H30z" class="pv-socle" />
        <line x1="0" y1="50" x2="0" y2="-40" class="pv-trait" />
        <g transform={`rotate(${-angle()} 0 -40)`}>
          <line x1="-120" y1="-40" x2="120" y2="-40" class="pv-trait" />
          <g transform="translate(-120 -40)">
            <path d="M-36 30H36L26 44H-26z" class="pv-plateau" />
            <text y="24" text-anchor="middle" class="pv-compte">
              {p().pouvoir}
            </text>
          </g>
          <g transform="translate(120 -40)">
            <path d="M-36 30H36L26 44H-26z" class="pv-plateau" />
            <text y="24" text-anchor="middle" class="pv-compte">
              {p().prix + p().limites}
            </text>
          </g>
        </g>
      </svg>
      <dl class="pv-pesee">
        <dt>{z.t('pv.balance.permet')}</dt>
        <dd>{p().pouvoir}</dd>
        <dt>{z.t('pv.balance.prix')}</dt>
        <dd>
          {p().prix}
          <Show when={p().verdict === 'gratuit'}>
            <strong class="pv-doute"> {z.t('pv.balance.aucun_prix')}</strong>
          </Show>
        </dd>
        <dt>{z.t('pv.balance.limites')}</dt>
        <dd>{p().limites}</dd>
      </dl>
      <p class={p().verdict === 'equilibre' ? '' : 'pv-penche'}>{z.t(`pv.balance.${p().verdict}`)}</p>
    </div>
  );
}

function Flux(props: { systeme: Systeme }) {
  const z = utiliser_zarn();
  const ETAPES = ['source', 'canal', 'effet', 'cout'] as const;
  return (
    <div class="pv-flux">
      <ol>
        <For each={ETAPES}>
          {(e) => (
            <li class="pv-etape-flux">
              <strong>{z.t(`pv.flux.${e}`)}</strong>
              <span classList={{ detail: props.systeme[e].trim() === '' }}>{props.systeme[e].trim() || z.t('pv.flux.a_ecrire')}</span>
            </li>
          )}
        </For>
      </ol>
      <Show when={props.systeme.cout.trim() !== ''}>
        <p class="pv-boucle">{z.t('pv.flux.boucle')}</p>
      </Show>
    </div>
  );
}

function Paliers(props: { m: string; systeme: Systeme; ecrire: EcrirePouvoir }) {
  const z = utiliser_zarn();
  const id = createUniqueId();
  const [nom, poser_nom] = createSignal('');
  const [condition, poser_condition] = createSignal('');
  const [erreur, poser_erreur] = createSignal<string | null>(null);
  const enregistrer = async (paliers: Palier[]) => {
    const e = await props.ecrire(() => enregistrer_systeme(props.m, { ...props.systeme, paliers }));
    poser_erreur(e?.message ?? null);
    return e === null;
  };
  const ajouter = async (ev: SubmitEvent) => {
    ev.preventDefault();
    if (nom().trim() === '') return poser_erreur(z.t('pv.palier.nom_requis'));
    if (await enregistrer([...props.systeme.paliers, { nom: nom().trim(), condition: condition().trim() }])) {
      poser_nom('');
      poser_condition('');
    }
  };
  return (
    <div class="pv-paliers">
      <ol class="pv-marches">
        <Index each={props.systeme.paliers}>
          {(p, i) => (
            <li style={{ '--marche': i }}>
              <span class="pv-palier-n">{z.t('pv.palier.n', { n: i + 1 })}</span>
              <strong>{p().nom}</strong>
              <Show when={p().condition}>
                <span class="detail">
                  {z.t('pv.palier.comment')} {p().condition}
                </span>
              </Show>
              <button
                type="button"
                class="discret"
                aria-label={z.t('pv.palier.retirer', { nom: p().nom })}
                onClick={() => void enregistrer(props.systeme.paliers.filter((_, j) => j !== i))}
              >
                ✕
              </button>
            </li>
          )}
        </Index>
      </ol>
      <form class="pv-formulaire" onSubmit={(e) => void ajouter(e)}>
        <h3>{z.t('pv.palier.nouveau')}</h3>
        <div class="champ">
          <label for={`${id}-nom`}>{z.t('pv.palier.nom')}</label>
          <input id={`${id}-nom`} data-brouillon="palier-nouveau-nom" value={nom()} onInput={(e) => poser_nom(e.currentTarget.value)} />
        </div>
        <div class="champ">
          <label for={`${id}-cond`}>{z.t('pv.palier.comment')}</label>
          <input
            id={`${id}-cond`}
            data-brouillon="palier-nouveau-condition"
            value={condition()}
            onInput={(e) => poser_condition(e.currentTarget.value)}
          />
        </div>
        <Refus message={erreur()} />
        <button type="submit">{z.t('pv.palier.ajouter')}</button>
      </form>
    </div>
  );
}

function Puissance(props: { etat: EtatPouvoir; systeme: Systeme }) {
  const z = utiliser_zarn();
  const lignes = () =>
    puissance(
      props.etat.utilisateurs.filter((u) => u.systeme_id === props.systeme.id),
      props.etat.personnages,
    );
  const max = () => Math.max(1, props.systeme.paliers.length, ...lignes().map((l) => l.haut));
  return (
    <Show when={lignes().length > 0} fallback={<p class="detail">{z.t('pv.puissance.vide')}</p>}>
      <ul class="pv-puissance">
        <For each={lignes()}>
          {(l) => (
            <li>
              <span>
                {z.t('pv.puissance.ligne', { nom: l.nom, debut: l.debut, haut: l.haut })}
                <Show when={l.sans_raison}>
                  <strong class="pv-doute" title={z.t('pv.puissance.sans_raison')}>
                    {' '}
                    !?
                  </strong>
                </Show>
              </span>
              <span class="pv-jauge" aria-hidden="true">
                <span class="pv-jauge-debut" style={{ width: `${(100 * l.debut) / max()}%` }} />
                <span class="pv-jauge-haut" style={{ width: `${(100 * (l.haut - l.debut)) / max()}%` }} />
              </span>
            </li>
          )}
        </For>
      </ul>
    </Show>
  );
}
