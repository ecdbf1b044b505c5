// The scene list: a new scene in a chapter, each scene's plan (seven questions) and own fields,
// its place in the list (buttons, or drag and drop), the checks under the list and the rhythm.
// A long story's cards are shown a page at a time, with the scenes added during the visit; the
// checks and the rhythm still read the whole list.
import { createMemo, createSignal, createUniqueId, For, Show } from 'solid-js';
import { creer_scene, deplacer_scene, QUESTIONS_SCENE, retirer_scene, type SommaireScene } from '../api/scenes';
import { utiliser_zarn } from '../contexte';
import { Confirmation } from '../coquille/confirmation';
import { glissement, type Glissement } from '../coquille/glisser';
import { oublier_brouillons } from '../ponts';
import type { Id } from '../routes';
import { ChampGarde, ParId } from '../atelier/composants';
import { changer, liste_de, prendre_scene, SCENES_PAR_PAGE, SelectChapitre, SelectTrame, SuiteScenes, type Contexte } from './champs';
import { mouvement_depuis_depot } from './depot';
import { compte_mots, nombre } from './mots';
import { Rythme } from './rythme_vue';
import { cases_remplies, verifier_scenes } from './rythme';
import { Refus } from '../coquille/refus';

const TYPE_SCENE = 'application/x-zarn-scene';

export function ListeScenes(props: Contexte) {
  const z = utiliser_zarn();
  const glisse = glissement<Id>(TYPE_SCENE);
  const [refus, poser_refus] = createSignal<string | null>(null);
  const [montrees, poser_montrees] = createSignal(SCENES_PAR_PAGE);
  const [ajoutees, poser_ajoutees] = createSignal<ReadonlySet<Id>>(new Set());
  // Each scene's place in the whole list, and the cards drawn: the first pages and the new ones.
  const rangs = createMemo(() => new Map(liste_de(props).map((s, i) => [s.id, i] as const)));
  const vues = createMemo(() => liste_de(props).filter((s, i) => i < montrees() || ajoutees().has(s.id)));
  // The scenes not drawn yet (those added during the visit are drawn already).
  const restent = () => liste_de(props).length - vues().length;

  // A drop becomes moves of one place each, one after the other; the last reply is the list.
  const deposer = async (g: Id, cible: Id, apres: boolean) => {
    const m = mouvement_depuis_depot(
      liste_de(props).map((s) => s.id),
      g,
      cible,
      apres,
    );
    if (!m) return;
    for (let k = 0; k < m.pas; k++) {
      const r = props.page.prendre(await deplacer_scene(props.m, m.id, m.sens));
      poser_refus(r);
      if (r !== null) return;
    }
  };

  return (
    <>
      <NouvelleScene {...props} ajoutee={(id) => poser_ajoutees(new Set([...ajoutees(), id]))} />
      <Refus message={refus()} />
      <Show when={liste_de(props).length > 0} fallback={<p class="aide">{z.t('sc.aucune')}</p>}>
        <ol class="sc-liste">
          <ParId each={vues()} id={(s) => s.id}>
            {(s) => (
              <CarteScene
                ctx={props}
                scene={s()}
                index={rangs().get(s().id) ?? 0}
                total={liste_de(props).length}
                glisse={glisse}
                deposer={(g, apres) => void deposer(g, s().id, apres)}
              />
            )}
          </ParId>
        </ol>
        <SuiteScenes restent={restent()} plus={() => poser_montrees(montrees() + SCENES_PAR_PAGE)} />
        <Verifications scenes={liste_de(props)} />
        <Rythme ctx={props} />
      </Show>
    </>
  );
}

