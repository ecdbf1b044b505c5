import { createSignal, For, Show } from 'solid-js';
import type { EtatMonde } from '../api/campagne';
import { utiliser_zarn } from '../contexte';
import type { RouteDe } from '../routes';
import { stockage_local } from '../reglages/locaux';
import { monde_nouveau, pourcentage } from './affichage';
import { CarteBut } from './but';
import { cle_aide, cle_nom_monde, cle_titre, mission_par_cle, monde_par_numero, ouvrir_mission } from './catalogue';
import { AvecCampagne, Barre } from './composants';
import { charger_campagne } from './etat';

// The story mode's page, the campaign home on top: the next step, the six worlds and the goal.
export default function EcranHistoire(props: { route: RouteDe<'Histoire'> }) {
  const z = utiliser_zarn();
  const m = () => props.route.m;
  // The world just opened is counted at each load of the state here, not at each write.
  const [nouveau, poser_nouveau] = createSignal<number | null>(null);
  const etat = charger_campagne(m, (c) => poser_nouveau(monde_nouveau(stockage_local(), m(), c)));

  return (
    <section class="campagne">
      <h1>{z.t('ecran.histoire')}</h1>
      <AvecCampagne etat={etat}>
        {(c) => (
          <>
            <Prochaine m={m()} cle={c().prochaine} />
            <h2>{z.t('cp.campagne')}</h2>
            <p class="sous-titre">{z.t('cp.campagne_ligne')}</p>
            <ul class="cp-mondes" aria-label={z.t('cp.mondes')}>
              <For each={c().mondes}>{(monde) => <CarteMonde m={m()} monde={monde} nouveau={nouveau() === monde.numero} />}</For>
            </ul>
            <CarteBut m={m()} jour={c().jour} prendre={etat.prendre} />
          </>
        )}
      </AvecCampagne>
    </section>
  );
}

function Prochaine(props: { m: string; cle: string | null }) {
  const z = utiliser_zarn();
  const mission = () => (props.cle === null ? undefined : mission_par_cle(props.cle));
  return (
    <div class="boite cp-prochaine">
      <h2>{z.t('cp.prochaine')}</h2>
      <Show when={mission()} fallback={<p>{z.t('cp.tout_fait')}</p>}>
        {(mi) => (
          <>
            <p class="cp-prochaine-monde">{z.t('cp.monde_nom', { n: mi().monde.numero, nom: z.t(cle_nom_monde(mi().monde)) })}</p>
            <p class="cp-prochaine-titre">{z.t(cle_titre(mi().cle))}</p>
            <p class="detail">{z.t(cle_aide(mi().cle))}</p>
            <button
              type="button"
              class="pressable"
              onClick={() => {
                z.jouer_son(1);
                ouvrir_mission(z.aller, props.m, mi().cle);
              }}
            >
              {z.t('cp.lancer')}
            </button>
          </>
        )}
      </Show>
    </div>
  );
}

function CarteMonde(props: { m: string; monde: EtatMonde; nouveau: boolean }) {
  const z = utiliser_zarn();
  const cat = () => monde_par_numero(props.monde.numero);
  const nom = () => {
    const c = cat();
    return c ? z.t(cle_nom_monde(c)) : '';
  };
  return (
    <li>
      <button
        type="button"
        class="cp-monde"
        classList={{ 'cp-monde-ferme': !props.monde.ouvert }}
        disabled={!props.monde.ouvert}
        onClick={() => z.aller({ nom: 'MondeCampagne', m: props.m, monde: props.monde.numero })}
      >
        <span class="cp-glyphe" aria-hidden="true">
          {cat()?.glyphe}
        </span>
        <span class="cp-monde-n">{z.t('cp.monde_n', { n: props.monde.numero })}</span>
        <span class="cp-monde-nom">{nom()}</span>
        <Show when={props.nouveau}>
          <span class="cp-tampon">{z.t('cp.nouveau_monde')}</span>
        </Show>
        <Barre
          valeur={props.monde.faites}
          max={props.monde.total}
          pourcent={pourcentage(props.monde.faites, props.monde.total)}
          nom={z.t('cp.monde_n', { n: props.monde.numero })}
        />
        <span class="detail">{z.t('cp.cases', { faites: props.monde.faites, total: props.monde.total })}</span>
        <Show when={!props.monde.ouvert}>
          <span class="cp-verrou">{z.t('cp.verrou', { n: props.monde.numero - 1 })}</span>
        </Show>
      </button>
    </li>
  );
}
