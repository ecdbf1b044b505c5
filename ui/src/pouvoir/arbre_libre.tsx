// The free tree of a system: rubriques holding power sheets, seen as a tree or by character,
// models to start from, the level names and the sheets' fields. Every change is one operation of
// the tree; sheets and rubriques move by dragging, or by the "move to" choice from the keyboard.
import { createEffect, createMemo, createSignal, createUniqueId, For, on, Show } from 'solid-js';
import { operer_libre, type Embleme, type EtatPouvoir, type FichePouvoir, type OpLibre, type Systeme } from '../api/pouvoir';
import { utiliser_zarn } from '../contexte';
import { construire_arbre, par_personnage, parents_possibles, type NoeudArbre } from './arbre';
import { ChampsLibres } from './champs_libres';
import { EditeurEmbleme } from './editeur_embleme';
import { ChoixId } from './elements';
import type { EcrirePouvoir } from './etat';
import { FicheLibre } from './fiche_libre';
import { envoi_formulaire } from './ligne_element';
import { VueEmbleme } from './vue_embleme';
import { glissement, type Glissement } from '../coquille/glisser';
import { Refus } from '../coquille/refus';

export const MODELES = ['ecoles', 'clans', 'progression'] as const;
// The kinds of the fields each model brings, in the order of its field names.
const SORTES_MODELE = {
  ecoles: ['texte', 'jauge'],
  clans: ['texte', 'liste'],
  progression: ['stades', 'nombre'],
} as const;

// What the tree drags: a sheet or a rubrique.
type Porte = { genre: 'fiche' | 'rubrique'; id: string };
type Glisse = Glissement<Porte>;
const TYPE_ELEMENT = 'application/x-zarn-pouvoir';

interface Arbre {
  m: string;
  etat: EtatPouvoir;
  systeme: Systeme;
  ecrire: EcrirePouvoir;
  operer: (op: OpLibre) => Promise<string | null>;
}

export function ArbreLibre(props: { m: string; etat: EtatPouvoir; systeme: Systeme; ecrire: EcrirePouvoir }) {
  const z = utiliser_zarn();
  const id = createUniqueId();
  const [vue, poser_vue] = createSignal<'arbre' | 'personnage'>('arbre');
  const [erreur, poser_erreur] = createSignal<string | null>(null);
  const s = () => props.systeme.id;
  const rubriques = () => props.etat.rubriques.filter((r) => r.systeme_id === s());
  const fiches = () => props.etat.fiches.filter((f) => f.systeme_id === s());
  const arbre = createMemo(() => construire_arbre(rubriques(), fiches()));
  const operer = async (op: OpLibre) => {
    const e = await props.ecrire(() => operer_libre(props.m, op));
    poser_erreur(e?.message ?? null);
    return e?.message ?? null;
  };
  const contexte: Arbre = {
    get m() {
      return props.m;
    },
    get etat() {
      return props.etat;
    },
    get systeme() {
      return props.systeme;
    },
    get ecrire() {
      return props.ecrire;
    },
    operer,
  };
  const glisse = glissement<Porte>(TYPE_ELEMENT);
  const deposer = (e: DragEvent, rubrique_id: string | null) => {
    const g = glisse.prendre(e);
    if (!g) return;
    if (g.genre === 'fiche') void operer({ op: 'deplacer_fiche', id: Number(g.id), rubrique_id: id_ou_nul(rubrique_id) });
    else if (g.id !== rubrique_id) void operer({ op: 'deplacer_rubrique', id: Number(g.id), parent_id: id_ou_nul(rubrique_id) });
  };
  const zone = (rubrique_id: string | null) => ({
    onDragOver: (e: DragEvent) => {
      if (glisse.accepte(e)) e.preventDefault();
    },
    onDrop: (e: DragEvent) => {
      e.preventDefault();
      e.stopPropagation();
      deposer(e, rubrique_id);
    },
  });

  return (
    <section class="boite pv-arbre" id="pv-arbre" aria-labelledby={id}>
      <h2 id={id}>{z.t('pvl.titre')}</h2>
      <p class="detail">{z.t('pvl.sous_titre')}</p>
      <div class="onglets" role="group" aria-label={z.t('pvl.vues')}>
        <For each={['arbre', 'personnage'] as const}>
          {(v) => (
            <button type="button" class="onglet" aria-pressed={vue() === v} onClick={() => poser_vue(v)}>
              {z.t(`pvl.vue.${v}`)}
            </button>
          )}
        </For>
      </div>
      <Refus message={erreur()} />
      <Show
        when={vue() === 'arbre'}
        fallback={
          <For each={par_personnage(fiches(), props.etat.personnages)} fallback={<p class="detail">{z.t('pvl.vide')}</p>}>
            {(g) => (
              <div class="pv-groupe">
                <h3>{g.personnage?.nom ?? z.t('pvl.sans_personnage')}</h3>
                <ul class="pv-fiches">
                  <For each={g.fiches}>{(f) => <LigneFiche a={contexte} fiche={f} />}</For>
                </ul>
              </div>
            )}
          </For>
        }
      >
        <div class="pv-racine" {...zone(null)}>
          <Show when={arbre().racines.length + arbre().libres.length > 0} fallback={<p class="detail">{z.t('pvl.vide')}</p>}>
            <ul class="pv-rubriques">
              <For each={arbre().racines}>{(n) => <LigneRubrique a={contexte} noeud={n} zone={zone} glisse={glisse} />}</For>
            </ul>
            <ul class="pv-fiches">
              <For each={arbre().libres}>{(f) => <LigneFiche a={contexte} fiche={f} glisse={glisse} />}</For>
            </ul>
          </Show>
        </div>
      </Show>
      <NouvelleRubrique a={contexte} parent={null} />
      <NouvelleFiche a={contexte} rubrique={null} />
      <Modeles a={contexte} />
      <Niveaux a={contexte} />
      <ChampsLibres m={props.m} etat={props.etat} systeme={props.systeme} operer={operer} />
    </section>
  );
}

