import { createEffect, createMemo, createSignal, lazy, on, Show, Suspense } from 'solid-js';
import logo from '../logo.svg';
import { fermer_recherche, ouvrir_recherche, recherche_ouverte } from '../bible/ouverture';
import { IndicateurCompte } from '../compte/indicateur';
import { utiliser_zarn } from '../contexte';
import { coquille_entiere } from './tardifs';
import { parent, titre_ecran } from '../navigation';
import { ecrire_route, projet_de, type Route } from '../routes';

// Loaded the first time the author searches, or throws an idea.
const RechercheProjet = lazy(() => import('../bible/recherche'));
const DialogueIdee = lazy(() => import('../atelier/jeter').then((m) => ({ default: m.DialogueIdee })));

// The header of every screen: the brand leads to the project list, "← Retour" one level up,
// inside a project "+ Idée" to the idea box and "Chercher" (Ctrl+K) to its search, "Réglages" to
// the settings. On a phone these four show as icons, their words kept for screen readers, so that
// the row keeps whole words with the account's state among them.
export function Bandeau() {
  const z = utiliser_zarn();
  // Settings opened from a project lead back to the screen they were opened on, not home.
  const [origine, poser_origine] = createSignal<Route | null>(null);
  createEffect(
    on(z.route, (r, avant) => {
      const reglages = (x: Route | undefined) => x?.nom === 'Reglages' || x?.nom === 'SavoirFaire';
      if (!reglages(r)) poser_origine(null);
      else if (avant && !reglages(avant) && projet_de(avant) !== undefined) poser_origine(avant);
    }),
  );
  const haut = createMemo(() => (z.route().nom === 'Reglages' && origine()) || parent(z.route()));
  const projet = createMemo(() => projet_de(z.route()));
  const [idee, poser_idee] = createSignal(false);
  // The search and the idea box belong to the screen they were opened on.
  createEffect(
    on(
      () => ecrire_route(z.route()),
      () => {
        fermer_recherche();
        poser_idee(false);
      },
      { defer: true },
    ),
  );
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
              <svg class="bandeau-icone" viewBox="0 0 24 24" aria-hidden="true">
                <path d="M19 12H5m6-6-6 6 6 6" />
              </svg>
              <span class="bandeau-mot">{z.t('bandeau.retour')}</span>
            </button>
          )}
        </Show>
        <Show when={projet()}>
          <button
            type="button"
            class="discret bandeau-idee"
            title={z.t('bandeau.idee_titre')}
            aria-haspopup="dialog"
            onClick={() => {
              z.jouer_son(0);
              poser_idee(true);
            }}
          >
            <svg class="bandeau-icone" viewBox="0 0 24 24" aria-hidden="true">
              <path d="M9 18h6m-5 3h4M12 3a6 6 0 0 0-3.6 10.8c.7.6 1.1 1.3 1.1 2.2h5c0-.9.4-1.6 1.1-2.2A6 6 0 0 0 12 3Zm0 4v5m-2.5-2.5h5" />
            </svg>
            <span class="bandeau-mot">{z.t('bandeau.idee')}</span>
          </button>
          <button
            type="button"
            class="discret bandeau-chercher"
            title={z.t('bandeau.chercher_titre')}
            aria-keyshortcuts="Control+K"
            aria-haspopup="dialog"
            onClick={() => {
              z.jouer_son(0);
              ouvrir_recherche();
            }}
          >
            <svg class="bandeau-icone" viewBox="0 0 24 24" aria-hidden="true">
              <circle cx="10.5" cy="10.5" r="6.5" />
              <path d="m15.5 15.5 5 5" />
            </svg>
            <span class="bandeau-mot">{z.t('bandeau.chercher')}</span>
          </button>
        </Show>
        {/* The account's state is read after the first screen (coquille/tardifs.ts). */}
        <Show when={coquille_entiere()}>
          <IndicateurCompte />
        </Show>
        <a
          class="bouton discret bandeau-reglages"
          href={ecrire_route({ nom: 'Reglages' })}
          aria-current={z.route().nom === 'Reglages' ? 'page' : undefined}
        >
          <svg class="bandeau-icone" viewBox="0 0 24 24" aria-hidden="true">
            <path d="M4 6h16M4 12h16M4 18h16" />
            <circle cx="9" cy="6" r="2.5" />
            <circle cx="15" cy="12" r="2.5" />
            <circle cx="8" cy="18" r="2.5" />
          </svg>
          <span class="bandeau-mot">{z.t('bandeau.reglages')}</span>
        </a>
      </div>
      <Show when={idee() && projet()} keyed>
        {(m) => (
          <Suspense>
            <DialogueIdee m={m} fermer={() => poser_idee(false)} />
          </Suspense>
        )}
      </Show>
      <Show when={recherche_ouverte() && projet()} keyed>
        {(m) => (
          <Suspense>
            <RechercheProjet m={m} />
          </Suspense>
        )}
      </Show>
    </header>
  );
}
