import { createSignal, For, onCleanup, Show } from 'solid-js';
import type { Arc } from '../api/personnages';
import { utiliser_zarn } from '../contexte';
import { traduire_nombre } from '../traduction';
import { lire_numero_chapitre, position_suivante, type ChapitreFrise, type Position } from './chronologie';

const LARGEURS = ['serree', 'normale', 'large'] as const;
type Largeur = (typeof LARGEURS)[number];
// Time each chapter stays on screen while the strip plays.
const TEMPS_CHAPITRE_MS = 1400;
// A longer story opens its strip with the arcs folded but the one shown: thousands of chapter
// buttons are no strip to read, and each arc opens with one touch.
const PLIER_AU_DELA = 300;

// The chronology strip: the arcs and their chapters in story order; a chapter shows the network
// as it stands there, the end shows it as the story leaves it. It plays chapter after chapter.
export function Frise(props: { arcs: Arc[]; chapitres: ChapitreFrise[]; position: Position; choisir: (p: Position) => void }) {
  const z = utiliser_zarn();
  const [replies, poser_replies] = createSignal<ReadonlySet<string>>(
    props.chapitres.length > PLIER_AU_DELA ? new Set(props.arcs.map((a) => a.id)) : new Set(),
  );
  const [largeur, poser_largeur] = createSignal<Largeur>('normale');
  const [saisie, poser_saisie] = createSignal('');
  const [refus, poser_refus] = createSignal<string | null>(null);
  const [lecture, poser_lecture] = createSignal(false);
  let minuterie: ReturnType<typeof setTimeout> | undefined;

  const total = () => props.chapitres.length;
  const courant = () => (props.position === null ? undefined : props.chapitres[props.position]);
  const arc_courant = () => courant()?.arc_id;

  const arreter = () => {
    clearTimeout(minuterie);
    minuterie = undefined;
    poser_lecture(false);
  };
  onCleanup(arreter);

  const avancer = () => {
    const suivante = position_suivante(props.position, total());
    if (suivante === undefined) return arreter();
    props.choisir(suivante);
    if (suivante === null) return arreter();
    minuterie = setTimeout(avancer, TEMPS_CHAPITRE_MS);
  };
  const jouer = () => {
    if (lecture()) return arreter();
    if (total() === 0) return;
    poser_lecture(true);
    z.jouer_son(4);
    // From the end, playing starts again at the first chapter.
    if (props.position === null) props.choisir(0);
    minuterie = setTimeout(avancer, TEMPS_CHAPITRE_MS);
  };

  const choisir = (p: Position) => {
    arreter();
    poser_refus(null);
    props.choisir(p);
  };

  const aller = () => {
    const n = lire_numero_chapitre(saisie(), total());
    if (n === null) {
      poser_refus(z.t('perso.frise.refus_numero', { n: total() }));
      z.jouer_son(6);
      return;
    }
    choisir(n - 1);
  };

  const texte_position = () => {
    const c = courant();
    return c ? z.t('perso.frise.position', { arc: c.arc_titre, n: c.numero, total: total() }) : z.t('perso.frise.fin');
  };

  const basculer_arc = (a: Arc) => {
    const s = new Set(replies());
    if (s.has(a.id)) s.delete(a.id);
    else s.add(a.id);
    poser_replies(s);
  };
  // The arc being shown is always open.
  const ouvert = (a: Arc) => a.id === arc_courant() || !replies().has(a.id);
  const etat_arc = (a: Arc) => {
    const nb = a.chapitres.length;
    const etat = a.id === arc_courant() ? 'courant' : replies().has(a.id) ? 'deplier' : 'replier';
    return traduire_nombre(`perso.frise.${etat}`, nb, { nb }, z.langue());
  };

  return (
    <section class="frise" aria-labelledby="frise-titre">
      <h2 id="frise-titre">{z.t('perso.frise.titre')}</h2>
      <Show when={props.arcs.length > 0} fallback={<p class="aide">{z.t('perso.frise.sans_arc')}</p>}>
        <div class="frise-outils">
          <button type="button" class="frise-lecture" disabled={total() === 0} aria-pressed={lecture()} onClick={jouer}>
            {z.t(lecture() ? 'perso.frise.pause' : 'perso.frise.lecture')}
          </button>
          <form
            class="frise-aller"
            onSubmit={(e) => {
              e.preventDefault();
              aller();
            }}
          >
            <label>
              <span>{z.t('perso.frise.aller')}</span>
              <input
                type="text"
                inputmode="numeric"
                data-brouillon="frise-aller"
                size="6"
                placeholder={z.t('perso.frise.plage', { n: total() })}
                value={saisie()}
                onInput={(e) => poser_saisie(e.currentTarget.value)}
                aria-describedby="frise-refus"
              />
            </label>
            <button type="submit" class="discret">
              {z.t('perso.frise.aller_bouton')}
            </button>
          </form>
          <div class="frise-largeurs" role="group" aria-label={z.t('perso.frise.largeur')}>
            <For each={LARGEURS}>
              {(l) => (
                <button type="button" class="discret" aria-pressed={largeur() === l} onClick={() => poser_largeur(l)}>
                  {z.t(`perso.frise.${l}`)}
                </button>
              )}
            </For>
          </div>
        </div>
        <p id="frise-refus" class="erreur" role="alert">
          {refus() ?? ''}
        </p>
        <div class="frise-bande" data-largeur={largeur()}>
          <ol class="frise-arcs">
            <For each={props.arcs}>
              {(a) => (
                <li class="frise-arc" data-courant={a.id === arc_courant() ? '' : undefined}>
                  <button
                    type="button"
                    class="frise-arc-titre discret"
                    aria-expanded={ouvert(a)}
                    disabled={a.id === arc_courant()}
                    onClick={() => basculer_arc(a)}
                  >
                    <span>{a.titre}</span>
                    <span class="detail">{etat_arc(a)}</span>
                  </button>
                  <Show when={a.chapitres.length > 0} fallback={<p class="aide">{z.t('perso.frise.arc_vide')}</p>}>
                    <Show when={ouvert(a)}>
                      <ol class="frise-chapitres">
                        <For each={props.chapitres.filter((c) => c.arc_id === a.id)}>
                          {(c) => (
                            <li>
                              <button
                                type="button"
                                class="frise-chapitre"
                                aria-pressed={courant()?.id === c.id}
                                aria-label={z.t('perso.frise.chapitre', { numero: c.numero, titre: c.titre })}
                                title={z.t('perso.frise.chapitre', { numero: c.numero, titre: c.titre })}
                                onClick={() => choisir(c.numero - 1)}
                              >
                                <span class="frise-numero">{c.numero}</span>
                                <span class="frise-chapitre-titre">{c.titre}</span>
                              </button>
                            </li>
                          )}
                        </For>
                      </ol>
                    </Show>
                  </Show>
                </li>
              )}
            </For>
            <li class="frise-arc">
              <button type="button" class="frise-chapitre frise-fin" aria-pressed={props.position === null} onClick={() => choisir(null)}>
                {z.t('perso.frise.fin_bouton')}
              </button>
            </li>
          </ol>
        </div>
        <p class="frise-position" aria-live="polite">
          {texte_position()}
        </p>
      </Show>
    </section>
  );
}
