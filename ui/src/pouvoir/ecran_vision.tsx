// The author's overall vision of the powers: four questions, one at a time, each of which can be
// passed. Every step is saved as it is left, so that nothing is lost on the way.
import { createSignal, createUniqueId, For, Match, Show, Switch } from 'solid-js';
import { enregistrer_vision, RELATIONS, type EtatPouvoir, type Vision } from '../api/pouvoir';
import { utiliser_zarn } from '../contexte';
import { decrire_ecran } from '../coquille/lieu';
import { ecrire_route, type RouteDe } from '../routes';
import { CadrePouvoir, etat_pouvoir, type EcrirePouvoir } from './etat';
import { ETAPES_VISION } from './guide';
import { lieu_vision } from './lieu';
import { Refus } from '../coquille/refus';
import { envoi_saisie } from './ligne_element';

export default function EcranVision(props: { route: RouteDe<'Vision'> }) {
  const z = utiliser_zarn();
  const m = () => props.route.m;
  const { lu, etat, ecrire, recharger } = etat_pouvoir(m);
  return (
    <section class="pouvoir">
      <h1>{z.t('ecran.pouvoir_vision')}</h1>
      <CadrePouvoir lu={lu} etat={etat} recharger={recharger}>
        {(e) => <Questions m={m()} etat={e()} ecrire={ecrire} />}
      </CadrePouvoir>
    </section>
  );
}

function Questions(props: { m: string; etat: EtatPouvoir; ecrire: EcrirePouvoir }) {
  const z = utiliser_zarn();
  const id = createUniqueId();
  const [i, poser_i] = createSignal(0);
  // The answers over the vision as this tab holds it (a save over one changed elsewhere is refused
  // and said, the answers kept).
  const f = envoi_saisie<Vision>(() => props.etat.vision);
  const vision = f.valeur;
  const poser_vision = (changer: (v: Vision) => Vision) => f.poser(changer(vision()));
  const etape = () => ETAPES_VISION[i()];
  decrire_ecran(() => lieu_vision(vision(), i()));
  const aller = async (suivante: number) => {
    const fini = suivante >= ETAPES_VISION.length;
    if (!(await f.envoyer((v) => props.ecrire(() => enregistrer_vision(props.m, { ...v, fini: fini || v.fini }))))) return;
    if (fini) z.aller({ nom: 'Pouvoir', m: props.m });
    else poser_i(suivante);
  };
  const texte = (cle: 'role' | 'ton' | 'theme') => (
    <textarea
      id={`${id}-r`}
      data-brouillon={`vision-${cle}`}
      rows="3"
      value={vision()[cle]}
      placeholder={z.t('pv.vision.exemple.' + cle)}
      onInput={(e) => poser_vision((v) => ({ ...v, [cle]: e.currentTarget.value }))}
    />
  );
  return (
    <form
      class="boite pv-pas"
      onSubmit={(e) => {
        e.preventDefault();
        void aller(i() + 1);
      }}
    >
      <p class="detail">{z.t('pv.guide.n_sur', { n: i() + 1, total: ETAPES_VISION.length })}</p>
      <Switch>
        <Match when={etape() === 'relation'}>
          <fieldset class="pv-choix">
            <legend class="pv-question-titre">{z.t('pv.vision.q.relation')}</legend>
            <For each={RELATIONS}>
              {(r) => (
                <label>
                  <input
                    type="radio"
                    name={`${id}-rel`}
                    checked={vision().relation === r}
                    onChange={() => poser_vision((v) => ({ ...v, relation: r }))}
                  />
                  {z.t(`pv.relation.${r}`)}
                </label>
              )}
            </For>
          </fieldset>
        </Match>
        <Match when={etape() !== 'relation' && (etape() as 'role' | 'ton' | 'theme')}>
          {(cle) => (
            <div class="champ">
              <label class="pv-question-titre" for={`${id}-r`}>
                {z.t(`pv.vision.q.${cle()}`)}
              </label>
              {texte(cle())}
            </div>
          )}
        </Match>
      </Switch>
      <Refus message={f.erreur()} />
      <div class="actions">
        <Show when={i() > 0}>
          <button type="button" class="discret" onClick={() => poser_i(i() - 1)}>
            {z.t('pv.guide.precedente')}
          </button>
        </Show>
        <button type="submit">{i() === ETAPES_VISION.length - 1 ? z.t('pv.vision.terminer') : z.t('pv.guide.suivante')}</button>
        <button
          type="button"
          class="discret"
          onClick={() => (i() === ETAPES_VISION.length - 1 ? void aller(ETAPES_VISION.length) : poser_i(i() + 1))}
        >
          {z.t('pv.vision.passer')}
        </button>
        <a class="bouton discret" href={ecrire_route({ nom: 'Pouvoir', m: props.m })}>
          {z.t('pv.guide.plus_tard')}
        </a>
      </div>
    </form>
  );
}
