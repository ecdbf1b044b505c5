import { Show } from 'solid-js';
import { utiliser_zarn } from '../contexte';
import { ActionsNouvelle } from './actions';
import { etat_maj, version_a_annoncer, version_ignoree } from './verifications';

// The new-version notice of the shell, fed by the checks (the automatic ones start with the page).
export function AvisMaj() {
  const z = utiliser_zarn();
  // The updates section shows the same offer itself.
  const dans_section = () => {
    const r = z.route();
    return r.nom === 'Reglages' && r.section === 'maj';
  };
  const annonce = () => (dans_section() ? null : version_a_annoncer(etat_maj(), version_ignoree()));
  return (
    <Show when={annonce()} keyed>
      {(a) => (
        <section class="avis avis-maj" aria-labelledby="avis-maj-titre">
          <p class="avis-texte" id="avis-maj-titre" role="status">
            {z.t('maj.nouvelle', { version: a.version })}
          </p>
          <ActionsNouvelle version={a.version} lien={a.lien} installable={etat_maj()?.installable === true} />
        </section>
      )}
    </Show>
  );
}