function LigneRubrique(props: {
  a: Arbre;
  noeud: NoeudArbre;
  zone: (id: string | null) => { onDragOver: (e: DragEvent) => void; onDrop: (e: DragEvent) => void };
  glisse: Glisse;
}) {
  const z = utiliser_zarn();
  const [ouvert, ouvrir] = createSignal(false);
  const [embleme, ouvrir_embleme] = createSignal(false);
  const r = () => props.noeud.rubrique;
  const rubriques = () => props.a.etat.rubriques.filter((x) => x.systeme_id === props.a.systeme.id);
  return (
    <li
      class="pv-rubrique"
      draggable="true"
      {...props.glisse.source(
        () => ({ genre: 'rubrique', id: r().id }),
        () => r().nom,
      )}
      {...props.zone(r().id)}
    >
      <div class="pv-element-ligne">
        <VueEmbleme embleme={r().embleme} taille={28} nom={r().nom} />
        <div class="pv-element-resume">
          <strong>{r().nom}</strong>
          <Show when={r().regle}>
            <span class="detail"> · {r().regle}</span>
          </Show>
        </div>
        <button type="button" class="discret" aria-expanded={ouvert()} onClick={() => ouvrir(!ouvert())}>
          {z.t('pv.modifier')}
          <span class="sr-only"> {r().nom}</span>
        </button>
      </div>
      <Show when={ouvert()}>
        <div class="pv-formulaire">
          <FormRubrique a={props.a} id={r().id} nom={r().nom} regle={r().regle} fermer={() => ouvrir(false)} />
          <ChoixId
            libelle={z.t('pvl.deplacer_vers')}
            aucun={z.t('pvl.au_sommet')}
            valeur={r().parent_id}
            options={parents_possibles(rubriques(), r().id)}
            changer={(p) => void props.a.operer({ op: 'deplacer_rubrique', id: Number(r().id), parent_id: id_ou_nul(p) })}
          />
          <div class="actions">
            <button type="button" class="discret" onClick={() => ouvrir_embleme(true)}>
              {z.t('emb.changer')}
            </button>
            <button type="button" class="discret" onClick={() => void props.a.operer({ op: 'en_pouvoir', id: Number(r().id) })}>
              {z.t('pvl.en_fiche')}
            </button>
            <button type="button" class="discret" onClick={() => void props.a.operer({ op: 'retirer_rubrique', id: Number(r().id) })}>
              {z.t('pvl.retirer_rubrique')}
            </button>
          </div>
          <NouvelleRubrique a={props.a} parent={r().id} />
          <NouvelleFiche a={props.a} rubrique={r().id} />
        </div>
      </Show>
      <Show when={embleme()}>
        <EditeurEmbleme
          embleme={r().embleme}
          fermer={() => ouvrir_embleme(false)}
          enregistrer={async (e: Embleme) => messages(await props.a.operer({ op: 'changer_rubrique', id: Number(r().id), embleme: e }))}
        />
      </Show>
      <Show when={props.noeud.enfants.length + props.noeud.fiches.length > 0}>
        <ul class="pv-rubriques">
          <For each={props.noeud.enfants}>{(n) => <LigneRubrique a={props.a} noeud={n} zone={props.zone} glisse={props.glisse} />}</For>
        </ul>
        <ul class="pv-fiches">
          <For each={props.noeud.fiches}>{(f) => <LigneFiche a={props.a} fiche={f} glisse={props.glisse} />}</For>
        </ul>
      </Show>
    </li>
  );
}

