// The review of an analysis: nothing is created yet. Every finding can be kept or dropped,
// renamed, given another kind, merged with a duplicate; the model can read it over; then the kept
// ones are created in a new project or the one in the address. Long lists are drawn a page at a
// time; the record is a store, so that typing a name touches that one field.
import { createMemo, createResource, createSignal, createUniqueId, For, Index, Show, type JSX } from 'solid-js';
import { produce, unwrap, type SetStoreFunction } from 'solid-js/store';
import { lire_sante } from '../api/ia';
import { enrichir_import, SORTES, CLASSES_FAIT, GENRES_IMAGE, valider_import, type Analyse, type Bilan, type Entite } from '../api/import';
import { annoncer } from '../annonce';
import { utiliser_zarn } from '../contexte';
import { ListeOnglets } from '../coquille/onglets';
import { Refus } from '../coquille/refus';
import { ecrire_route, type Id } from '../routes';
import { traduire_nombre } from '../traduction';
import { suite, PAR_PAGE } from '../idees/pages';
import { candidats_fusion, citation, cle_probleme, coches, est_sorte, fusionner, ONGLETS, taille_onglet, type Onglet } from './analyse';

type Poser = SetStoreFunction<Analyse>;

export function Revue(props: {
  id: number;
  m: Id | null;
  analyse: Analyse;
  poser: Poser;
  titre: string;
  poser_titre: (t: string) => void;
  // Told of every edit, so that the screen keeps it.
  changee: () => void;
  cree: (b: Bilan) => void;
}) {
  const z = utiliser_zarn();
  const a = props.analyse;
  // The counts walk the plain record, not the store: tracking every finding's flags would cost
  // more than counting them again. They follow `compter`, called on each change they read.
  const [version, compter] = createSignal(undefined, { equals: false });
  const nombre = createMemo(() => (version(), coches(unwrap(a))));
  const tailles = createMemo(() => (version(), new Map(ONGLETS.map((o) => [o, taille_onglet(unwrap(a), o)]))));
  const poser = ((...args: unknown[]) => {
    (props.poser as (...x: unknown[]) => void)(...args);
    if (args.includes('garder') || args.includes('sorte') || typeof args[0] === 'function') compter();
    props.changee();
  }) as unknown as Poser;
  const [onglet, poser_onglet] = createSignal<Onglet>(ONGLETS.find((o) => (tailles().get(o) ?? 0) > 0) ?? 'chapitres');
  const [refus, poser_refus] = createSignal<string | null>(null);
  const [envoi, poser_envoi] = createSignal(false);
  const [relecture, poser_relecture] = createSignal(false);
  const [changements, poser_changements] = createSignal<string[] | null>(null);
  // Without a model the read-over could only be refused: it is offered disabled, with the reason.
  const [sante] = createResource(lire_sante);
  const [sans_ia, poser_sans_ia] = createSignal(false);
  const ia_absente = () => {
    const s = sante();
    return sans_ia() || (s?.ok === true && !s.valeur.agent_disponible);
  };
  // How many findings each tab shows, kept while the review lasts: coming back shows as much.
  const montres = new Map<Onglet, number>();
  const problemes = () => a.fichiers.filter((f) => f.probleme !== null);

  const relire = async () => {
    poser_refus(null);
    poser_relecture(true);
    const r = await enrichir_import(props.id, unwrap(a));
    poser_relecture(false);
    if (!r.ok) {
      if (r.erreur.code === 'cle_agent') poser_sans_ia(true);
      else poser_refus(r.erreur.message);
      z.jouer_son(6);
      return;
    }
    props.poser(r.valeur.analyse);
    compter();
    props.changee();
    poser_changements(r.valeur.changements);
    annoncer(traduire_nombre('import.ia.changements', r.valeur.changements.length, {}, z.langue()));
    z.jouer_son(5);
  };

  const creer = async () => {
    poser_refus(null);
    poser_envoi(true);
    const r = await valider_import(props.id, props.m, props.titre.trim() || a.titre, unwrap(a));
    poser_envoi(false);
    // A refused creation keeps the review as it is, to try again.
    if (!r.ok) {
      poser_refus(r.erreur.message);
      z.jouer_son(6);
      return;
    }
    z.jouer_son(5);
    props.cree(r.valeur);
  };

  const choisir = (o: Onglet) => {
    if (o === onglet()) return;
    z.jouer_son(4);
    poser_onglet(o);
  };

  return (
    // The screen keeps the review itself, and its fields are numbered afresh at each visit: a
    // draft kept for one of them would come back into another finding's field.
    <div class="im-revue" data-sans-brouillon>
      <h2 class="im-tete-phase" tabindex="-1">
        {z.t('import.onglets')}
      </h2>
      <p class="aide">{z.t('import.revue.aide')}</p>
      <Show when={problemes().length > 0}>
        <div class="boite im-problemes">
          <h2>{z.t('import.problemes')}</h2>
          <ul>
            <For each={problemes()}>
              {(f) => (
                <li>
                  <span class="im-nom">{f.nom}</span> — <span class="erreur">{z.t(cle_probleme(f.probleme!))}</span>
                </li>
              )}
            </For>
          </ul>
        </div>
      </Show>
      <Show when={props.m === null}>
        <label class="im-titre">
          <span>{z.t('import.titre_projet')}</span>
          <input
            type="text"
            value={props.titre}
            maxLength={200}
            onInput={(e) => {
              props.poser_titre(e.currentTarget.value);
              props.changee();
            }}
          />
        </label>
      </Show>
      <ListeOnglets
        classe="im-onglets"
        onglets={ONGLETS}
        choisi={onglet()}
        choisir={choisir}
        libelle={z.t('import.onglets')}
        id={(o) => `im-onglet-${o}`}
        panneau={() => 'im-panneau'}
        texte={(o) => (
          <>
            {z.t(`import.onglet.${o}`)} <span class="im-compte">{tailles().get(o)}</span>
          </>
        )}
      />
      <div role="tabpanel" id="im-panneau" class="im-panneau" aria-labelledby={`im-onglet-${onglet()}`}>
        <Show when={onglet()} keyed>
          {(o) => <Panneau onglet={o} a={a} poser={poser} montres={montres} />}
        </Show>
      </div>
      <div class="boite im-actions">
        <button
          type="button"
          class="discret im-relire"
          disabled={relecture() || envoi() || ia_absente()}
          aria-describedby={ia_absente() ? 'im-sans-ia' : undefined}
          onClick={() => void relire()}
        >
          {relecture() ? z.t('import.ia.attente') : z.t('import.ia.relire')}
        </button>
        <Show when={ia_absente()}>
          <p id="im-sans-ia" class="aide im-sans-ia">
            {z.t('import.ia.absente')} <a href={ecrire_route({ nom: 'Reglages', section: 'ia' })}>{z.t('ag.relier')}</a>
          </p>
        </Show>
        <Show when={changements()}>
          {(c) => (
            <div class="im-changements" role="status">
              <p>{traduire_nombre('import.ia.changements', c().length, {}, z.langue())}</p>
              <Show when={c().length > 0}>
                <ul>
                  <For each={c()}>{(l) => <li>{l}</li>}</For>
                </ul>
              </Show>
            </div>
          )}
        </Show>
        <Refus message={refus()} />
        <button type="button" class="im-creer" disabled={envoi() || relecture()} onClick={() => void creer()}>
          {envoi() ? z.t('import.creation') : traduire_nombre('import.creer', nombre(), {}, z.langue())}
        </button>
      </div>
    </div>
  );
}

