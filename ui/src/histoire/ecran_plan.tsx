// The timeline editor: one tree of parts, arcs and chapters. Every move (a drag, ↑/↓ on a handle,
// "Monter"/"Descendre", a parent chosen in a selector) sends one move and draws the map the server
// answers; removals wait for the author's confirmation.
import { createEffect, createMemo, createSelector, createSignal, For, Show, type JSX } from 'solid-js';
import {
  ajouter_arc,
  ajouter_chapitre,
  ajouter_partie,
  deplacer,
  retirer_niveau,
  type Arc,
  type Deplacement,
  type Monde,
  type Place,
} from '../api/histoire';
import { utiliser_zarn } from '../contexte';
import { glissement, type Glissement } from '../coquille/glisser';
import { Refus } from '../coquille/refus';
import { ecrire_route, type Id, type RouteDe } from '../routes';
import {
  arcs_de,
  deplacement_depuis_depot,
  deplacement_voisin,
  etats_chapitres,
  haut,
  libelle_chapitre,
  portees,
  titre_chapitre,
  type Portees,
} from './carte';
import { AvecMonde, ConfirmerRetrait } from './composants';
import { route_niveau } from './ecran_niveau';
import { charger_monde, type EtatMonde } from './etat';

type Choix = { id: Id; texte: string };
const TYPE_ELEMENT = 'application/x-zarn-element';
const cle = (p: Place) => `${p.niveau}-${p.id}`;

export default function EcranPlan(props: { route: RouteDe<'Plan'> }) {
  const z = utiliser_zarn();
  const m = () => props.route.m;
  const etat = charger_monde(m);
  return (
    <section class="hi-plan">
      <h1>{z.t('plan.titre')}</h1>
      <AvecMonde etat={etat}>{(monde) => <Arbre m={m()} monde={monde} etat={etat} />}</AvecMonde>
    </section>
  );
}

interface Outils {
  m: Id;
  monde: () => Monde;
  portees: () => Portees;
  etats: () => ReturnType<typeof etats_chapitres>;
  // The choices of the parent selectors, shared by every row.
  choix_parties: () => Choix[];
  choix_arcs: () => Choix[];
  replie: (p: Place) => boolean;
  basculer: (p: Place) => void;
  bouger: (d: Deplacement | null) => void;
  retirer: (p: Place, nom: string) => void;
  ajouter: (f: () => ReturnType<typeof ajouter_partie>) => void;
  glisse: Glissement<Place>;
  survole: (cle: string) => 'avant' | 'apres' | null;
}

// A longer outline opens with its arcs folded but the pawn's: thousands of rows are no timeline
// to read, and "Tout déplier" is one click away.
const PLIER_AU_DELA = 300;

function plies_au_depart(m: Monde): Set<string> {
  if (m.chapitres.length <= PLIER_AU_DELA) return new Set();
  const pion = m.arcs.find((a) => a.chapitres.some((c) => c.id === m.courant));
  return new Set(m.arcs.filter((a) => a !== pion).map((a) => `arc-${a.id}`));
}