// The error of an operation as the emblem editor takes it.
const messages = (m: string | null) => (m === null ? null : { code: 'refuse', message: m });

// Sheets move by dragging in the tree view only (`glisse`).
function LigneFiche(props: { a: Arbre; fiche: FichePouvoir; glisse?: Glisse }) {
  const z = utiliser_zarn();
  const [ouverte, ouvrir] = createSignal(false);
  const porteurs = () =>
    props.fiche.porteurs
      .map((p) => props.a.etat.personnages.find((x) => x.id === p)?.nom)
      .filter(Boolean)
      .join(', ');
  return (
    <li
      class="pv-fiche"
      draggable={props.glisse ? 'true' : undefined}
      {...props.glisse?.source(
        () => ({ genre: 'fiche', id: props.fiche.id }),
        () => props.fiche.nom,
      )}
    >
      <div class="pv-element-ligne">
        <VueEmbleme embleme={props.fiche.embleme} taille={28} nom={props.fiche.nom} />
        <div class="pv-element-resume">
          <span>{props.fiche.nom}</span>
          <Show when={porteurs()}>
            <span class="detail"> · {porteurs()}</span>
          </Show>
        </div>
        <button type="button" class="discret" onClick={() => ouvrir(true)}>
          {z.t('pvl.ouvrir')}
          <span class="sr-only"> {props.fiche.nom}</span>
        </button>
        <button type="button" class="discret" onClick={() => void props.a.operer({ op: 'en_branche', id: Number(props.fiche.id) })}>
          {z.t('pvl.en_rubrique')}
          <span class="sr-only"> {props.fiche.nom}</span>
        </button>
      </div>
      <Show when={ouverte()}>
        <FicheLibre
          m={props.a.m}
          etat={props.a.etat}
          systeme={props.a.systeme}
          fiche={props.fiche}
          ecrire={props.a.ecrire}
          operer={props.a.operer}
          fermer={() => ouvrir(false)}
        />
      </Show>
    </li>
  );
}

function FormRubrique(props: { a: Arbre; id: string; nom: string; regle: string; fermer: () => void }) {
  const z = utiliser_zarn();
  const id = createUniqueId();
  const [nom, poser_nom] = createSignal(props.nom);
  const [regle, poser_regle] = createSignal(props.regle);
  const f = envoi_formulaire();
  const envoyer = async (e: SubmitEvent) => {
    e.preventDefault();
    if (
      await f.envoyer(async () =>
        // Only what the author changed: another tab's change of the other field stays.
        messages(
          await props.a.operer({
            op: 'changer_rubrique',
            id: Number(props.id),
            ...(nom() !== props.nom ? { nom: nom() } : {}),
            ...(regle() !== props.regle ? { regle: regle() } : {}),
          }),
        ),
      )
    )
      props.fermer();
  };
  return (
    <form onSubmit={(e) => void envoyer(e)}>
      <div class="champ">
        <label for={`${id}-n`}>{z.t('pv.nom')}</label>
        <input id={`${id}-n`} data-brouillon={`rubrique-${props.id}-nom`} value={nom()} onInput={(e) => poser_nom(e.currentTarget.value)} />
      </div>
      <div class="champ">
        <label for={`${id}-r`}>{z.t('pvl.regle')}</label>
        <input
          id={`${id}-r`}
          data-brouillon={`rubrique-${props.id}-regle`}
          value={regle()}
          onInput={(e) => poser_regle(e.currentTarget.value)}
        />
      </div>
      <Refus message={f.erreur()} />
      <button type="submit" disabled={f.occupe()}>
        {z.t('pv.enregistrer')}
      </button>
    </form>
  );
}

// A one-name form that adds something to the tree: a rubrique or a power sheet, at the top or in
// a rubrique (`brouillon` names it on the page).
function Ajout(props: { libelle: string; brouillon: string; op: (nom: string) => OpLibre; operer: Arbre['operer'] }) {
  const z = utiliser_zarn();
  const id = createUniqueId();
  const [nom, poser_nom] = createSignal('');
  const f = envoi_formulaire();
  const envoyer = async (e: SubmitEvent) => {
    e.preventDefault();
    if (await f.envoyer(async () => messages(await props.operer(props.op(nom()))))) poser_nom('');
  };
  return (
    <form class="pv-ajout" onSubmit={(e) => void envoyer(e)}>
      <label for={id}>{props.libelle}</label>
      <input id={id} data-brouillon={props.brouillon} value={nom()} onInput={(e) => poser_nom(e.currentTarget.value)} />
      <button type="submit" disabled={f.occupe()}>
        {z.t('pvl.ajouter')}
      </button>
      <Refus message={f.erreur()} />
    </form>
  );
}