// The "more" button under a long list.
function Suite(props: { total: number; vues: number; plus: () => void }) {
  const z = utiliser_zarn();
  return (
    <Show when={suite(props.total, props.vues)}>
      {(s) => (
        <button type="button" class="discret im-suite" onClick={() => props.plus()}>
          {traduire_nombre('import.suite', s().n, { restent: s().restent }, z.langue())}
        </button>
      )}
    </Show>
  );
}

// The findings of one tab, a page at a time.
function Panneau(props: { onglet: Onglet; a: Analyse; poser: Poser; montres: Map<Onglet, number> }) {
  const z = utiliser_zarn();
  const [vues, poser_vues] = createSignal(props.montres.get(props.onglet) ?? PAR_PAGE);
  const plus = () => {
    const n = vues() + PAR_PAGE;
    props.montres.set(props.onglet, n);
    poser_vues(n);
  };
  const page = (total: () => number, lignes: JSX.Element) => (
    <Show when={total() > 0} fallback={<p class="aide">{z.t('import.vide')}</p>}>
      <ul class="im-elements">{lignes}</ul>
      <Suite total={total()} vues={Math.min(vues(), total())} plus={plus} />
    </Show>
  );
  // Rows of the lists without ids follow their place; entities follow themselves, since a
  // merge or a new kind takes one out of the middle of its tab.
  const par_place = (l: () => readonly unknown[], ligne: (i: number) => JSX.Element) =>
    page(() => l().length, <Index each={l().slice(0, vues())}>{(_x, i) => ligne(i)}</Index>);
  const o = props.onglet;
  if (est_sorte(o)) {
    const entites = createMemo(() => props.a.entites.filter((e) => e.sorte === o));
    return page(
      () => entites().length,
      <For each={entites().slice(0, vues())}>{(e) => <LigneEntite a={props.a} e={e} poser={props.poser} />}</For>,
    );
  }
  if (o === 'chapitres')
    return par_place(
      () => props.a.chapitres,
      (i) => <LigneChapitre a={props.a} i={i} poser={props.poser} />,
    );
  if (o === 'relations')
    return par_place(
      () => props.a.relations,
      (i) => <LigneRelation a={props.a} i={i} poser={props.poser} />,
    );
  if (o === 'faits')
    return par_place(
      () => props.a.faits,
      (i) => <LigneFait a={props.a} i={i} poser={props.poser} />,
    );
  if (o === 'chronologie')
    return par_place(
      () => props.a.evenements,
      (i) => <LigneEvenement a={props.a} i={i} poser={props.poser} />,
    );
  return par_place(
    () => props.a.images,
    (i) => <LigneImage a={props.a} i={i} poser={props.poser} />,
  );
}

