// The story path: the outline drawn as levels, chapter by chapter, grouped by arc and by part,
// with the pawn on the chapter being written. On the story page the campaign home comes first;
// an address naming a part, an arc or a chapter opens the path with it selected, and a part or an
// arc also shows its level page. A long story's arcs draw their levels once they come near the
// screen (or the keys or the address reach them): until then each holds its place.
import { createEffect, createMemo, createSignal, For, on, onCleanup, onMount, Show } from 'solid-js';
import { ajouter_chapitre, type Arc, type EtatDuChapitre, type Monde } from '../api/histoire';
import EcranCampagne from '../campagne/ecran_histoire';
import { utiliser_zarn } from '../contexte';
import { Refus } from '../coquille/refus';
import { ecrire_route, type Id, type RouteDe } from '../routes';
import { oublier_brouillons } from '../ponts';
import { chapo, cle_etat, est_vide, etats_chapitres, groupes, titre_chapitre } from './carte';
import { QuandProche } from '../coquille/proche';
import { AvecMonde } from './composants';
import { charger_monde, type EtatMonde } from './etat';
import { PageNiveau } from './ecran_niveau';

const chapitre_de = (cible: EventTarget | null): Id | null =>
  cible instanceof Element ? (cible.closest<HTMLElement>('[data-chapitre]')?.dataset.chapitre ?? null) : null;

type RouteChemin = RouteDe<'Histoire'> | RouteDe<'HistoireFocus'>;

// How many levels the path draws at once; the others as the screen comes near them.
const NIVEAUX_D_EMBLEE = 60;

export default function EcranChemin(props: { route: RouteChemin }) {
  const z = utiliser_zarn();
  const m = () => props.route.m;
  const focus = () => (props.route.nom === 'HistoireFocus' ? props.route : null);
  const etat = charger_monde(m);
  return (
    <>
      <Show when={!focus()} fallback={<h1>{z.t('ecran.histoire')}</h1>}>
        <EcranCampagne route={{ nom: 'Histoire', m: m() }} />
        <section class="boite hi-parcours" aria-labelledby="hi-parcours-titre">
          <h2 id="hi-parcours-titre">{z.t('ecran.parcours')}</h2>
          <p class="detail">{z.t('pc.carte_ligne')}</p>
          <a class="bouton pressable" href={ecrire_route({ nom: 'Parcours', m: m() })}>
            {z.t('pc.ouvrir')}
          </a>
        </section>
        <h2 class="hi-carte-titre">{z.t('monde.carte')}</h2>
        <p class="detail">{z.t('monde.carte_ligne')}</p>
      </Show>
      <AvecMonde etat={etat}>
        {(monde) => {
          // An element that is not (or no longer) in the map selects nothing.
          const niveau_focus = createMemo(() => {
            const f = focus();
            if (!f) return null;
            const mo = monde();
            const existe =
              f.focus === 'partie'
                ? mo.parties.some((p) => p.id === f.id)
                : f.focus === 'arc'
                  ? mo.arcs.some((a) => a.id === f.id)
                  : mo.chapitres.some((c) => c.chapitre_id === f.id);
            return existe ? { niveau: f.focus, id: f.id } : null;
          });
          return (
            <>
              <Show when={niveau_focus()?.niveau !== 'chapitre' && niveau_focus()} keyed>
                {(p) => <PageNiveau m={m()} place={p} dans_chemin />}
              </Show>
              <Chemin m={m()} monde={monde} etat={etat} focus={niveau_focus()} />
            </>
          );
        }}
      </AvecMonde>
    </>
  );
}

