import { createUniqueId, For } from 'solid-js';
import { utiliser_zarn } from '../contexte';
import { projet_de } from '../routes';
import { Dialogue } from './dialogue';

// The keys that work here, shown by "?".
export function ListeRaccourcis(props: { fermer: () => void }) {
  const z = utiliser_zarn();
  const titre = createUniqueId();
  const lignes = (): Array<[string, string]> => [
    ...(projet_de(z.route()) !== undefined
      ? ([
          ['Alt + 0', 'rac.tableau'],
          ['Alt + 1', 'rac.histoire'],
          ['Alt + 2', 'rac.univers'],
          ['Alt + 3', 'rac.pouvoir'],
          ['Ctrl + K', 'rac.chercher'],
        ] as Array<[string, string]>)
      : []),
    ['?', 'rac.liste'],
    [z.t('rac.echap'), 'rac.fermer'],
    [z.t('rac.entree'), 'rac.envoyer'],
    [z.t('rac.maj_entree'), 'rac.ligne'],
  ];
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