// "Garder" for one finding, named after it for those who hear the page.
function Garder(props: { garder: boolean; nom: string; changer: (v: boolean) => void }) {
  const z = utiliser_zarn();
  return (
    <label class="im-garder">
      <input type="checkbox" checked={props.garder} onChange={(e) => props.changer(e.currentTarget.checked)} />
      <span>{z.t('import.garder')}</span>
      <span class="sr-only"> {props.nom}</span>
      {/* The box says it to screen readers already. */}
      <Show when={!props.garder}>
        <span class="im-ecarte-mot" aria-hidden="true">
          {z.t('import.ecarte')}
        </span>
      </Show>
    </label>
  );
}

// A labelled field of a finding.
function Champ(props: { libelle: string; valeur: string; changer: (v: string) => void; classe?: string }) {
  const id = createUniqueId();
  return (
    <span class={`im-champ ${props.classe ?? ''}`}>
      <label for={id}>{props.libelle}</label>
      <input id={id} type="text" value={props.valeur} onInput={(e) => props.changer(e.currentTarget.value)} />
    </span>
  );
}

function Choix<T extends string>(props: {
  libelle: string;
  valeur: T;
  choix: readonly T[];
  texte: (v: T) => string;
  changer: (v: T) => void;
}) {
  const id = createUniqueId();
  return (
    <span class="im-champ">
      <label for={id}>{props.libelle}</label>
      <select id={id} value={props.valeur} onChange={(e) => props.changer(e.currentTarget.value as T)}>
        <For each={props.choix}>{(c) => <option value={c}>{props.texte(c)}</option>}</For>
      </select>
    </span>
  );
}

function Source(props: { texte: string; fichier: string }) {
  const z = utiliser_zarn();
  return (
    <Show when={props.texte.trim() !== ''}>
      <blockquote class="im-source">
        <p>{citation(props.texte, (texte) => z.t('import.citation', { texte }))}</p>
        <Show when={props.fichier}>
          <footer class="detail">{props.fichier}</footer>
        </Show>
      </blockquote>
    </Show>
  );
}

