import { createMemo, Show } from 'solid-js';
import logo from '../logo.svg';
import { utiliser_zarn } from '../contexte';
import { parent, titre_ecran } from '../navigation';
import { ecrire_route } from '../routes';

// The header of every screen: the brand leads to the project list, "← Retour" one level up,
// "Réglages" to the settings.
export function Bandeau() {
  const z = utiliser_zarn();
  const haut = createMemo(() => parent(z.route()));
  return (
    <header class="bandeau">
      <a class="bandeau-marque" href="#/" aria-label={z.t('bandeau.marque_aria')}>
        <img class="bandeau-logo" src={logo} alt="" width="40" height="40" />
        <span class="bandeau-titre">Zarn</span>
      </a>
      <div class="bandeau-actions">
        <Show when={haut()}>
          {(p) => (
            <button
              type="button"
              class="discret bandeau-retour"
              title={z.t('bandeau.remonter', { nom: z.t(titre_ecran(p()) ?? 'ecran.accueil') })}
              onClick={() => {
                z.jouer_son(0);
                z.aller(p());
              }}
            >
              {z.t('bandeau.retour')}
            </button>
          )}
        </Show>
        <a
          class="bouton discret bandeau-reglages"
          href={ecrire_route({ nom: 'Reglages' })}
          aria-current={z.route().nom === 'Reglages' ? 'page' : undefined}
        >
          {z.t('bandeau.reglages')}
        </a>
      </div>
    </header>
  );
}
