import { createUniqueId } from 'solid-js';
import { utiliser_zarn } from '../contexte';
import { Dialogue } from './dialogue';

// A question before something goes: what is at stake, the confirming button and "Annuler" (or
// the screen's own words for keeping things).
export function Confirmation(props: {
  question: string;
  detail: string;
  confirmer: string;
  garder?: string;
  oui: () => void;
  fermer: () => void;
}) {
  const z = utiliser_zarn();
  const titre = createUniqueId();
  return (
    <Dialogue titre={titre} fermer={props.fermer}>
      <h2 id={titre}>{props.question}</h2>
      <p>{props.detail}</p>
      <div class="actions">
        <button type="button" class="pressable" onClick={() => props.oui()}>
          {props.confirmer}
        </button>
        <button type="button" class="discret" onClick={() => props.fermer()}>
          {props.garder ?? z.t('commun.annuler')}
        </button>
      </div>
    </Dialogue>
  );
}