function LigneEntite(props: { a: Analyse; e: Entite; poser: Poser }) {
  const z = utiliser_zarn();
  const [fusion, poser_fusion] = createSignal(false);
  const id_fusion = createUniqueId();
  const ici = (x: Entite) => x.id === props.e.id;
  let choix_fusion: HTMLSelectElement | undefined;
  const comptes = () => {
    const e = props.e;
    const l = [traduire_nombre('import.fois', e.occurrences, {}, z.langue())];
    if (e.repliques > 0) l.push(traduire_nombre('import.repliques', e.repliques, {}, z.langue()));
    if (e.premiere !== null) l.push(z.t('import.premiere', { n: e.premiere + 1 }));
    return l.join(' · ');
  };
  const fusionner_avec = () => {
    const autre = Number(choix_fusion?.value);
    const absorbe = props.a.entites.find((x) => x.id === autre);
    if (!absorbe) return;
    const nom = absorbe.nom;
    props.poser(produce((a) => void fusionner(a, props.e.id, autre)));
    poser_fusion(false);
    annoncer(z.t('import.fusionne', { nom, dans: props.e.nom }));
    z.jouer_son(8);
  };
  return (
    <li class="im-element" classList={{ 'im-ecarte': !props.e.garder }}>
      <div class="im-tete">
        <Garder garder={props.e.garder} nom={props.e.nom} changer={(v) => props.poser('entites', ici, 'garder', v)} />
        <Champ
          libelle={z.t('import.nom')}
          valeur={props.e.nom}
          classe="im-nom-champ"
          changer={(v) => props.poser('entites', ici, 'nom', v)}
        />
        <Choix
          libelle={z.t('import.type')}
          valeur={props.e.sorte}
          choix={SORTES}
          texte={(s) => z.t(`import.sorte.${s}`)}
          changer={(s) => {
            const nom = props.e.nom;
            props.poser('entites', ici, 'sorte', s);
            annoncer(z.t('import.reclasse', { nom, onglet: z.t(`import.onglet.${s}`) }));
          }}
        />
      </div>
      <Show when={props.e.alias.length > 0}>
        <p class="detail">
          {z.t('import.alias')} {props.e.alias.join(', ')}
        </p>
      </Show>
      <p class="detail">{comptes()}</p>
      <Show when={props.e.description}>
        <p>{props.e.description}</p>
      </Show>
      <Source texte={props.e.source.texte} fichier={props.e.source.fichier} />
      <Show when={props.e.doute}>{(d) => <p class="im-doute">{z.t(`import.doute.${d()}`)}</p>}</Show>
      <Show when={props.e.par_ia}>
        <p class="im-ia">{z.t('import.par_ia')}</p>
      </Show>
      <Show
        when={fusion()}
        fallback={
          <button type="button" class="discret im-fusion" onClick={() => poser_fusion(true)}>
            {z.t('import.fusionner')}
          </button>
        }
      >
        <div class="im-fusion-choix">
          <label for={id_fusion}>{z.t('import.fusionner_avec', { nom: props.e.nom })}</label>
          <select
            id={id_fusion}
            ref={(s) => {
              choix_fusion = s;
              queueMicrotask(() => s.focus());
            }}
          >
            <For each={candidats_fusion(props.a.entites, props.e)}>
              {(x) => (
                <option value={x.id}>
                  {x.nom} ({z.t(`import.sorte.${x.sorte}`)})
                </option>
              )}
            </For>
          </select>
          <button type="button" onClick={fusionner_avec}>
            {z.t('import.fusionner_ok')}
          </button>
          <button type="button" class="discret" onClick={() => poser_fusion(false)}>
            {z.t('commun.annuler')}
          </button>
        </div>
      </Show>
    </li>
  );
}

function LigneChapitre(props: { a: Analyse; i: number; poser: Poser }) {
  const z = utiliser_zarn();
  const c = () => props.a.chapitres[props.i];
  return (
    <li class="im-element" classList={{ 'im-ecarte': !c().garder }}>
      <div class="im-tete">
        <Garder garder={c().garder} nom={c().titre} changer={(v) => props.poser('chapitres', props.i, 'garder', v)} />
        <Champ libelle={z.t('import.titre_chapitre')} valeur={c().titre} changer={(v) => props.poser('chapitres', props.i, 'titre', v)} />
      </div>
      <p class="detail">
        {traduire_nombre('import.scenes', c().scenes.length, {}, z.langue())} ·{' '}
        {traduire_nombre('import.mots', c().mots, { n: c().mots.toLocaleString(z.langue()) }, z.langue())}
        <Show when={c().arc}> · {c().arc}</Show>
      </p>
      <Show when={c().resume}>
        <p>{c().resume}</p>
      </Show>
      <Show when={c().fichier}>
        <p class="detail">{c().fichier}</p>
      </Show>
      <Show when={c().scenes.length > 0}>
        <details class="im-scenes">
          <summary>{z.t('import.scenes_voir')}</summary>
          <ol>
            <Index each={c().scenes}>
              {(sc, j) => (
                <li>
                  <Champ
                    libelle={z.t('import.titre_scene', { n: j + 1 })}
                    valeur={sc().titre}
                    changer={(v) => props.poser('chapitres', props.i, 'scenes', j, 'titre', v)}
                  />
                  <Show when={sc().extrait}>
                    <p class="detail">{sc().extrait}</p>
                  </Show>
                  {/* A scene has no flag of its own: left out, it is taken out of its chapter. */}
                  <button
                    type="button"
                    class="discret"
                    onClick={() => props.poser('chapitres', props.i, 'scenes', (l) => l.filter((_x, k) => k !== j))}
                  >
                    {z.t('import.retirer_scene', { n: j + 1 })}
                  </button>
                </li>
              )}
            </Index>
          </ol>
        </details>
      </Show>
    </li>
  );
}

