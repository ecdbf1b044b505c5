import { createResource, createSignal, onCleanup, Show } from 'solid-js';
import type { EtatMiseAJour, Nouveautes } from '../api/maj';
import { choisir_canal, lire_canal, lire_nouveautes, nouveautes_vues, telecharger_paquet } from '../api/maj';
import { utiliser_zarn } from '../contexte';
import { ActionsNouvelle } from '../maj/actions';
import { verifier, version_ignoree } from '../maj/verifications';
import { AUTRES_CLES, ecrire_cle, lire_autres_reglages, stockage_local } from './locaux';
import { apres_soulignes } from '../coquille/apres_soulignes';

declare const __ZARN_VERSION__: string;

// Presses on the version line that reveal the test channel, and how long the word stays.
export const APPUIS_CANAL = 7;
const DUREE_DEBLOQUE_MS = 3000;

type Verification = { etape: 'en_cours' } | { etape: 'faite'; etat: EtatMiseAJour } | { etape: 'erreur'; message: string };

// Updates: the version (whose line hides the test channel), a check on request with what it
// found, the interface package, what changed since the last update, and the automatic checks.
export function SectionMaj() {
  const z = utiliser_zarn();
  const stockage = stockage_local();
  const [verification, poser_verification] = createSignal<Verification | null>(null);
  const [auto, poser_auto] = createSignal(lire_autres_reglages(stockage).maj_auto);
  const [canal_visible, poser_canal_visible] = createSignal(lire_autres_reglages(stockage).maj_canal_visible);
  const [debloque, poser_debloque] = createSignal(false);
  const [canal, { mutate: poser_canal }] = createResource(canal_visible, (oui) => (oui ? lire_canal() : Promise.resolve(null)));
  const [nouveautes, { mutate: poser_nouveautes }] = createResource(() => lire_nouveautes());
  const [paquet, poser_paquet] = createSignal<'en_cours' | 'range' | 'echec' | null>(null);

  let appuis = 0;
  let minuterie: ReturnType<typeof setTimeout> | undefined;
  onCleanup(() => clearTimeout(minuterie));
  const appui_version = () => {
    if (canal_visible()) return;
    appuis += 1;
    if (appuis < APPUIS_CANAL) return;
    ecrire_cle(stockage, AUTRES_CLES.maj_canal_visible, 'oui');
    poser_canal_visible(true);
    z.jouer_son(5);
    poser_debloque(true);
    minuterie = setTimeout(() => poser_debloque(false), DUREE_DEBLOQUE_MS);
  };

  const verifier_maintenant = async () => {
    poser_verification({ etape: 'en_cours' });
    poser_paquet(null);
    const r = await verifier(false);
    poser_verification(r.ok ? { etape: 'faite', etat: r.valeur } : { etape: 'erreur', message: r.erreur.message });
  };

  const ranger_paquet = async () => {
    poser_paquet('en_cours');
    const r = await telecharger_paquet();
    const ok = r.ok && r.valeur;
    poser_paquet(ok ? 'range' : 'echec');
    z.jouer_son(ok ? 5 : 6);
  };

  const changer_canal = async (essai: boolean) => {
    const r = await choisir_canal(essai);
    if (r.ok) poser_canal(r);
  };

  const vu = async () => {
    const r = await nouveautes_vues();
    if (r.ok) poser_nouveautes({ ok: true, valeur: { quoi_de_neuf: null, retour: false } });
  };

  const faite = () => {
    const v = verification();
    return v?.etape === 'faite' ? v.etat : undefined;
  };
  const nouvelles = (): Nouveautes | undefined => {
    const r = nouveautes.latest;
    return r?.ok && (r.valeur.quoi_de_neuf || r.valeur.retour) ? r.valeur : undefined;
  };
  const titre_nouveautes = (q: NonNullable<Nouveautes['quoi_de_neuf']>) =>
    q.paquet === null
      ? z.t('maj.zarn_version', { version: q.version })
      : z.t('maj.zarn_interface', { version: q.version, numero: q.paquet });

  return (
    <>
      <Show when={nouvelles()}>
        {(n) => (
          <section class="reglage maj-nouveautes" aria-labelledby="maj-nouveautes">
            <h3 id="maj-nouveautes">{z.t('maj.quoi_de_neuf')}</h3>
            <Show when={n().retour}>
              <p class="avis">{z.t('maj.retour')}</p>
            </Show>
            <Show when={n().quoi_de_neuf}>
              {(q) => (
                <>
                  <p class="maj-titre-version">{titre_nouveautes(q())}</p>
                  <p class="maj-notes">{q().notes ?? z.t('maj.mis_a_jour')}</p>
                </>
              )}
            </Show>
            <button type="button" onClick={() => void vu()}>
              {z.t('maj.compris')}
            </button>
          </section>
        )}
      </Show>
      <section class="reglage" aria-labelledby="maj-version">
        <h3 id="maj-version">{z.t('maj.version')}</h3>
        {/* The version line: seven presses reveal the test channel. */}
        <button type="button" class="maj-ligne-version" onClick={appui_version}>
          {z.t('rg.apropos.version', { version: __ZARN_VERSION__ })}
        </button>
        <Show when={debloque()}>
          <p class="avis" role="status">
            {z.t('maj.debloque')}
          </p>
        </Show>
        <button type="button" disabled={verification()?.etape === 'en_cours'} onClick={() => void verifier_maintenant()}>
          {z.t('maj.verifier')}
        </button>
        <div class="maj-resultat" role="status">
          <Show when={verification()?.etape === 'en_cours'}>
            <p class="ecran-attente">{z.t('maj.verification')}</p>
          </Show>
          <Show when={verification()?.etape === 'erreur' && (verification() as { message: string }).message}>
            {(m) => <p class="erreur">{m()}</p>}
          </Show>
          <Show when={faite()}>
            {(e) => (
              <Show when={!e().echec} fallback={<p class="erreur">{z.t('maj.echec')}</p>}>
                <Show
                  when={e().configuree}
                  fallback={
                    <Show when={e().adresse_refusee} fallback={<p>{z.t('maj.non_configuree')}</p>}>
                      {(v) => <p class="erreur adresse-refusee">{apres_soulignes(z.t('maj.adresse_refusee', { variables: v() }))}</p>}
                    </Show>
                  }
                >
                  <Show when={e().nouvelle} fallback={<p>{z.t('maj.a_jour')}</p>}>
                    {(a) => (
                      <div class="maj-offre">
                        <p class="maj-titre-version">{z.t('maj.nouvelle', { version: a().version })}</p>
                        <Show when={a().notes}>{(notes) => <p class="maj-notes">{notes()}</p>}</Show>
                        <Show when={version_ignoree() === a().version}>
                          <p class="aide">{z.t('maj.ignoree')}</p>
                        </Show>
                        <ActionsNouvelle version={a().version} lien={a().lien} installable={e().installable} />
                      </div>
                    )}
                  </Show>
                </Show>
              </Show>
            )}
          </Show>
        </div>
        <Show when={faite()?.paquet}>
          {(p) => (
            <div class="maj-paquet">
              <Show when={!p().pret && paquet() !== 'range'} fallback={<p>{z.t('maj.paquet_pret')}</p>}>
                <p class="maj-titre-version">{z.t('maj.paquet', { numero: p().numero })}</p>
                <Show when={p().notes}>{(notes) => <p class="maj-notes">{notes()}</p>}</Show>
                <button type="button" disabled={paquet() === 'en_cours'} onClick={() => void ranger_paquet()}>
                  {z.t('maj.paquet_telecharger')}
                </button>
                <Show when={paquet() === 'echec'}>
                  <p class="erreur" role="alert">
                    {z.t('maj.paquet_echec')}
                  </p>
                </Show>
              </Show>
            </div>
          )}
        </Show>
      </section>
      <fieldset class="reglage">
        <legend>{z.t('maj.auto')}</legend>
        <label class="case">
          <input
            type="checkbox"
            checked={auto()}
            aria-describedby="maj-auto-aide"
            onChange={(e) => {
              poser_auto(e.currentTarget.checked);
              ecrire_cle(stockage, AUTRES_CLES.maj_auto, e.currentTarget.checked ? 'oui' : 'non');
            }}
          />
          <span>{z.t('maj.auto')}</span>
        </label>
        <p class="aide" id="maj-auto-aide">
          {z.t('maj.auto.aide')}
        </p>
      </fieldset>
      <Show when={canal_visible()}>
        <fieldset class="reglage">
          <legend>{z.t('maj.canal.titre')}</legend>
          <label class="case">
            <input
              type="checkbox"
              checked={canal.latest?.ok === true && canal.latest.valeur.essai}
              disabled={canal.latest?.ok !== true}
              aria-describedby="maj-canal-aide"
              onChange={(e) => void changer_canal(e.currentTarget.checked)}
            />
            <span>{z.t('maj.canal')}</span>
          </label>
          <p class="aide" id="maj-canal-aide">
            {z.t('maj.canal.aide')}
          </p>
        </fieldset>
      </Show>
    </>
  );
}
