// Writing one scene: its text, saved as it is written with the author's day (the day's tally
// rises with it), the word count against the goal, a reminder of the plan, and the timer.
import { createResource, createSignal, For, onCleanup, onMount, Show } from 'solid-js';
import { ecrire_texte_scene, lire_scene, LONGUEUR_TEXTE_SCENE, QUESTIONS_SCENE, type Scene } from '../api/scenes';
import { cle_titre } from '../campagne/catalogue';
import { charger_campagne } from '../campagne/etat';
import { jour_local } from '../campagne/jour';
import { utiliser_zarn } from '../contexte';
import type { RouteDe } from '../routes';
import { brouillon_revenu, brouillon_tient, oublier_brouillons } from '../ponts';
import { AvecLecture } from '../coquille/lecture';
import { avec_ecriture, decrire_ecran } from '../coquille/lieu';
import { ETAPES } from '../atelier/progres';
import { ConflitTexte, joindre_textes, type ChoixConflit, type RaisonConflit } from './conflit';
import { Minuteur } from './minuteur';
import { compte_mots, compter_mots, nombre } from './mots';
import { autosauvegarde, CONFLIT } from './sauvegarde';
import { noter_texte_perdu, oublier_texte_perdu, texte_perdu } from './texte_perdu';

// A pause this long in typing saves the text.
const PAUSE_MS = 1200;
// The count shown follows the text a little after the keys, so that a long scene types freely.
const RECOMPTE_MS = 250;

export default function EcranScene(props: { route: RouteDe<'Scene'> }) {
  const [lu, { refetch }] = createResource(
    () => [props.route.m, props.route.id] as const,
    ([m, id]) => lire_scene(m, id),
  );
  const campagne = charger_campagne(() => props.route.m);
  return (
    <section class="sc-ecriture">
      <AvecLecture lu={lu} recharger={() => void refetch()}>
        {(scene) => (
          <Show when={scene()} keyed>
            {(s) => <Ecriture m={props.route.m} scene={s} mots_du_jour={() => campagne.campagne()?.jour.mots} />}
          </Show>
        )}
      </AvecLecture>
    </section>
  );
}