function NouvelleScene(props: Contexte & { ajoutee: (id: Id) => void }) {
  const z = utiliser_zarn();
  const id_titre = createUniqueId();
  const id_chapitre = createUniqueId();
  const [refus, poser_refus] = createSignal<string | null>(null);
  let formulaire!: HTMLFormElement;
  let titre!: HTMLInputElement;
  let chapitre!: HTMLSelectElement;
  const envoyer = async (e: SubmitEvent) => {
    e.preventDefault();
    const cree = await creer_scene(props.m, titre.value, chapitre.value || null);
    const r = prendre_scene(props, cree);
    poser_refus(r);
    if (r !== null || !cree.ok) return;
    props.ajoutee(cree.valeur.id);
    oublier_brouillons(formulaire);
    titre.value = '';
  };
  return (
    <form ref={formulaire} class="boite sc-nouvelle" aria-labelledby="sc-nouvelle" onSubmit={(e) => void envoyer(e)}>
      <h2 id="sc-nouvelle">{z.t('sc.nouvelle')}</h2>
      <div class="at-ligne">
        <div class="champ">
          <label for={id_titre}>{z.t('sc.titre')}</label>
          <input ref={titre} id={id_titre} type="text" data-brouillon="scene-nouvelle-titre" placeholder={z.t('sc.titre.exemple')} />
        </div>
        <div class="champ">
          <label for={id_chapitre}>{props.t('sc.chapitre')}</label>
          <SelectChapitre ref={(e) => (chapitre = e)} id={id_chapitre} chapitres={props.chapitres} choisi={null} t={props.t} />
        </div>
      </div>
      <button type="submit" class="pressable">
        {z.t('at.ajouter')}
      </button>
      <Refus message={refus()} />
    </form>
  );
}