function LigneRelation(props: { a: Analyse; i: number; poser: Poser }) {
  const z = utiliser_zarn();
  const r = () => props.a.relations[props.i];
  const nom = (id: number) => props.a.entites.find((e) => e.id === id)?.nom ?? '?';
  const ton = () => (['allie', 'rival', 'amour', 'famille', 'mentor', 'neutre'].includes(r().ton) ? r().ton : 'neutre');
  return (
    <li class="im-element" classList={{ 'im-ecarte': !r().garder }}>
      <div class="im-tete">
        <Garder
          garder={r().garder}
          nom={`${nom(r().de)} — ${nom(r().vers)}`}
          changer={(v) => props.poser('relations', props.i, 'garder', v)}
        />
        <p class="im-paire">
          {nom(r().de)} — {nom(r().vers)}
        </p>
        <Champ libelle={z.t('import.nature')} valeur={r().nature} changer={(v) => props.poser('relations', props.i, 'nature', v)} />
      </div>
      <p class="detail">
        {z.t(`import.ton.${ton()}`)} · {traduire_nombre('import.fois', r().fois, {}, z.langue())}
      </p>
      <Source texte={r().source.texte} fichier={r().source.fichier} />
    </li>
  );
}

function LigneFait(props: { a: Analyse; i: number; poser: Poser }) {
  const z = utiliser_zarn();
  const f = () => props.a.faits[props.i];
  return (
    <li class="im-element" classList={{ 'im-ecarte': !f().garder }}>
      <div class="im-tete">
        <Garder garder={f().garder} nom={f().texte} changer={(v) => props.poser('faits', props.i, 'garder', v)} />
        <Choix
          libelle={z.t('import.classe')}
          valeur={f().classe}
          choix={CLASSES_FAIT}
          texte={(c) => z.t(`import.classe.${c}`)}
          changer={(c) => props.poser('faits', props.i, 'classe', c)}
        />
      </div>
      <Champ libelle={z.t('import.fait')} valeur={f().texte} classe="im-large" changer={(v) => props.poser('faits', props.i, 'texte', v)} />
      <Show when={f().par_ia}>
        <p class="im-ia">{z.t('import.par_ia')}</p>
      </Show>
      <Source texte={f().source.texte} fichier={f().source.fichier} />
    </li>
  );
}

function LigneEvenement(props: { a: Analyse; i: number; poser: Poser }) {
  const z = utiliser_zarn();
  const e = () => props.a.evenements[props.i];
  return (
    <li class="im-element" classList={{ 'im-ecarte': !e().garder }}>
      <div class="im-tete">
        <Garder garder={e().garder} nom={e().titre} changer={(v) => props.poser('evenements', props.i, 'garder', v)} />
        <Show when={e().marqueur}>
          <p class="im-paire">{e().marqueur}</p>
        </Show>
        <Champ
          libelle={z.t('import.evenement')}
          valeur={e().titre}
          classe="im-large"
          changer={(v) => props.poser('evenements', props.i, 'titre', v)}
        />
      </div>
      <Show when={e().chapitre !== null}>
        <p class="detail">{z.t('import.premiere', { n: (e().chapitre ?? 0) + 1 })}</p>
      </Show>
      <Source texte={e().source.texte} fichier={e().source.fichier} />
    </li>
  );
}

function LigneImage(props: { a: Analyse; i: number; poser: Poser }) {
  const z = utiliser_zarn();
  const im = () => props.a.images[props.i];
  return (
    <li class="im-element" classList={{ 'im-ecarte': !im().garder }}>
      <div class="im-tete">
        <Garder garder={im().garder} nom={im().nom} changer={(v) => props.poser('images', props.i, 'garder', v)} />
        <Champ libelle={z.t('import.nom')} valeur={im().nom} changer={(v) => props.poser('images', props.i, 'nom', v)} />
        <Choix
          libelle={z.t('import.type')}
          valeur={im().genre}
          choix={GENRES_IMAGE}
          texte={(g) => z.t(`import.image.${g}`)}
          changer={(g) => props.poser('images', props.i, 'genre', g)}
        />
      </div>
      <p class="detail">
        {im().largeur} × {im().hauteur}
        <Show when={im().chapitre !== null}> · {z.t('import.premiere', { n: (im().chapitre ?? 0) + 1 })}</Show>
      </p>
    </li>
  );
}