function Ecriture(props: { m: string; scene: Scene; mots_du_jour: () => number | undefined }) {
  const z = utiliser_zarn();
  const [mots, poser_mots] = createSignal(props.scene.mots);
  // The text as of the last count: the sentence follows the writing without a copy at every key.
  const [ecrit, poser_ecrit] = createSignal(props.scene.texte);
  decrire_ecran(() => avec_ecriture(`Mode Histoire : écriture de la scène « ${props.scene.titre} ».`, ecrit()));
  // Words the saves of this visit added to the day, over what the campaign said at the start.
  const [gagnes, poser_gagnes] = createSignal(0);
  let mots_gardes = props.scene.mots;
  // The stored text's version the text on screen is typed over (the field says it, so that its
  // draft keeps it), and the scene as stored elsewhere once a save found that it moved (two tabs,
  // another device) or a draft came back typed over another text than the stored one.
  const [version, poser_version] = createSignal(props.scene.version);
  const [autre, poser_autre] = createSignal<{ scene: Scene; raison: RaisonConflit } | null>(null);
  // After a refused save: whether the drafts hold the text on screen (one past their limit is in
  // none), and whether the scene is simply too long for the server, which no retry changes.
  const [apres_refus, poser_apres_refus] = createSignal({ brouillon: false, trop_longue: false });
  // A text of this scene that was too long to save, on screen when the page was left.
  const [perdu, poser_perdu] = createSignal(texte_perdu(props.m, props.scene.id));
  let zone!: HTMLDivElement;
  let champ!: HTMLTextAreaElement;
  let recompte: ReturnType<typeof setTimeout> | undefined;

  const sauvegarde = autosauvegarde({
    delai: PAUSE_MS,
    garde: props.scene.texte,
    lire: () => champ.value,
    envoyer: async (texte) => {
      const r = await ecrire_texte_scene(props.m, props.scene.id, texte, jour_local(), version());
      if (!r.ok && r.erreur.code === 'texte_change') {
        const lu = await lire_scene(props.m, props.scene.id);
        if (!lu.ok) return lu.erreur.message;
        poser_autre({ scene: lu.valeur, raison: 'ailleurs' });
        return CONFLIT;
      }
      if (!r.ok) {
        const trop_longue = r.erreur.code === 'trop_grand';
        const brouillon = brouillon_tient(champ);
        if (trop_longue && !brouillon) noter_texte_perdu(props.m, props.scene.id);
        poser_apres_refus({ brouillon, trop_longue });
        return trop_longue ? z.t('sc.ecriture.trop_longue', { n: nombre(LONGUEUR_TEXTE_SCENE, z.langue()) }) : r.erreur.message;
      }
      poser_version(r.valeur.version);
      oublier_texte_perdu(props.m, props.scene.id);
      poser_perdu(false);
      // The server adds to the day only the words gained over the stored text.
      poser_gagnes((g) => g + Math.max(0, r.valeur.mots - mots_gardes));
      mots_gardes = r.valeur.mots;
      return null;
    },
    // The draft has served once the text on screen is the one saved.
    gardee: (texte) => {
      if (champ.value === texte) oublier_brouillons(zone);
    },
  });

  onMount(() => {
    champ.value = props.scene.texte;
  });
  onCleanup(() => {
    clearTimeout(recompte);
    if (sauvegarde.etat().genre === 'attente') void sauvegarde.envoyer();
  });
  const taper = () => {
    // A draft put back by the drafts script saves itself only over the text it was typed over
    // (a reload, a screen drawn again); over another (the author left while asked, or wrote in a
    // tab since closed) the author is asked as after a refused save, the draft's base becoming
    // the text on screen's.
    const revenu = brouillon_revenu(champ);
    if (revenu && revenu.sur !== version()) {
      poser_version(revenu.sur ?? '');
      poser_autre({ scene: props.scene, raison: 'brouillon' });
      sauvegarde.attendre_choix();
    } else sauvegarde.changer();
    clearTimeout(recompte);
    recompte = setTimeout(() => {
      poser_mots(compter_mots(champ.value));
      poser_ecrit(champ.value);
    }, RECOMPTE_MS);
  };
  // The author's choice after a conflict; the scene then saves over the text stored now.
  const choisir = (c: ChoixConflit) => {
    const a = autre()?.scene;
    if (!a) return;
    if (c !== 'mien') {
      champ.value = c === 'autre' ? a.texte : joindre_textes(champ.value, a.texte);
      poser_mots(compter_mots(champ.value));
      poser_ecrit(champ.value);
      // The text put aside keeps no draft that would come back over the one chosen.
      if (c === 'autre') oublier_brouillons(zone);
    }
    poser_version(a.version);
    mots_gardes = a.mots;
    poser_autre(null);
    champ.focus();
    void sauvegarde.reprendre(a.texte);
  };

  const compte = () => compte_mots(mots(), props.scene.objectif_mots);
  const statut = () => {
    const e = sauvegarde.etat();
    if (e.genre === 'envoi') return z.t('sc.ecriture.envoi');
    if (e.genre === 'garde') return z.t('sc.ecriture.garde');
    return '';
  };
  const refus = () => {
    const e = sauvegarde.etat();
    return e.genre === 'refus' ? e.texte : null;
  };

  return (
    <>
      <button type="button" class="discret" onClick={() => z.aller({ nom: 'Scenes', m: props.m })}>
        {z.t('sc.retour')}
      </button>
      <h1>{props.scene.titre}</h1>
      <div class="sc-compteurs">
        <span class="sc-mots">
          {z.t('sc.mots', { n: nombre(compte().mots, z.langue()), objectif: nombre(compte().objectif, z.langue()) })}
        </span>
        <Show when={props.mots_du_jour() !== undefined}>
          <span class="sc-jour">{z.t('sc.ecriture.jour', { n: nombre((props.mots_du_jour() ?? 0) + gagnes(), z.langue()) })}</span>
        </Show>
        <span class="sc-statut" role="status">
          {statut()}
        </span>
      </div>
      <Show when={compte().atteint}>
        <p class="sc-atteint apparait">{z.t('sc.ecriture.atteint')}</p>
      </Show>
      <Show when={perdu() && !refus()}>
        <p class="aide sc-perdu" role="status">
          {z.t('sc.ecriture.perdu')}
        </p>
      </Show>
      <Show when={refus()}>
        {(t) => (
          <div class="sc-refus" role="alert">
            <p class="erreur">{t()}</p>
            <p class="aide">{z.t(apres_refus().brouillon ? 'sc.ecriture.refus_garde' : 'sc.ecriture.refus_sans_brouillon')}</p>
            <Show when={!apres_refus().trop_longue}>
              <button type="button" class="discret" onClick={() => void sauvegarde.envoyer()}>
                {z.t('commun.reessayer')}
              </button>
            </Show>
          </div>
        )}
      </Show>
      <Show when={autre()}>{(a) => <ConflitTexte autre={a().scene.texte} raison={a().raison} choisir={choisir} />}</Show>
      <div ref={zone} class="sc-zone">
        <label for="texte-scene">{z.t('sc.ecriture.texte')}</label>
        <textarea
          ref={champ}
          id="texte-scene"
          class="sc-texte"
          placeholder={z.t('sc.ecriture.placeholder')}
          spellcheck={true}
          data-brouillon-sur={version()}
          onInput={taper}
        />
      </div>
      <div class="sc-cote">
        <details class="boite sc-rappel">
          <summary>{z.t('sc.rappel')}</summary>
          <dl>
            <For each={QUESTIONS_SCENE}>
              {(q) => (
                <>
                  <dt>{z.t(`sc.q.${q}`)}</dt>
                  <dd>{props.scene[q].trim() || z.t('sc.rappel.vide')}</dd>
                </>
              )}
            </For>
            <dt>{z.t('sc.trame')}</dt>
            <dd>
              {props.scene.trame === ''
                ? z.t('sc.pas_encore')
                : ETAPES.includes(props.scene.trame)
                  ? z.t(cle_titre(props.scene.trame))
                  : props.scene.trame}
            </dd>
          </dl>
        </details>
        <Minuteur />
      </div>
    </>
  );
}