function Arbre(props: { m: Id; monde: () => Monde; etat: EtatMonde }) {
  const z = utiliser_zarn();
  const [replies, poser_replies] = createSignal<ReadonlySet<string>>(plies_au_depart(props.monde()));
  const [survol, poser_survol] = createSignal<{ cle: string; apres: boolean } | null>(null);
  const survole = createSelector(() => survol()?.cle);
  const [a_retirer, poser_retrait] = createSignal<{ place: Place; nom: string } | null>(null);
  const glisse = glissement<Place>(TYPE_ELEMENT);
  let racine!: HTMLDivElement;
  const envoyer = async (f: () => ReturnType<typeof deplacer>, apres?: () => void) => {
    if (props.etat.prendre(await f())) {
      z.jouer_son(0);
      apres?.();
    }
  };
  const index = createMemo(() => portees(props.monde()));
  const etats = createMemo(() => etats_chapitres(props.monde()));
  const outils: Outils = {
    m: props.m,
    monde: props.monde,
    portees: index,
    etats,
    choix_parties: createMemo(() => props.monde().parties.map((p) => ({ id: p.id, texte: p.titre }))),
    choix_arcs: createMemo(() => props.monde().arcs.map((a) => ({ id: a.id, texte: a.titre }))),
    replie: (p) => replies().has(cle(p)),
    basculer: (p) => {
      const s = new Set(replies());
      if (s.has(cle(p))) s.delete(cle(p));
      else s.add(cle(p));
      poser_replies(s);
    },
    // The moved row keeps the focus of the keyboard user.
    bouger: (d) => {
      if (!d) return;
      const avant = document.activeElement instanceof HTMLElement ? document.activeElement.dataset.action : undefined;
      void envoyer(
        () => deplacer(props.m, d),
        () => {
          const ligne = racine.querySelector<HTMLElement>(`[data-ligne="${cle(d.quoi)}"]`);
          (
            ligne?.querySelector<HTMLElement>(`[data-action="${avant ?? 'poignee'}"]:not(:disabled)`) ??
            ligne?.querySelector<HTMLElement>('[data-action="poignee"]')
          )?.focus();
        },
      );
    },
    retirer: (place, nom) => poser_retrait({ place, nom }),
    ajouter: (f) => void envoyer(f),
    glisse,
    survole: (c) => (survole(c) ? (survol()!.apres ? 'apres' : 'avant') : null),
  };
  // One set of drag handlers for every row: a drop on a row's upper half puts the dragged element
  // before it, on its lower half after it.
  const depot = (e: DragEvent) => {
    const g = glisse.porte();
    const ligne = e.target instanceof Element ? e.target.closest<HTMLElement>('[data-ligne]') : null;
    if (!g || !ligne || !glisse.accepte(e)) return null;
    const [niveau, id] = ligne.dataset.ligne!.split('-') as [Place['niveau'], Id];
    const r = ligne.getBoundingClientRect();
    const apres = e.clientY > r.top + r.height / 2;
    const d = deplacement_depuis_depot(props.monde(), g, { niveau, id }, apres, index());
    return d && { d, cle: ligne.dataset.ligne!, apres };
  };
  const tout = (plier: boolean) => {
    if (!plier) return poser_replies(new Set<string>());
    const m = props.monde();
    poser_replies(new Set([...m.parties.map((p) => `partie-${p.id}`), ...m.arcs.map((a) => `arc-${a.id}`)]));
  };
  return (
    <>
      <div class="actions hi-plan-actions">
        <button
          type="button"
          onClick={() => outils.ajouter(() => ajouter_partie(props.m, z.t('plan.nom.partie', { n: props.monde().parties.length + 1 })))}
        >
          {z.t('plan.ajouter_partie')}
        </button>
        <button
          type="button"
          onClick={() => outils.ajouter(() => ajouter_arc(props.m, null, z.t('plan.nom.arc', { n: props.monde().arcs.length + 1 })))}
        >
          {z.t('plan.ajouter_arc')}
        </button>
        <button type="button" class="discret" onClick={() => tout(false)}>
          {z.t('plan.tout_deplier')}
        </button>
        <button type="button" class="discret" onClick={() => tout(true)}>
          {z.t('plan.tout_replier')}
        </button>
        <a class="bouton discret" href={ecrire_route({ nom: 'Histoire', m: props.m })}>
          {z.t('plan.voir_chemin')}
        </a>
      </div>
      <p class="detail">{z.t('plan.aide')}</p>
      <Refus message={props.etat.erreur()} />
      <div
        class="hi-arbre"
        ref={racine}
        onDragOver={(e) => {
          const x = depot(e);
          if (!x) return poser_survol(null);
          e.preventDefault();
          poser_survol({ cle: x.cle, apres: x.apres });
        }}
        onDragLeave={(e) => {
          if (!(e.relatedTarget instanceof Node && racine.contains(e.relatedTarget))) poser_survol(null);
        }}
        onDrop={(e) => {
          const x = depot(e);
          poser_survol(null);
          glisse.prendre(e);
          if (!x) return;
          e.preventDefault();
          outils.bouger(x.d);
        }}
      >
        <Show when={props.monde().parties.length + props.monde().arcs.length > 0} fallback={<p class="detail">{z.t('monde.vide')}</p>}>
          <ul class="hi-arbre-liste" role="list">
            <For each={haut(props.monde())}>
              {(h) =>
                h.niveau === 'partie' ? (
                  <LignePartie o={outils} id={h.partie.id} titre={h.partie.titre} />
                ) : (
                  <LigneArc o={outils} arc={h.arc} />
                )
              }
            </For>
          </ul>
        </Show>
      </div>
      <Show when={a_retirer()}>
        {(r) => (
          <ConfirmerRetrait
            nom={r().nom}
            fermer={() => poser_retrait(null)}
            confirmer={() => {
              const p = r().place;
              poser_retrait(null);
              void envoyer(() => retirer_niveau(props.m, p));
            }}
          />
        )}
      </Show>
    </>
  );
}

