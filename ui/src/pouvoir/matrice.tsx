// How the systems meet: one row per system acting, one column per system acted on. A cell opens
// the choice of what the first does to the second.
import { createSignal, createUniqueId, For, Index, Show } from 'solid-js';
import { NATURES_INTERACTION, poser_interaction, type EtatPouvoir, type NatureInteraction } from '../api/pouvoir';
import { utiliser_zarn } from '../contexte';
import { Dialogue } from '../coquille/dialogue';
import type { EcrirePouvoir } from './etat';
import { matrice, SIGNES_INTERACTION, type CaseMatrice } from './schemas';
import { Refus } from '../coquille/refus';
import { envoi_saisie } from './ligne_element';

export function Matrice(props: { m: string; etat: EtatPouvoir; ecrire: EcrirePouvoir }) {
  const z = utiliser_zarn();
  const [ouverte, ouvrir] = createSignal<CaseMatrice | null>(null);
  const nom = (id: string) => props.etat.systemes.find((s) => s.id === id)?.nom ?? '?';
  const cases = () => matrice(props.etat.systemes, props.etat.interactions);
  // The pair as the state holds it now (the dialog's form writes over it).
  const actuelle = (c: CaseMatrice) =>
    cases()
      .flat()
      .find((x) => x.de === c.de && x.vers === c.vers) ?? c;
  return (
    <div class="pv-matrice" id="pv-matrice">
      <Show when={props.etat.systemes.length >= 2} fallback={<p class="detail">{z.t('pv.matrice.seul')}</p>}>
        <div class="pv-defile">
          <table>
            <caption class="detail">{z.t('pv.matrice.sens')}</caption>
            <thead>
              <tr>
                <td />
                <For each={props.etat.systemes}>{(s) => <th scope="col">{s.nom}</th>}</For>
              </tr>
            </thead>
            <tbody>
              <Index each={cases()}>
                {(ligne, i) => (
                  <tr>
                    <th scope="row">{props.etat.systemes[i]?.nom}</th>
                    <Index each={ligne()}>
                      {(c) => (
                        <td>
                          <Show when={c().nature} fallback={<span class="pv-diagonale" aria-hidden="true" />}>
                            {(n) => (
                              <button
                                type="button"
                                class="discret pv-case"
                                data-nature={n()}
                                aria-label={`${z.t('pv.matrice.question', { de: nom(c().de), vers: nom(c().vers) })} ${z.t(`pv.interaction.${n()}`)}`}
                                title={c().note || z.t(`pv.interaction.${n()}`)}
                                onClick={() => ouvrir(c())}
                              >
                                {SIGNES_INTERACTION[n()]}
                              </button>
                            )}
                          </Show>
                        </td>
                      )}
                    </Index>
                  </tr>
                )}
              </Index>
            </tbody>
          </table>
        </div>
        <ul class="pv-legende">
          <For each={NATURES_INTERACTION}>
            {(n) => (
              <li>
                <span aria-hidden="true">{SIGNES_INTERACTION[n]}</span> {z.t(`pv.interaction.${n}`)}
              </li>
            )}
          </For>
        </ul>
      </Show>
      <Show when={ouverte()}>
        {(c) => (
          <ChoixInteraction
            m={props.m}
            case={c()}
            actuelle={() => actuelle(c())}
            de={nom(c().de)}
            vers={nom(c().vers)}
            ecrire={props.ecrire}
            fermer={() => ouvrir(null)}
          />
        )}
      </Show>
    </div>
  );
}

function ChoixInteraction(props: {
  m: string;
  case: CaseMatrice;
  actuelle: () => CaseMatrice;
  de: string;
  vers: string;
  ecrire: EcrirePouvoir;
  fermer: () => void;
}) {
  const z = utiliser_zarn();
  const titre = createUniqueId();
  const f = envoi_saisie(() => {
    const c = props.actuelle();
    return { nature: (c.nature ?? 'aucune') as NatureInteraction, note: c.note, version: c.version };
  });
  const nature = () => f.valeur().nature;
  const note = () => f.valeur().note;
  const enregistrer = async (e: SubmitEvent) => {
    e.preventDefault();
    const ok = await f.envoyer((v) =>
      props.ecrire(() => poser_interaction(props.m, props.case.de, props.case.vers, v.nature, v.note, v.version)),
    );
    if (ok) props.fermer();
  };
  return (
    <Dialogue fermer={props.fermer} titre={titre}>
      <form onSubmit={(e) => void enregistrer(e)}>
        <h2 id={titre}>{z.t('pv.matrice.question', { de: props.de, vers: props.vers })}</h2>
        <fieldset class="pv-choix">
          <legend class="sr-only">{z.t('pv.matrice.nature')}</legend>
          <For each={NATURES_INTERACTION}>
            {(n) => (
              <label>
                <input type="radio" name={`${titre}-n`} value={n} checked={nature() === n} onChange={() => f.changer('nature', n)} />
                <span aria-hidden="true">{SIGNES_INTERACTION[n]}</span> {z.t(`pv.interaction.${n}`)}
              </label>
            )}
          </For>
        </fieldset>
        <div class="champ">
          <label for={`${titre}-note`}>{z.t('pv.matrice.note')}</label>
          <textarea
            id={`${titre}-note`}
            data-brouillon={`interaction-${props.case.de}-${props.case.vers}-note`}
            rows="2"
            maxLength={500}
            value={note()}
            onInput={(e) => f.changer('note', e.currentTarget.value)}
          />
        </div>
        <Refus message={f.erreur()} />
        <div class="actions">
          <button type="submit">{z.t('pv.enregistrer')}</button>
          <button type="button" class="discret" onClick={() => props.fermer()}>
            {z.t('commun.annuler')}
          </button>
        </div>
      </form>
    </Dialogue>
  );
}
