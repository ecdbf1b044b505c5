import { createResource, createSignal, For, Show } from 'solid-js';
import type { Reponse } from '../api/client';
import {
  connecter_spotify,
  deconnecter_spotify,
  fixer_identifiant_spotify,
  lire_etat_spotify,
  lister_playlists,
  type EtatSpotify,
} from '../api/musique';
import { utiliser_zarn } from '../contexte';
import { AttenteConnexion, relire_tant_que } from '../coquille/attente_connexion';
import { traduire_si } from '../traduction';
import { commander, erreur_spotify, poser_erreur_spotify, poser_musique_en_pause } from './etat';
import { apres_soulignes } from '../coquille/apres_soulignes';

// Covers come only from the service's own picture hosts, which the page's content policy allows
// too; anything else is not shown.
const HOTES_IMAGES = /^https:\/\/(i\.scdn\.co|mosaic\.scdn\.co|image-cdn-[a-z]{2}\.spotifycdn\.com)\//;

export const image_sure = (adresse: string | null) => (adresse && HOTES_IMAGES.test(adresse) ? adresse : undefined);

export function message_musique(code: string, t: (c: string, v?: Record<string, string | number>) => string): string {
  return traduire_si(`musique.erreur.${code}`) ?? t('musique.erreur.autre', { code });
}

