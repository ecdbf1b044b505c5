import { createEffect, onCleanup, Show } from 'solid-js';
import { connecter_compte, type EtatCompte } from '../api/compte';
import { utiliser_zarn } from '../contexte';
import { ecrire_route } from '../routes';
import { utiliser_compte } from './etat';

// While signed in, the state is read again at this pace so that background syncs show; while a
// sync runs, faster.
const RELECTURE_CONNECTE_MS = 60_000;
const RELECTURE_EN_COURS_MS = 2_000;

export type EtatIndicateur = 'offre' | 'a_jour' | 'en_cours' | 'hors_ligne' | 'erreur' | null;

// What the header shows of the cloud account: nothing without a service, the sign-in offer while
// signed out (or waiting in the browser), otherwise how the account's sync stands.
export function etat_indicateur(e: EtatCompte | undefined): EtatIndicateur {
  if (!e || e.adresse === '') return null;
  if (!e.connecte) return 'offre';
  if (e.en_cours) return 'en_cours';
  if (e.erreur === 'hors_ligne') return 'hors_ligne';
  if (e.erreur !== null && e.erreur !== 'deja_en_cours') return 'erreur';
  return 'a_jour';
}

// The header's indicator of the cloud account; it leads to the account settings.
export function IndicateurCompte() {
  const z = utiliser_zarn();
  const compte = utiliser_compte();
  const etat = () => etat_indicateur(compte.lu());
  const lien = ecrire_route({ nom: 'Reglages', section: 'compte' });

  let minuterie: ReturnType<typeof setTimeout> | undefined;
  createEffect(() => {
    clearTimeout(minuterie);
    const e = etat();
    if (e !== null && e !== 'offre')
      minuterie = setTimeout(compte.relire, e === 'en_cours' ? RELECTURE_EN_COURS_MS : RELECTURE_CONNECTE_MS);
  });
  onCleanup(() => clearTimeout(minuterie));

  return (
    <Show when={etat()}>
      {(e) => (
        <Show
          when={e() !== 'offre'}
          fallback={
            <button
              type="button"
              class="discret compte-offre"
              title={z.t('compte.ind.offre_titre')}
              onClick={() => {
                z.jouer_son(0);
                if (!compte.lu()?.connexion_en_attente) void connecter_compte().then((r) => r.ok && compte.poser(r));
                z.aller({ nom: 'Reglages', section: 'compte' });
              }}
            >
              {z.t('compte.ind.offre')}
            </button>
          }
        >
          <a
            class="bouton discret compte-indicateur"
            data-etat={e()}
            href={lien}
            title={z.t('compte.ind.titre', { etat: z.t(`compte.ind.${e()}.long`), email: compte.lu()?.email ?? '' })}
          >
            <span class="compte-point" aria-hidden="true" />
            <span>{z.t(`compte.ind.${e()}`)}</span>
            <span class="sr-only">{` — ${z.t('compte.ind.titre', { etat: z.t(`compte.ind.${e()}.long`), email: compte.lu()?.email ?? '' })}`}</span>
          </a>
        </Show>
      )}
    </Show>
  );
}