function LignePartie(props: { o: Outils; id: Id; titre: string }) {
  const z = utiliser_zarn();
  const place: Place = { niveau: 'partie', id: props.id };
  const arcs = () => arcs_de(props.o.monde(), props.id);
  return (
    <li class="hi-branche hi-branche-partie">
      <Ligne o={props.o} place={place} nom={props.titre} pliable>
        {null}
      </Ligne>
      <Show when={!props.o.replie(place)}>
        <ul class="hi-arbre-liste" role="list">
          <For each={arcs()}>{(a) => <LigneArc o={props.o} arc={a} />}</For>
        </ul>
        <button
          type="button"
          class="discret hi-ajout"
          onClick={() =>
            props.o.ajouter(() => ajouter_arc(props.o.m, props.id, z.t('plan.nom.arc', { n: props.o.monde().arcs.length + 1 })))
          }
        >
          {z.t('plan.ajouter_arc_partie')}
        </button>
      </Show>
    </li>
  );
}

function LigneArc(props: { o: Outils; arc: Arc }) {
  const z = utiliser_zarn();
  const place = (): Place => ({ niveau: 'arc', id: props.arc.id });
  const etats = props.o.etats;
  return (
    <li class="hi-branche hi-branche-arc">
      <Ligne o={props.o} place={place()} nom={props.arc.titre} pliable>
        <Selecteur
          etiquette={z.t('plan.dans_partie')}
          valeur={props.arc.partie_id ?? ''}
          vide={z.t('plan.sans_partie')}
          choix={props.o.choix_parties}
          choisir={(v) =>
            props.o.bouger({
              quoi: place(),
              dans: v === '' ? null : { niveau: 'partie', id: v },
              index: v === '' ? haut(props.o.monde()).length : arcs_de(props.o.monde(), v).length,
            })
          }
        />
      </Ligne>
      <Show when={!props.o.replie(place())}>
        <ul class="hi-arbre-liste" role="list">
          <For each={props.arc.chapitres}>
            {(c) => {
              const cplace: Place = { niveau: 'chapitre', id: c.id };
              return (
                <li class="hi-branche hi-branche-chapitre">
                  <Ligne o={props.o} place={cplace} nom={libelle_chapitre(etats().get(c.id)?.numero ?? 0, c.titre, z.langue())}>
                    <Selecteur
                      etiquette={z.t('plan.dans_arc')}
                      valeur={props.arc.id}
                      choix={props.o.choix_arcs}
                      choisir={(v) => {
                        const cible = props.o.monde().arcs.find((a) => a.id === v);
                        if (cible) props.o.bouger({ quoi: cplace, dans: { niveau: 'arc', id: v }, index: cible.chapitres.length });
                      }}
                    />
                  </Ligne>
                </li>
              );
            }}
          </For>
        </ul>
        <button
          type="button"
          class="discret hi-ajout"
          onClick={() =>
            props.o.ajouter(() => ajouter_chapitre(props.o.m, props.arc.id, titre_chapitre(props.o.monde(), props.arc.id, '', z.langue())))
          }
        >
          {z.t('plan.ajouter_chapitre')}
        </button>
      </Show>
    </li>
  );
}

