import { For } from 'solid-js';
import { utiliser_zarn } from '../contexte';
import { raccourcis } from '../coquille/liste_raccourcis';

// The program's version, read at build time from the one place the C++ code keeps it.
declare const __ZARN_VERSION__: string;

// Sections made of fixed texts: keys that work everywhere, privacy, version and licences.
export function SectionClavier() {
  const z = utiliser_zarn();
  return (
    <table class="raccourcis">
      <thead>
        <tr>
          <th scope="col">{z.t('rg.clavier.touche')}</th>
          <th scope="col">{z.t('rg.clavier.action')}</th>
        </tr>
      </thead>
      <tbody>
        {/* Every key of the shell ("?" lists those that work where the author is), then Tab. */}
        <For
          each={[
            ...raccourcis(z.t, true),
            [z.t('rg.clavier.tab'), 'rg.clavier.tab.aide'] as [string, string],
            [z.t('rg.clavier.ctrl_m'), 'rg.clavier.ctrl_m.aide'] as [string, string],
          ]}
        >
          {([touches, cle]) => (
            <tr>
              <th scope="row">
                <kbd>{touches}</kbd>
              </th>
              <td>{z.t(cle)}</td>
            </tr>
          )}
        </For>
      </tbody>
    </table>
  );
}

export function SectionConfidentialite() {
  const z = utiliser_zarn();
  return (
    <ul class="engagements">
      <For each={['chez_toi', 'coffre', 'en_ligne', 'pistage']}>
        {(x) => (
          <li class="boite">
            <p class="engagement-titre">{z.t(`rg.conf.${x}`)}</p>
            <p class="aide">{z.t(`rg.conf.${x}.aide`)}</p>
          </li>
        )}
      </For>
    </ul>
  );
}

export function SectionApropos() {
  const z = utiliser_zarn();
  return (
    <>
      <p class="apropos-version">{z.t('rg.apropos.version', { version: __ZARN_VERSION__ })}</p>
      <p class="aide">{z.t('rg.apropos.licences')}</p>
    </>
  );
}