function Chemin(props: { m: Id; monde: () => Monde; etat: EtatMonde; focus: { niveau: string; id: Id } | null }) {
  const z = utiliser_zarn();
  const etats = createMemo(() => etats_chapitres(props.monde()));
  const [arcs_seuls, poser_arcs_seuls] = createSignal(false);
  const [replies, poser_replies] = createSignal<ReadonlySet<Id>>(new Set());
  const replie = (a: Id) => arcs_seuls() || replies().has(a);
  const basculer = (a: Id) => {
    const s = new Set(replies());
    if (s.has(a)) s.delete(a);
    else s.add(a);
    poser_replies(s);
    z.jouer_son(4);
  };

  // The chapters the arrow keys walk through, in story order, folded arcs left out.
  const visibles = createMemo(() => props.monde().arcs.flatMap((a) => (replie(a.id) ? [] : a.chapitres.map((c) => c.id))));
  const arc_de = createMemo(() => new Map(props.monde().arcs.flatMap((a) => a.chapitres.map((c) => [c.id, a.id] as const))));
  // The arcs drawn before the screen comes near them: the first ones, up to a screenful of levels
  // or two, so that the path opens drawn; and those the keys or the address went to.
  const [dessines, poser_dessines] = createSignal<ReadonlySet<Id>>(new Set());
  const d_emblee = createMemo(() => {
    const r = new Set<Id>();
    let n = 0;
    for (const a of groupes(props.monde()).flatMap((g) => g.arcs)) {
      if (n >= NIVEAUX_D_EMBLEE) break;
      r.add(a.id);
      n += a.chapitres.length;
    }
    return r;
  });
  const dessiner = (arc: Id | undefined) => {
    if (arc !== undefined && !dessines().has(arc)) poser_dessines(new Set([...dessines(), arc]));
  };
  // How many levels an arc's row holds, for the room of the arcs not drawn yet.
  const [colonnes, poser_colonnes] = createSignal(6);
  onMount(() => {
    const rem = parseFloat(getComputedStyle(document.documentElement).fontSize) || 16;
    const mesurer = () => {
      // The arc's padding and border, then a column of 9rem and its gap.
      const interieur = racine.clientWidth - 2 * rem - 2;
      poser_colonnes(Math.max(1, Math.floor((interieur + 0.75 * rem) / (9.75 * rem))));
    };
    const taille = new ResizeObserver(mesurer);
    taille.observe(racine);
    onCleanup(() => taille.disconnect());
  });
  const [choisi, choisir] = createSignal<Id | null>(null);
  createEffect(
    on(
      () => props.focus,
      (f) => choisir(f?.niveau === 'chapitre' ? f.id : (props.monde().courant ?? null)),
    ),
  );
  const tabulable = createMemo(() => {
    const v = visibles();
    const c = choisi();
    return c !== null && v.includes(c) ? c : (v[0] ?? null);
  });
  // Tab always finds the level it stops on.
  createEffect(() => {
    const t = tabulable();
    if (t !== null) dessiner(arc_de().get(t));
  });
  let racine!: HTMLDivElement;
  const bouton = (id: Id) => racine.querySelector<HTMLElement>(`[data-chapitre="${id}"]`);
  // The element of the address is brought into view once drawn.
  createEffect(
    on(
      () => props.focus,
      (f) => {
        if (!f) return;
        dessiner(f.niveau === 'chapitre' ? arc_de().get(f.id) : f.niveau === 'arc' ? f.id : undefined);
        const e = f.niveau === 'chapitre' ? bouton(f.id) : racine.querySelector<HTMLElement>(`[data-${f.niveau}="${f.id}"]`);
        e?.scrollIntoView({ block: 'center' });
      },
    ),
  );
  const touche = (e: KeyboardEvent, id: Id) => {
    const v = visibles();
    const i = v.indexOf(id);
    const j =
      e.key === 'ArrowRight' || e.key === 'ArrowDown'
        ? i + 1
        : e.key === 'ArrowLeft' || e.key === 'ArrowUp'
          ? i - 1
          : e.key === 'Home'
            ? 0
            : e.key === 'End'
              ? v.length - 1
              : null;
    if (j === null) return;
    e.preventDefault();
    const suivant = v[Math.max(0, Math.min(v.length - 1, j))];
    if (suivant === undefined) return;
    choisir(suivant);
    dessiner(arc_de().get(suivant));
    bouton(suivant)?.focus();
  };

  const etoiles = () => {
    const e = props.monde().etoiles;
    return { trouvees: e.filter((x) => x.trouvee).length, posees: e.filter((x) => x.chapitre_id !== null).length };
  };

  return (
    <section class="chemin" aria-labelledby="chemin-titre">
      <h2 id="chemin-titre">{z.t('monde.titre')}</h2>
      <Show
        when={!est_vide(props.monde())}
        fallback={
          <div class="boite hi-vide">
            <p class="hi-vide-titre">{z.t('monde.vide')}</p>
            <p class="detail">{z.t('monde.vide_aide')}</p>
          </div>
        }
      >
        <p class="hi-chapo">{chapo(props.monde(), z.langue())}</p>
        <div class="hi-outils">
          <fieldset class="hi-vue">
            <legend class="sr-only">{z.t('monde.vue')}</legend>
            <label>
              <input type="radio" name="vue-chemin" checked={!arcs_seuls()} onChange={() => poser_arcs_seuls(false)} />
              {z.t('monde.vue.tous')}
            </label>
            <label>
              <input type="radio" name="vue-chemin" checked={arcs_seuls()} onChange={() => poser_arcs_seuls(true)} />
              {z.t('monde.vue.arcs')}
            </label>
          </fieldset>
          <a class="bouton discret" href={ecrire_route({ nom: 'Plan', m: props.m })}>
            {z.t('plan.titre')}
          </a>
        </div>
        <p class="hi-etapes">
          <a href={ecrire_route({ nom: 'Etoiles', m: props.m })}>{z.t('monde.etapes')}</a>
          {z.t('monde.etapes_compte', etoiles())}
        </p>
      </Show>
      <Refus message={props.etat.erreur()} />
      {/* One set of handlers for every level: a long story has thousands. */}
      <div
        class="hi-chemin"
        ref={racine}
        onFocusIn={(e) => {
          const id = chapitre_de(e.target);
          if (id !== null) choisir(id);
        }}
        onKeyDown={(e) => {
          const id = chapitre_de(e.target);
          if (id !== null) touche(e, id);
        }}
        onClick={(e) => {
          const id = chapitre_de(e.target);
          if (id !== null) z.aller({ nom: 'Niveau', m: props.m, id });
        }}
      >
        <For each={groupes(props.monde())}>
          {(g) => (
            <section class="hi-groupe" data-partie={g.partie?.id}>
              <h3 classList={{ 'hi-groupe-titre': true, 'hi-choisi': props.focus?.niveau === 'partie' && props.focus.id === g.partie?.id }}>
                <Show when={g.partie} fallback={z.t('monde.hors_parties')}>
                  {(p) => <a href={ecrire_route({ nom: 'HistoireFocus', m: props.m, focus: 'partie', id: p().id })}>{p().titre}</a>}
                </Show>
              </h3>
              <For each={g.arcs}>
                {(a) => (
                  <ArcDuChemin
                    m={props.m}
                    arc={a}
                    dessine={d_emblee().has(a.id) || dessines().has(a.id)}
                    colonnes={colonnes()}
                    etats={etats()}
                    courant={props.monde().courant}
                    replie={replie(a.id)}
                    fixe={arcs_seuls()}
                    choisi={props.focus?.niveau === 'arc' && props.focus.id === a.id}
                    basculer={() => basculer(a.id)}
                    tabulable={tabulable()}
                  />
                )}
              </For>
            </section>
          )}
        </For>
      </div>
      <NouveauChapitre m={props.m} monde={props.monde} etat={props.etat} />
    </section>
  );
}