// The Spotify account: the application id when none is set, sign-in through the browser, the
// author's playlists (choosing one plays it), sign-out.
export function CompteSpotify() {
  const z = utiliser_zarn();
  const [etat, { mutate, refetch }] = createResource(() => lire_etat_spotify());
  const lu = (): EtatSpotify | undefined => {
    const r = etat.latest;
    return r?.ok ? r.valeur : undefined;
  };
  const connecte = () => lu()?.connecte === true;
  const [listes] = createResource(connecte, (oui) => (oui ? lister_playlists() : Promise.resolve(null)));
  const [occupe, poser_occupe] = createSignal(false);
  const [identifiant, poser_identifiant] = createSignal('');

  relire_tant_que(
    () => lu()?.connexion_en_attente === true,
    () => void refetch(),
  );

  const envoyer = async (action: () => Promise<Reponse<EtatSpotify>>) => {
    poser_occupe(true);
    const r = await action();
    poser_occupe(false);
    if (r.ok) {
      mutate(r);
      poser_erreur_spotify(r.valeur.erreur ? { code: r.valeur.erreur } : null);
    } else poser_erreur_spotify({ message: r.erreur.message });
    z.jouer_son(r.ok && r.valeur.erreur === null ? 1 : 6);
  };
  const jouer = async (id: string) => {
    poser_occupe(true);
    const ok = await commander('jouer', id);
    poser_occupe(false);
    if (ok) poser_musique_en_pause(false);
    z.jouer_son(ok ? 1 : 6);
  };
  const erreur = () => {
    const e = erreur_spotify();
    // The refused address is said once, with its variable, below.
    if (e?.code === 'adresse_refusee' && lu()?.adresse_refusee) return undefined;
    if (e?.code) return message_musique(e.code, z.t);
    return e?.message;
  };

  return (
    <div class="reglage musique-spotify">
      <Show when={etat.state === 'ready' || etat.state === 'refreshing'} fallback={<p class="ecran-attente">{z.t('commun.chargement')}</p>}>
        <Show when={etat.latest?.ok === false}>
          <p class="erreur" role="alert">
            {(etat.latest as { erreur: { message: string } }).erreur.message}
          </p>
        </Show>
        <Show when={erreur()}>
          {(m) => (
            <p class="erreur" role="alert">
              {m()}
            </p>
          )}
        </Show>
        <Show when={lu()?.adresse_refusee}>
          {(v) => (
            <p class="erreur adresse-refusee" role="status">
              {apres_soulignes(z.t('musique.spotify.adresse_refusee', { variables: v() }))}
            </p>
          )}
        </Show>
        <Show when={lu()}>
          {(e) => (
            <Show
              when={e().connecte}
              fallback={
                <>
                  <Show when={!e().disponible && e().adresse_refusee === null}>
                    <p class="aide">{z.t('musique.spotify.sans_id')}</p>
                  </Show>
                  <Show when={!e().identifiant_fixe}>
                    <form
                      class="musique-identifiant"
                      onSubmit={(ev) => {
                        ev.preventDefault();
                        void envoyer(() => fixer_identifiant_spotify(identifiant().trim()));
                      }}
                    >
                      <label class="champ" data-sans-brouillon>
                        <span>{z.t('musique.spotify.client_id')}</span>
                        <input
                          type="text"
                          autocomplete="off"
                          spellcheck={false}
                          maxLength={64}
                          value={identifiant()}
                          onInput={(ev) => poser_identifiant(ev.currentTarget.value)}
                          aria-describedby="musique-id-aide"
                        />
                      </label>
                      <p class="aide" id="musique-id-aide">
                        {z.t('musique.spotify.client_id.aide')}
                      </p>
                      <p class="aide">{z.t('musique.spotify.retour', { adresse: e().adresse_retour })}</p>
                      <button type="submit" class="discret" disabled={occupe()}>
                        {z.t('musique.spotify.enregistrer')}
                      </button>
                    </form>
                  </Show>
                  <AttenteConnexion
                    en_attente={e().connexion_en_attente}
                    lien={e().lien_connexion}
                    texte={z.t('musique.spotify.attente')}
                    ouvrir={z.t('musique.spotify.ouvrir_page')}
                  />
                  <Show when={e().disponible}>
                    <button type="button" disabled={occupe()} onClick={() => void envoyer(connecter_spotify)}>
                      {z.t('musique.spotify.connecter')}
                    </button>
                  </Show>
                </>
              }
            >
              <p class="musique-connecte">{z.t('musique.spotify.connecte')}</p>
              <section class="musique-playlists" aria-labelledby="musique-playlists-titre">
                <h4 id="musique-playlists-titre">{z.t('musique.spotify.playlists')}</h4>
                <Show when={!listes.loading} fallback={<p class="ecran-attente">{z.t('commun.chargement')}</p>}>
                  <Show when={listes.latest?.ok === false}>
                    <p class="erreur" role="alert">
                      {(listes.latest as { erreur: { message: string } }).erreur.message}
                    </p>
                  </Show>
                  <Show
                    when={(() => {
                      const l = listes.latest;
                      return l?.ok ? l.valeur : undefined;
                    })()}
                  >
                    {(l) => (
                      <>
                        <Show when={l().erreur}>
                          {(c) => (
                            <p class="erreur" role="alert">
                              {message_musique(c(), z.t)}
                            </p>
                          )}
                        </Show>
                        <Show when={l().playlists.length > 0} fallback={<p class="avis">{z.t('musique.spotify.aucune')}</p>}>
                          <ul class="musique-liste">
                            <For each={l().playlists}>
                              {(p) => (
                                <li>
                                  <button type="button" class="musique-playlist" disabled={occupe()} onClick={() => void jouer(p.id)}>
                                    <Show when={image_sure(p.image)} fallback={<span class="musique-pochette" aria-hidden="true" />}>
                                      {(src) => <img class="musique-pochette" src={src()} alt="" width="48" height="48" loading="lazy" />}
                                    </Show>
                                    <span class="musique-playlist-nom">{p.nom}</span>
                                    <span class="aide">{z.t('musique.spotify.morceaux', { nombre: p.morceaux })}</span>
                                  </button>
                                </li>
                              )}
                            </For>
                          </ul>
                        </Show>
                      </>
                    )}
                  </Show>
                </Show>
              </section>
              <button type="button" class="discret" disabled={occupe()} onClick={() => void envoyer(deconnecter_spotify)}>
                {z.t('musique.spotify.deconnecter')}
              </button>
            </Show>
          )}
        </Show>
      </Show>
    </div>
  );
}