// One row: handle, name, fold toggle, the moves, "Ouvrir" and "Retirer".
function Ligne(props: { o: Outils; place: Place; nom: string; pliable?: boolean; children: JSX.Element }) {
  const z = utiliser_zarn();
  const haut_bas = (sens: -1 | 1) => deplacement_voisin(props.o.monde(), props.place, sens, props.o.portees());
  return (
    <div
      class="hi-ligne"
      classList={{ 'hi-avant': props.o.survole(cle(props.place)) === 'avant', 'hi-apres': props.o.survole(cle(props.place)) === 'apres' }}
      data-ligne={cle(props.place)}
      data-niveau={props.place.niveau}
    >
      <button
        type="button"
        class="discret hi-poignee"
        data-action="poignee"
        draggable={true}
        aria-label={z.t('plan.poignee', { nom: props.nom })}
        title={z.t('plan.poignee_aide')}
        {...props.o.glisse.source(() => props.place)}
        onKeyDown={(e) => {
          if (e.key !== 'ArrowUp' && e.key !== 'ArrowDown') return;
          e.preventDefault();
          props.o.bouger(haut_bas(e.key === 'ArrowUp' ? -1 : 1));
        }}
      >
        <span aria-hidden="true">⠿</span>
      </button>
      <Show when={props.pliable}>
        <button
          type="button"
          class="discret hi-plier"
          aria-expanded={!props.o.replie(props.place)}
          aria-label={z.t(props.o.replie(props.place) ? 'monde.deplier' : 'monde.replier') + z.t('commun.deux_points') + props.nom}
          onClick={() => props.o.basculer(props.place)}
        >
          <span aria-hidden="true">{props.o.replie(props.place) ? '▸' : '▾'}</span>
        </button>
      </Show>
      <span class="hi-ligne-nom">{props.nom}</span>
      <span class="hi-ligne-actions">
        {props.children}
        <button type="button" class="discret" data-action="monter" disabled={!haut_bas(-1)} onClick={() => props.o.bouger(haut_bas(-1))}>
          {z.t('plan.monter')}
        </button>
        <button type="button" class="discret" data-action="descendre" disabled={!haut_bas(1)} onClick={() => props.o.bouger(haut_bas(1))}>
          {z.t('plan.descendre')}
        </button>
        <a class="bouton discret" href={ecrire_route(route_niveau(props.o.m, props.place))}>
          {z.t('plan.ouvrir')}
        </a>
        <button type="button" class="discret" onClick={() => props.o.retirer(props.place, props.nom)}>
          {z.t('plan.retirer')}
        </button>
      </span>
    </div>
  );
}

// A parent selector. Its list is drawn when it is first reached (focus or pointer): a long
// story's timeline would otherwise hold one full list of arcs per chapter.
function Selecteur(props: { etiquette: string; valeur: Id; vide?: string; choix: () => Choix[]; choisir: (v: Id) => void }) {
  const [actif, activer] = createSignal(false);
  const liste = createMemo(() => (actif() ? props.choix() : props.choix().filter((c) => c.id === props.valeur)));
  let choix!: HTMLSelectElement;
  // The options are redrawn with the list: the current parent stays chosen.
  createEffect(() => {
    liste();
    choix.value = props.valeur;
  });
  return (
    <label class="hi-selecteur">
      <span class="sr-only">{props.etiquette}</span>
      <select
        ref={choix}
        title={props.etiquette}
        onFocusIn={() => activer(true)}
        onPointerDown={() => activer(true)}
        onChange={(e) => {
          if (e.currentTarget.value !== props.valeur) props.choisir(e.currentTarget.value);
        }}
      >
        <Show when={props.vide !== undefined}>
          <option value="">{props.vide}</option>
        </Show>
        <For each={liste()}>{(c) => <option value={c.id}>{c.texte}</option>}</For>
      </select>
    </label>
  );
}
