// Pieces shared by the campaign screens: the progress bar and the load states.
import type { JSX } from 'solid-js';
import type { Campagne } from '../api/campagne';
import { AvecLecture } from '../coquille/lecture';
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
  return (
    <AvecLecture lu={props.etat.lu} recharger={props.etat.recharger}>
      {props.children}
    </AvecLecture>
  );
}
