// The agent's know-how, read only: every skill document the agent may be given, with when it is
// used and its whole text, so that the author knows what the agent has been told.
import { createResource, createUniqueId, For } from 'solid-js';
import { lire_savoir_faire } from '../api/bible';
import { utiliser_zarn } from '../contexte';
import { AvecLecture } from '../coquille/lecture';

export default function EcranSavoirFaire() {
  const z = utiliser_zarn();
  const [lu, { refetch }] = createResource(lire_savoir_faire);
  return (
    <section class="memoire savoir-faire">
      <h1>{z.t('bi.sf.titre')}</h1>
      <p class="sous-titre">{z.t('bi.sf.accroche')}</p>
      <AvecLecture lu={lu} recharger={() => void refetch()}>
        {(liste) => (
          <ul class="bi-savoirs">
            <For each={liste()}>
              {(s) => {
                const id = createUniqueId();
                return (
                  <li class="boite bi-savoir" aria-labelledby={id}>
                    <h2 id={id}>{s.nom}</h2>
                    <p>{s.description}</p>
                    <p class="aide">
                      <strong>{z.t('bi.sf.quand')}</strong> {s.quand}
                    </p>
                    <details>
                      <summary>{z.t('bi.sf.contenu')}</summary>
                      <pre class="bi-contenu">{s.contenu}</pre>
                    </details>
                  </li>
                );
              }}
            </For>
          </ul>
        )}
      </AvecLecture>
    </section>
  );
}
