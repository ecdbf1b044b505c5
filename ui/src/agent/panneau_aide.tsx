// Help about the screen in a few sentences: it answers and acts on nothing. The exchange starts
// again on every new screen, and each question goes with the exchange so far.
import { createEffect, createMemo, createResource, createSignal, For, on, onCleanup, Show } from 'solid-js';
import { demander_aide, type EchangeAide } from '../api/agent';
import { utiliser_zarn } from '../contexte';
import { lieu } from '../coquille/lieu';
import { version_ecran } from '../coquille/rafraichir';
import { Refus } from '../coquille/refus';
import { est_bati } from '../navigation';
import { ecrire_route, projet_de } from '../routes';
import { traduire_si } from '../traduction';
import { Attente } from './attente';
import { situation } from './demande';
import { lieu_lu } from './lieux';
import { SansAgent } from './sans_agent';
import { ECHANGES_AIDE, groupe_suggestions } from './suggestions_aide';
import { TexteGras } from './texte_gras';
import { TetePanneau } from './tete_panneau';
import { SaisiePanneau } from './saisie_panneau';

interface Tour extends EchangeAide {
  proposes?: number;
}

export default function PanneauAide(props: { fermer: () => void }) {
  const z = utiliser_zarn();
  const [tours, poser_tours] = createSignal<Tour[]>([]);
  const [question, poser_question] = createSignal('');
  const [erreur, poser_erreur] = createSignal<string | null>(null);
  const [arret, poser_arret] = createSignal<AbortController | null>(null);
  const [nouvel_ecran, poser_nouvel_ecran] = createSignal(false);
  const fragment = createMemo(() => ecrire_route(z.route()));
  // What the help sees, read again when the screen changes or is rebuilt.
  const [vu] = createResource(
    () => `${fragment()} ${version_ecran()} ${lieu()}`,
    () => lieu_lu(z.route()),
  );

  // A new screen: the exchange starts again.
  createEffect(
    on(
      fragment,
      () => {
        arret()?.abort();
        poser_tours([]);
        poser_erreur(null);
        poser_nouvel_ecran(true);
      },
      { defer: true },
    ),
  );
  onCleanup(() => arret()?.abort());

  const suggestions = () => {
    const g = groupe_suggestions(z.route());
    return [1, 2, 3].map((i) => traduire_si(`aide.sug.${g}.${i}`, z.langue())).filter((q): q is string => q !== undefined);
  };

  const bible = () => {
    const m = projet_de(z.route());
    if (m === undefined) return null;
    const r = { nom: 'Bible' as const, m };
    return est_bati(r) ? ecrire_route(r) : null;
  };

  const demander = async (texte: string) => {
    const q = texte.trim();
    if (q === '' || arret()) return;
    const m = projet_de(z.route());
    const ici = fragment();
    const echanges = [...tours(), { de_l_auteur: true, texte: q }];
    poser_tours(echanges);
    poser_question('');
    poser_erreur(null);
    const controle = new AbortController();
    poser_arret(controle);
    z.jouer_son(8);
    const situation_ici = await situation(z.route());
    const r = await demander_aide(
      {
        manga_id: m === undefined ? null : Number(m),
        ...situation_ici,
        langue: z.langue(),
        echanges: echanges.slice(-ECHANGES_AIDE).map((e) => ({ de_l_auteur: e.de_l_auteur, texte: e.texte })),
      },
      controle.signal,
    );
    if (arret() === controle) poser_arret(null);
    if (controle.signal.aborted) {
      // Stopped by the author on this screen: the question goes back to the field, unanswered.
      if (fragment() === ici) {
        poser_tours(echanges.slice(0, -1));
        poser_question(q);
        poser_erreur(z.t('ag.arretee'));
      }
      return;
    }
    if (r.ok) {
      poser_tours([...echanges, { de_l_auteur: false, texte: r.valeur.texte, proposes: r.valeur.proposes }]);
      z.jouer_son(5);
    } else {
      poser_erreur(r.erreur.message);
      z.jouer_son(6);
    }
  };

  return (
    <section class="panneau panneau-aide" aria-labelledby="panneau-aide-titre">
      <TetePanneau id="panneau-aide-titre" titre={z.t('aide.titre')} fermer={props.fermer} />
      <div class="panneau-fil" aria-live="polite">
        <SansAgent />
        <Show when={nouvel_ecran()}>
          <p class="aide">{z.t('aide.nouvel_ecran')}</p>
        </Show>
        <p class="aide-vu">
          <span class="aide-vu-titre">{z.t('aide.je_vois')}</span>
          {vu()}
        </p>
        <Show when={tours().length === 0 && suggestions().length > 0}>
          <ul class="aide-suggestions">
            <For each={suggestions()}>
              {(s) => (
                <li>
                  <button type="button" class="discret" disabled={arret() !== null} onClick={() => void demander(s)}>
                    {s}
                  </button>
                </li>
              )}
            </For>
          </ul>
        </Show>
        <ol class="fil-agent">
          <For each={tours()}>
            {(t) => (
              <li class="replique">
                <Show when={!t.de_l_auteur} fallback={<p class="bulle-auteur">{t.texte}</p>}>
                  <div class="bulle-agent">
                    <p class="bulle-agent-texte">
                      <TexteGras texte={t.texte} />
                    </p>
                    <Show when={(t.proposes ?? 0) > 0}>
                      <p class="aide">
                        {z.t('aide.proposes', { n: t.proposes ?? 0 })}
                        <Show when={bible()}>{(h) => <a href={h()}>{z.t('aide.voir_bible')}</a>}</Show>
                      </p>
                    </Show>
                  </div>
                </Show>
              </li>
            )}
          </For>
        </ol>
        <Show when={arret()}>
          <Attente texte={z.t('aide.attente')} arreter={() => arret()?.abort()} />
        </Show>
        <Refus message={erreur()} />
      </div>
      <SaisiePanneau
        id="aide-question"
        libelle={z.t('aide.champ')}
        bouton={z.t('aide.envoyer')}
        valeur={question()}
        changer={poser_question}
        envoyer={() => void demander(question())}
        bloque={arret() !== null}
      />
    </section>
  );
}
