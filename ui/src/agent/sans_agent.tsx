import { createResource, Show } from 'solid-js';
import { lire_sante } from '../api/ia';
import { utiliser_zarn } from '../contexte';
import { ecrire_route } from '../routes';

// Said before the author asks anything: no model is linked, so the requests that need one will
// be refused. What runs without a model still works.
export function SansAgent() {
  const z = utiliser_zarn();
  const [sante] = createResource(lire_sante);
  const absent = () => {
    const s = sante();
    return s?.ok === true && !s.valeur.agent_disponible;
  };
  return (
    <Show when={absent()}>
      <p class="aide sans-agent">
        {z.t('erreur.cle_agent')} <a href={ecrire_route({ nom: 'Reglages', section: 'ia' })}>{z.t('ag.relier')}</a>
      </p>
    </Show>
  );
}
