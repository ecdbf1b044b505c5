// The gap check of one group of the path, asked for by the author: the agent rereads the answers
// and names what is missing, vague or contradictory, as points and questions with their rule. It
// writes nothing in the author's place and changes nothing in the project.
import { createSignal, createUniqueId, For, Match, Show, Switch } from 'solid-js';
import { chercher_trous, type RemarqueTrous } from '../api/parcours';
import { utiliser_zarn } from '../contexte';
import { Refus } from '../coquille/refus';
import { Attente } from '../idees/attente';
import type { Id } from '../routes';
import { traduire_si } from '../traduction';
import { cle_methode, cle_principe, cle_titre_etape } from './lecons';

type EtatTrous = { genre: 'attente' } | { genre: 'lu'; remarques: RemarqueTrous[] };

export function Trous(props: { m: Id; volet: number }) {
  const z = utiliser_zarn();
  const titre = createUniqueId();
  const [etat, poser_etat] = createSignal<EtatTrous | null>(null);
  const [refus, poser_refus] = createSignal<string | null>(null);
  const chercher = async () => {
    const avant = etat();
    poser_refus(null);
    poser_etat({ genre: 'attente' });
    const r = await chercher_trous(props.m, props.volet);
    if (!r.ok) {
      poser_etat(avant);
      poser_refus(r.erreur.message);
      z.jouer_son(6);
      return;
    }
    poser_etat({ genre: 'lu', remarques: r.valeur.remarques });
    z.jouer_son(5);
  };
  // A rule the server filled from the path is said from this interface's own texts of the path.
  const regle = (x: RemarqueTrous) => {
    const l = z.langue();
    if (x.regle_de === null) return x.regle;
    if (x.regle_de === 'methode') return traduire_si(cle_methode(props.volet), l) ?? x.regle;
    const titre = traduire_si(cle_titre_etape(x.regle_de), l);
    const principe = traduire_si(cle_principe(x.regle_de), l);
    return titre !== undefined && principe !== undefined ? z.t('pc.trous.regle_lecon', { titre, principe }) : x.regle;
  };
  const remarques = () => {
    const e = etat();
    return e?.genre === 'lu' ? e.remarques : null;
  };
  return (
    <section class="boite pc-trous" aria-labelledby={titre} aria-busy={etat()?.genre === 'attente'}>
      <h3 id={titre}>{z.t('pc.trous.titre', { n: props.volet })}</h3>
      <p class="detail">{z.t('pc.trous.ligne')}</p>
      <Switch>
        <Match when={etat()?.genre === 'attente'}>
          <Attente texte={z.t('pc.trous.attente')} />
        </Match>
        <Match when={remarques()}>
          {(l) => (
            <div class="pc-trous-reponse">
              <p class="pc-trous-agent">{z.t('pc.trous.agent')}</p>
              <Show when={l().length > 0} fallback={<p>{z.t('pc.trous.aucun')}</p>}>
                <ul>
                  <For each={l()}>
                    {(x) => (
                      <li data-genre={x.genre}>
                        <p>
                          <strong>{z.t(`pc.trous.${x.genre}`)}</strong>
                          {x.texte}
                        </p>
                        <p class="detail">{z.t('pc.trous.regle', { regle: regle(x) })}</p>
                      </li>
                    )}
                  </For>
                </ul>
              </Show>
            </div>
          )}
        </Match>
      </Switch>
      <Show when={etat()?.genre !== 'attente'}>
        <button type="button" class="pressable" onClick={() => void chercher()}>
          {z.t('pc.trous.chercher')}
        </button>
      </Show>
      <Refus message={refus()} />
    </section>
  );
}