function CarteScene(props: {
  ctx: Contexte;
  scene: SommaireScene;
  index: number;
  total: number;
  glisse: Glissement<Id>;
  deposer: (glissee: Id, apres: boolean) => void;
}) {
  const z = utiliser_zarn();
  const [ouverte, poser_ouverte] = createSignal(false);
  const [retrait, poser_retrait] = createSignal(false);
  const [refus, poser_refus] = createSignal<string | null>(null);
  const [survol, poser_survol] = createSignal<'avant' | 'apres' | null>(null);
  const id_chapitre = createUniqueId();
  const id_objectif = createUniqueId();
  const id_trame = createUniqueId();
  const id_plan = createUniqueId();
  const ch = () => changer(props.ctx, props.scene, poser_refus);
  const compte = () => compte_mots(props.scene.mots, props.scene.objectif_mots);
  const moitie = (e: DragEvent) => {
    const r = (e.currentTarget as HTMLElement).getBoundingClientRect();
    return e.clientY > r.top + r.height / 2;
  };
  const bouger = async (sens: -1 | 1) => poser_refus(props.ctx.page.prendre(await deplacer_scene(props.ctx.m, props.scene.id, sens)));
  const retirer = async () => {
    poser_retrait(false);
    poser_refus(props.ctx.page.prendre(await retirer_scene(props.ctx.m, props.scene.id)));
  };

  return (
    <li
      class="boite sc-carte"
      classList={{ 'sc-avant': survol() === 'avant', 'sc-apres': survol() === 'apres' }}
      draggable="true"
      data-scene={props.scene.id}
      {...props.glisse.source(
        () => props.scene.id,
        () => props.scene.titre,
      )}
      onDragOver={(e) => {
        if (!props.glisse.accepte(e)) return;
        e.preventDefault();
        poser_survol(moitie(e) ? 'apres' : 'avant');
      }}
      onDragLeave={() => poser_survol(null)}
      onDrop={(e) => {
        poser_survol(null);
        const g = props.glisse.prendre(e);
        if (g === null) return;
        e.preventDefault();
        props.deposer(g, moitie(e));
      }}
    >
      <div class="sc-tete">
        <h3 class="sc-titre">{props.scene.titre}</h3>
        <span class="at-badge" title={z.t('sc.cases_titre')}>
          {z.t('sc.cases', { n: cases_remplies(props.scene) })}
        </span>
        <span class="sc-mots">
          {z.t('sc.mots', { n: nombre(compte().mots, z.langue()), objectif: nombre(compte().objectif, z.langue()) })}
        </span>
      </div>
      <div class="actions">
        <button type="button" class="pressable" onClick={() => z.aller({ nom: 'Scene', m: props.ctx.m, id: props.scene.id })}>
          {z.t('sc.ecrire')}
        </button>
        <button type="button" class="discret" aria-expanded={ouverte()} aria-controls={id_plan} onClick={() => poser_ouverte(!ouverte())}>
          {z.t('sc.construire')}
        </button>
        <button
          type="button"
          class="discret"
          disabled={props.index === 0}
          aria-label={z.t('at.monter_nom', { nom: props.scene.titre })}
          onClick={() => void bouger(-1)}
        >
          {z.t('at.monter')}
        </button>
        <button
          type="button"
          class="discret"
          disabled={props.index === props.total - 1}
          aria-label={z.t('at.descendre_nom', { nom: props.scene.titre })}
          onClick={() => void bouger(1)}
        >
          {z.t('at.descendre')}
        </button>
        <button
          type="button"
          class="discret"
          aria-label={z.t('at.retirer_nom', { nom: props.scene.titre })}
          onClick={() => poser_retrait(true)}
        >
          {z.t('at.retirer')}
        </button>
      </div>
      <Refus message={refus()} />
      <Show when={ouverte()}>
        <div id={id_plan} class="sc-plan">
          <p class="aide">{z.t('sc.construire.aide')}</p>
          <For each={QUESTIONS_SCENE}>
            {(q) => (
              <ChampGarde
                libelle={z.t(`sc.q.${q}`)}
                brouillon={`scene-${props.scene.id}-${q}`}
                valeur={props.scene[q]}
                lignes={2}
                garder={(texte) => ch()({ [q]: texte })}
              />
            )}
          </For>
          <ChampGarde
            libelle={z.t('sc.titre')}
            brouillon={`scene-${props.scene.id}-titre`}
            valeur={props.scene.titre}
            garder={(titre) => ch()({ titre })}
          />
          <div class="at-ligne">
            <div class="champ">
              <label for={id_chapitre}>{props.ctx.t('sc.chapitre')}</label>
              <SelectChapitre
                id={id_chapitre}
                chapitres={props.ctx.chapitres}
                choisi={props.scene.chapitre_id}
                t={props.ctx.t}
                changer={(chapitre_id) => void ch()({ chapitre_id })}
              />
            </div>
            <div class="champ">
              <label for={id_objectif}>{z.t('sc.objectif')}</label>
              <input
                id={id_objectif}
                type="number"
                min="0"
                step="50"
                value={props.scene.objectif_mots}
                onChange={(e) => {
                  const n = Number(e.currentTarget.value);
                  if (Number.isInteger(n) && n >= 0) void ch()({ objectif_mots: n });
                  else poser_refus(z.t('sc.objectif.refus'));
                }}
              />
            </div>
            <div class="champ">
              <label for={id_trame}>{z.t('sc.trame')}</label>
              <SelectTrame id={id_trame} choisie={props.scene.trame} changer={(trame) => void ch()({ trame })} />
            </div>
          </div>
        </div>
      </Show>
      <Show when={retrait()}>
        <Confirmation
          question={z.t('sc.retirer.question')}
          detail={props.scene.titre}
          confirmer={z.t('at.retirer')}
          oui={() => void retirer()}
          fermer={() => poser_retrait(false)}
        />
      </Show>
    </li>
  );
}

function Verifications(props: { scenes: SommaireScene[] }) {
  const z = utiliser_zarn();
  const v = () => verifier_scenes(props.scenes);
  const lignes = () =>
    (
      [
        ['sc.verif.sans_but', v().sans_but],
        ['sc.verif.sans_opposant', v().sans_opposant],
        ['sc.verif.sans_changement', v().sans_changement],
      ] as const
    ).filter(([, l]) => l.length > 0);
  const liste = (l: readonly string[]) => new Intl.ListFormat(z.langue(), { type: 'conjunction' }).format(l);
  return (
    <section class="boite sc-verifs" aria-labelledby="sc-verifs">
      <h2 id="sc-verifs">{z.t('sc.verifs')}</h2>
      <Show when={lignes().length > 0} fallback={<p>{z.t('sc.verif.tout')}</p>}>
        <ul>
          <For each={lignes()}>{([cle, l]) => <li>{z.t(cle, { liste: liste(l) })}</li>}</For>
        </ul>
      </Show>
    </section>
  );
}