const id_ou_nul = (id: string | null) => (id === null ? null : Number(id));

function NouvelleRubrique(props: { a: Arbre; parent: string | null }) {
  const z = utiliser_zarn();
  return (
    <Ajout
      libelle={props.parent === null ? z.t('pvl.nouvelle_rubrique') : z.t('pvl.nouvelle_sous_rubrique')}
      brouillon={`rubrique-nouvelle-dans-${props.parent ?? 'racine'}`}
      op={(nom) => ({ op: 'creer_rubrique', systeme_id: Number(props.a.systeme.id), parent_id: id_ou_nul(props.parent), nom })}
      operer={props.a.operer}
    />
  );
}

function NouvelleFiche(props: { a: Arbre; rubrique: string | null }) {
  const z = utiliser_zarn();
  return (
    <Ajout
      libelle={z.t('pvl.nouvelle_fiche')}
      brouillon={`fiche-nouvelle-dans-${props.rubrique ?? 'racine'}`}
      op={(nom) => ({ op: 'creer_fiche', systeme_id: Number(props.a.systeme.id), rubrique_id: id_ou_nul(props.rubrique), nom })}
      operer={props.a.operer}
    />
  );
}

function Modeles(props: { a: Arbre }) {
  const z = utiliser_zarn();
  const id = createUniqueId();
  const [modele, poser_modele] = createSignal<(typeof MODELES)[number]>('ecoles');
  const morceaux = (cle: string) => z.t(`pvl.modele.${modele()}.${cle}`).split('|').filter(Boolean);
  const appliquer = () => {
    const sortes = SORTES_MODELE[modele()];
    void props.a.operer({
      op: 'modele',
      systeme_id: Number(props.a.systeme.id),
      niveaux: morceaux('niveaux'),
      branches: morceaux('branches').map((b) => [b, '']),
      champs: morceaux('champs').map((c, i) => [c, sortes[i] ?? 'texte', []]),
    });
  };
  return (
    <div class="pv-modeles">
      <h3>{z.t('pvl.modele.titre')}</h3>
      <p class="detail">{z.t('pvl.modele.rien_retire')}</p>
      <div class="pv-ajout">
        <label for={id} class="sr-only">
          {z.t('pvl.modele.titre')}
        </label>
        <select id={id} onChange={(e) => poser_modele(e.currentTarget.value as (typeof MODELES)[number])}>
          <For each={MODELES}>
            {(m) => (
              <option value={m} selected={modele() === m}>
                {z.t(`pvl.modele.${m}.nom`)}
              </option>
            )}
          </For>
        </select>
        <button type="button" onClick={appliquer}>
          {z.t('pvl.modele.appliquer')}
        </button>
      </div>
    </div>
  );
}

function Niveaux(props: { a: Arbre }) {
  const z = utiliser_zarn();
  const id = createUniqueId();
  const actuels = () =>
    props.a.etat.niveaux
      .filter((n) => n.systeme_id === props.a.systeme.id)
      .sort((a, b) => a.rang - b.rang)
      .map((n) => n.nom)
      .join('\n');
  const [texte, poser_texte] = createSignal(actuels());
  // A model or the agent may rename the levels: the field follows the saved names.
  createEffect(on(actuels, (t) => poser_texte(t), { defer: true }));
  const f = envoi_formulaire();
  const envoyer = async (e: SubmitEvent) => {
    e.preventDefault();
    const noms = texte()
      .split('\n')
      .map((l) => l.trim())
      .filter(Boolean);
    await f.envoyer(async () => messages(await props.a.operer({ op: 'niveaux', systeme_id: Number(props.a.systeme.id), noms })));
  };
  return (
    <form class="pv-niveaux" onSubmit={(e) => void envoyer(e)}>
      <div class="champ">
        <label for={id}>{z.t('pvl.niveaux')}</label>
        <textarea
          id={id}
          data-brouillon="niveaux"
          rows="3"
          value={texte()}
          placeholder={z.t('pvl.niveaux_exemple')}
          onInput={(e) => poser_texte(e.currentTarget.value)}
        />
      </div>
      <Refus message={f.erreur()} />
      <button type="submit" class="discret" disabled={f.occupe()}>
        {z.t('pv.enregistrer')}
      </button>
    </form>
  );
}
