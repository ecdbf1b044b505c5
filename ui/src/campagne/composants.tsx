// Pieces shared by the campaign screens: the progress bar and the load states.
import { Match, Switch, type JSX } from 'solid-js';
import type { Campagne } from '../api/campagne';
import { utiliser_zarn } from '../contexte';
import { Introuvable } from '../coquille/introuvable';
import type { EtatEcran } from './etat';

export function Barre(props: { valeur: number; max: number; pourcent: number; nom: string }) {
  return (
    <div
      class="cp-barre"
      role="progressbar"
      aria-label={props.nom}
      aria-valuemin="0"
      aria-valuemax={props.max}
      aria-valuenow={Math.min(props.valeur, props.max)}
    >
      <span class="cp-barre-plein" style={{ width: `${props.pourcent}%` }} />
    </div>
  );
}

// The screen once the state is read; its loading, its refusal (with a retry) and a gone project.
export function AvecCampagne(props: { etat: EtatEcran; children: (c: () => Campagne) => JSX.Element }) {
  const z = utiliser_zarn();
  const erreur = () => {
    const r = props.etat.lu();
    return r && !r.ok ? r.erreur : undefined;
  };
  return (
    <Switch>
      <Match when={props.etat.campagne()}>{(c) => props.children(c)}</Match>
      <Match when={erreur()?.code === 'introuvable'}>
        <Introuvable />
      </Match>
      <Match when={erreur()}>
        {(e) => (
          <div>
            <p class="erreur" role="alert">
              {e().message}
            </p>
            <button type="button" class="discret" onClick={() => props.etat.recharger()}>
              {z.t('commun.reessayer')}
            </button>
          </div>
        )}
      </Match>
      <Match when={true}>
        <p class="ecran-attente">{z.t('commun.chargement')}</p>
      </Match>
    </Switch>
  );
}
