// Pieces shared by the story screens: the load states of the map, the confirmation before a
// removal and the drop targets.
import { createSignal, Show, type JSX } from 'solid-js';
import type { Monde } from '../api/histoire';
import { utiliser_zarn } from '../contexte';
import { Dialogue } from '../coquille/dialogue';
import type { Glissement } from '../coquille/glisser';
import { AvecLecture } from '../coquille/lecture';
import type { EtatMonde } from './etat';

// The screen once the map is read (the map shown, kept across writes).
export function AvecMonde(props: { etat: EtatMonde; children: (m: () => Monde) => JSX.Element }) {
  const lu = () => {
    const m = props.etat.monde();
    return m ? { ok: true as const, valeur: m } : props.etat.lu();
  };
  return (
    <AvecLecture lu={lu} recharger={props.etat.recharger}>
      {props.children}
    </AvecLecture>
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

// A list item that takes a drop of what its list drags, and shows it while that is over it.
export function CibleDepot(props: {
  glisse: Glissement<string>;
  depot: (valeur: string) => void;
  children: JSX.Element;
  chapitre?: string;
}) {
  const [survol, poser_survol] = createSignal(false);
  return (
    <li
      classList={{ 'hi-survol': survol() }}
      data-chapitre={props.chapitre}
      onDragOver={(e) => {
        if (!props.glisse.accepte(e)) return;
        e.preventDefault();
        poser_survol(true);
      }}
      onDragLeave={() => poser_survol(false)}
      onDrop={(e) => {
        poser_survol(false);
        const v = props.glisse.prendre(e);
        if (v === null) return;
        e.preventDefault();
        props.depot(v);
      }}
    >
      {props.children}
    </li>
  );
}
