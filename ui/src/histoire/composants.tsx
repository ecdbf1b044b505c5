// Pieces shared by the story screens: the load states of the map, the error area of a refused
// write, and the confirmation before a removal.
import { Match, Show, Switch, type JSX } from 'solid-js';
import type { ErreurApi } from '../api/client';
import type { Monde } from '../api/histoire';
import { utiliser_zarn } from '../contexte';
import { Dialogue } from '../coquille/dialogue';
import { Introuvable } from '../coquille/introuvable';
import type { EtatMonde } from './etat';

export function Chargement(props: { erreur: ErreurApi | undefined; recharger: () => void; children: JSX.Element; pret: boolean }) {
  const z = utiliser_zarn();
  return (
    <Switch>
      <Match when={props.pret}>{props.children}</Match>
      <Match when={props.erreur?.code === 'introuvable'}>
        <Introuvable />
      </Match>
      <Match when={props.erreur}>
        {(e) => (
          <div>
            <p class="erreur" role="alert">
              {e().message}
            </p>
            <button type="button" class="discret" onClick={() => props.recharger()}>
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

// The screen once the map is read.
export function AvecMonde(props: { etat: EtatMonde; children: (m: () => Monde) => JSX.Element }) {
  return (
    <Chargement erreur={props.etat.erreur_lecture()} recharger={props.etat.recharger} pret={props.etat.monde() !== undefined}>
      {props.children(() => props.etat.monde()!)}
    </Chargement>
  );
}

// The refused write's sentence, where the screen shows its errors.
export function ErreurEcriture(props: { message: string | null }) {
  return (
    <div class="hi-erreur" aria-live="assertive">
      <Show when={props.message}>
        {(m) => (
          <p class="erreur" role="alert">
            {m()}
          </p>
        )}
      </Show>
    </div>
  );
}

// Nothing is sent before the author confirms; Escape or "Annuler" closes without sending.
export function ConfirmerRetrait(props: { nom: string; confirmer: () => void; fermer: () => void }) {
  const z = utiliser_zarn();
  return (
    <Dialogue fermer={props.fermer} titre="retrait-titre">
      <p id="retrait-titre">{z.t('plan.retirer_question', { nom: props.nom })}</p>
      <div class="actions">
        <button type="button" class="discret" onClick={() => props.fermer()}>
          {z.t('commun.annuler')}
        </button>
        <button type="button" onClick={() => props.confirmer()}>
          {z.t('plan.retirer')}
        </button>
      </div>
    </Dialogue>
  );
}
