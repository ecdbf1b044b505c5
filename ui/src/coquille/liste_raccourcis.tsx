import { createUniqueId, For } from 'solid-js';
import { utiliser_zarn } from '../contexte';
import { projet_de } from '../routes';
import { Dialogue } from './dialogue';

// Every key that works across Zarn: the keys as the author reads them, what they do, and
// whether they work only inside a project. "?" and the settings list them from here.
export function raccourcis(t: (cle: string) => string, dans_un_projet: boolean): Array<[string, string]> {
  const projet: Array<[string, string]> = [
    ['Alt + 0', 'rac.tableau'],
    ['Alt + 1', 'rac.histoire'],
    ['Alt + 2', 'rac.univers'],
    ['Alt + 3', 'rac.pouvoir'],
    // The control key has its own name on German keyboards.
    [t('rac.ctrl_k'), 'rac.chercher'],
  ];
  return [
    ...(dans_un_projet ? projet : []),
    ['?', 'rac.liste'],
    [t('rac.echap'), 'rac.fermer'],
    [t('rac.entree'), 'rac.envoyer'],
    [t('rac.maj_entree'), 'rac.ligne'],
  ];
}

// The keys that work here, shown by "?".
export function ListeRaccourcis(props: { fermer: () => void }) {
  const z = utiliser_zarn();
  const titre = createUniqueId();
  const lignes = () => raccourcis(z.t, projet_de(z.route()) !== undefined);
  return (
    <Dialogue titre={titre} fermer={props.fermer}>
      <h2 id={titre}>{z.t('rac.titre')}</h2>
      <dl class="liste-raccourcis">
        <For each={lignes()}>
          {([touches, cle]) => (
            <div>
              <dt>
                <kbd>{touches}</kbd>
              </dt>
              <dd>{z.t(cle)}</dd>
            </div>
          )}
        </For>
      </dl>
      <div class="actions">
        <button type="button" class="pressable" onClick={() => props.fermer()}>
          {z.t('rac.compris')}
        </button>
      </div>
    </Dialogue>
  );
}