function ArcDuChemin(props: {
  m: Id;
  arc: Arc;
  dessine: boolean;
  colonnes: number;
  etats: Map<Id, EtatDuChapitre>;
  courant: Id | null;
  replie: boolean;
  fixe: boolean;
  choisi: boolean;
  basculer: () => void;
  tabulable: Id | null;
}) {
  const z = utiliser_zarn();
  const route_arc = () => ecrire_route({ nom: 'HistoireFocus', m: props.m, focus: 'arc', id: props.arc.id });
  return (
    <div class="hi-arc" classList={{ 'hi-choisi': props.choisi }} data-arc={props.arc.id}>
      <div class="hi-arc-tete">
        <h4>
          <a href={route_arc()}>{props.arc.titre}</a>
        </h4>
        <Show when={!props.fixe}>
          <button type="button" class="discret hi-plier" aria-expanded={!props.replie} onClick={() => props.basculer()}>
            {z.t(props.replie ? 'monde.deplier' : 'monde.replier')}
          </button>
        </Show>
      </div>
      <Show
        when={!props.replie}
        fallback={
          <a class="hi-porte" href={route_arc()}>
            {z.t('monde.fin_arc', { titre: props.arc.titre, n: props.arc.chapitres.length })}
          </a>
        }
      >
        {/* The room of the levels not drawn yet: as many rows of 6.5rem as they will fill. */}
        <QuandProche
          force={props.dessine}
          hauteur={`calc(${Math.ceil(props.arc.chapitres.length / props.colonnes)} * (6.5rem + var(--e-3)) + var(--e-3))`}
        >
          <ol class="hi-niveaux">
            <For each={props.arc.chapitres}>
              {(c) => {
                const e = () => props.etats.get(c.id);
                const ici = () => props.courant === c.id;
                // The name is the visible text with the hidden words around it, so that what is
                // read out starts with what is seen (speech control says what it sees).
                const etat = () => {
                  const x = e();
                  if (!x) return '';
                  const base = z.t('monde.niveau_etat', { etat: z.t(cle_etat(x.etat)) });
                  return ici() ? base + z.t('monde.pion_ici') : base;
                };
                return (
                  <li>
                    <button
                      type="button"
                      class="hi-niveau"
                      classList={{ 'hi-courant': ici() }}
                      data-chapitre={c.id}
                      data-etat={e()?.etat}
                      tabindex={props.tabulable === c.id ? 0 : -1}
                    >
                      <Show when={e()}>
                        <span class="sr-only">{z.t('monde.niveau_mot')} </span>
                        <span class="hi-rond">{e()?.numero}</span>{' '}
                      </Show>
                      <span class="hi-niveau-titre">{c.titre}</span>
                      <Show when={(e()?.idees ?? 0) > 0}>
                        {' '}
                        <span class="hi-idees">{z.t((e()?.idees ?? 0) === 1 ? 'monde.idee' : 'monde.idees', { n: e()?.idees ?? 0 })}</span>
                      </Show>
                      <span class="sr-only"> {etat()}</span>
                      <Show when={ici()}>
                        <span class="hi-pion" aria-hidden="true" />
                      </Show>
                    </button>
                  </li>
                );
              }}
            </For>
          </ol>
        </QuandProche>
      </Show>
    </div>
  );
}

function NouveauChapitre(props: { m: Id; monde: () => Monde; etat: EtatMonde }) {
  const z = utiliser_zarn();
  const [titre, poser_titre] = createSignal('');
  const [envoi, poser_envoi] = createSignal(false);
  let formulaire!: HTMLFormElement;
  const envoyer = async (e: Event) => {
    e.preventDefault();
    if (envoi()) return;
    poser_envoi(true);
    const r = await ajouter_chapitre(props.m, null, titre_chapitre(props.monde(), null, titre(), z.langue()));
    poser_envoi(false);
    if (props.etat.prendre(r)) {
      oublier_brouillons(formulaire);
      poser_titre('');
      z.jouer_son(1);
    }
  };
  return (
    <form class="hi-nouveau" ref={formulaire} onSubmit={envoyer}>
      <label class="champ">
        <span>{z.t('monde.nouveau_titre')}</span>
        <input id="chemin-nouveau-chapitre" value={titre()} onInput={(e) => poser_titre(e.currentTarget.value)} maxlength="160" />
      </label>
      <button type="submit" disabled={envoi()}>
        {z.t('monde.ajouter_chapitre')}
      </button>
    </form>
  );
}
