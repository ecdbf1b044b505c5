import { createResource, createSignal, For, Show } from 'solid-js';
import type { ErreurApi, Reponse } from '../api/client';
import {
  conflits_vus_google,
  connecter_google,
  deconnecter_google,
  effacer_google_en_ligne,
  entrer_cle_google,
  lire_cle_google,
  lire_google,
  lister_copies_google,
  recuperer_copie_google,
  reporter_accueil_google,
  reveiller_google,
  synchroniser_google,
  type CopieProjet,
  type EtatGoogle,
} from '../api/google';
import { EntreeCle, MontrerCle } from '../compte/cle';
import { conseil_google, demander_cle_google, google_a_relire, mots_refuses, statut_google, vue_google } from '../compte/google';
import { ImagesARemplacer } from '../compte/images';
import type { ImageLaisseeVide } from '../api/mangas';
import { date_ms, jour_ms, message_code, taille_lisible } from '../compte/textes';
import { utiliser_zarn } from '../contexte';
import { AttenteConnexion, relire_tant_que } from '../coquille/attente_connexion';
import { Confirmation } from '../coquille/confirmation';
import { ImagesVides } from '../coquille/images_vides';
import { utiliser_projets } from '../projets';
import { ecrire_route, type Id } from '../routes';
import { traduire_si } from '../traduction';
import { apres_soulignes } from '../coquille/apres_soulignes';

// Google Drive: sign-in through the browser, how the sync stands, sync on request, the linked
// devices, the space used, conflicts, the encrypted copies and their restore, the key, sign-out
// and erasing what Zarn keeps in the Drive.
export function SectionGoogle() {
  const z = utiliser_zarn();
  const projets = utiliser_projets();
  // Opening the section wakes the background sync, so that the author's changes since the last
  // run go out now rather than at the loop's next turn; asking again only reads.
  const [etat, { mutate, refetch }] = createResource<Reponse<EtatGoogle>>((_, { refetching }) =>
    refetching ? lire_google() : reveiller_google(),
  );
  const lu = (): EtatGoogle | undefined => {
    const r = etat.latest;
    return r?.ok ? r.valeur : undefined;
  };
  const connecte = () => lu()?.connecte === true;
  // The copies open with the key: they are asked for once it is there, that is once a run went
  // through or the twelve words were taken here, and never while the words are asked for.
  const [cle_prise, poser_cle_prise] = createSignal(false);
  const copies_lisibles = () => {
    const e = lu();
    return e !== undefined && e.connecte && !demander_cle_google(e) && (e.derniere_synchro !== null || cle_prise());
  };
  const [copies, copies_ctl] = createResource(copies_lisibles, (oui) => (oui ? lister_copies_google() : Promise.resolve(null)));
  const [occupe, poser_occupe] = createSignal(false);
  const [synchro, poser_synchro] = createSignal(false);
  const [refus, poser_refus] = createSignal<string | null>(null);
  const [fait, poser_fait] = createSignal<string | null>(null);
  const [recuperee, poser_recuperee] = createSignal<{ titre: string; m: Id; images_vides: ImageLaisseeVide[] } | null>(null);
  const [confirmer, poser_confirmer] = createSignal(false);

  relire_tant_que(
    () => google_a_relire(lu()),
    () => void refetch(),
  );

  const envoyer = async (action: () => Promise<Reponse<EtatGoogle>>, reussi?: string): Promise<boolean> => {
    poser_occupe(true);
    poser_refus(null);
    poser_fait(null);
    const r = await action();
    poser_occupe(false);
    if (r.ok) mutate(r);
    else poser_refus(r.erreur.message);
    const bien = r.ok && r.valeur.erreur === null;
    if (bien && reussi) poser_fait(reussi);
    z.jouer_son(bien ? 5 : 6);
    return bien;
  };
  const synchroniser = async () => {
    poser_synchro(true);
    const bien = await envoyer(synchroniser_google, z.t('google.synchro_faite'));
    poser_synchro(false);
    if (!bien) return;
    void copies_ctl.refetch();
    // The run may have brought projects.
    projets.modifiee();
  };
  const recuperer = async (c: CopieProjet) => {
    poser_occupe(true);
    poser_refus(null);
    poser_fait(null);
    poser_recuperee(null);
    const r = await recuperer_copie_google(c.projet);
    poser_occupe(false);
    if (r.ok) {
      poser_recuperee({ titre: r.valeur.titre, m: r.valeur.manga_id, images_vides: r.valeur.images_vides });
      projets.modifiee();
      void copies_ctl.refetch();
    } else {
      poser_refus(message_copie(r.erreur));
    }
    z.jouer_son(r.ok ? 5 : 6);
  };
  // The copy routes answer a code with an empty message: the section's own sentence first.
  const message_copie = (e: ErreurApi) =>
    traduire_si(`google.erreur.${e.code}`, z.langue()) ?? (e.message || message_code('google', e.code, z.t, z.langue()));
  const statut = (s: string) => traduire_si(`google.statut.${s}`, z.langue()) ?? s;
  const genre = (g: string) => traduire_si(`google.genre.${g}`, z.langue()) ?? g;
  // The listing's refusal, unless it is the code the state already shows above (a key code
  // would otherwise be said twice).
  const erreur_copies = (): ErreurApi | undefined => {
    const r = copies.latest;
    return r && !r.ok && r.erreur.code !== lu()?.erreur ? r.erreur : undefined;
  };
  const liste_copies = () => {
    const r = copies.latest;
    return r?.ok ? r.valeur : undefined;
  };

  return (
    <section class="reglage compte-google" aria-labelledby="rg-compte-google">
      <h3 id="rg-compte-google">{z.t('rg.compte.google')}</h3>
      <p class="aide">{z.t('rg.compte.google.aide')}</p>
      <Show when={etat.latest} fallback={<p class="ecran-attente">{z.t('commun.chargement')}</p>}>
        <Show when={etat.latest?.ok === false}>
          <p class="erreur" role="alert">
            {(etat.latest as { erreur: { message: string } }).erreur.message}
          </p>
        </Show>
        <Show when={lu()}>
          {(e) => (
            <>
              {/* While the twelve words are asked for, the code's sentence is their help: said once. */}
              <Show when={!demander_cle_google(e()) && e().erreur}>
                {(code) => (
                  <p class="erreur" role="alert">
                    {message_code('google', code(), z.t, z.langue())}
                  </p>
                )}
              </Show>
              <Show when={refus()}>
                <p class="erreur" role="alert">
                  {refus()}
                </p>
              </Show>
              <Show when={fait()}>
                <p class="compte-fait" role="status">
                  {fait()}
                </p>
              </Show>
              <Show when={vue_google(e()) === 'coupe'}>
                <p class="erreur adresse-refusee" role="status">
                  {apres_soulignes(z.t('google.adresse_refusee', { variables: e().adresse_refusee ?? '' }))}
                </p>
              </Show>
              <Show when={vue_google(e()) === 'non_configure'}>
                <p class="avis">{z.t('google.non_configure')}</p>
              </Show>
              <Show when={vue_google(e()) === 'deconnecte'}>
                <Show when={conseil_google(e())}>
                  {(c) => (
                    <div class="compte-conseil boite">
                      <p>{z.t(`google.${c()}`)}</p>
                      <button
                        type="button"
                        class="discret"
                        disabled={occupe()}
                        onClick={() => void envoyer(() => reporter_accueil_google(c() === 'accueil' ? 'plus_tard' : 'rappel_vu'))}
                      >
                        {z.t(c() === 'accueil' ? 'google.plus_tard' : 'google.ne_plus_rappeler')}
                      </button>
                    </div>
                  )}
                </Show>
                <AttenteConnexion
                  en_attente={e().connexion_en_attente}
                  lien={e().lien_connexion}
                  texte={z.t('google.attente')}
                  ouvrir={z.t('google.ouvrir_page')}
                />
                <button type="button" disabled={occupe()} onClick={() => void envoyer(connecter_google)}>
                  {z.t('google.connecter')}
                </button>
              </Show>
              <Show when={vue_google(e()) === 'connecte'}>
                {/* Nothing is saved while the key is missing: the account only. */}
                <p class="compte-connecte">
                  {z.t(demander_cle_google(e()) ? 'google.compte' : 'google.connecte', { email: e().email ?? '' })}
                </p>
                <Show when={statut_google(e())}>
                  {(s) => (
                    <p class="compte-statut" data-statut={s()}>
                      {statut(s())}
                    </p>
                  )}
                </Show>
                {/* While the key is missing, typing the words is the only thing to do: no run to
                    start, no key to carry to another device. */}
                <Show when={!demander_cle_google(e())}>
                  <p class="compte-synchro">
                    {e().derniere_synchro !== null
                      ? z.t('google.derniere', { date: date_ms(e().derniere_synchro!, z.langue()) })
                      : z.t('google.jamais')}
                  </p>
                  <button type="button" disabled={occupe() || e().statut === 'en_cours'} onClick={() => void synchroniser()}>
                    {z.t('google.synchroniser')}
                  </button>
                </Show>
                <Show when={synchro() || e().statut === 'en_cours'}>
                  <p class="ecran-attente" role="status">
                    {z.t('google.statut.en_cours')}
                  </p>
                </Show>
                <ImagesARemplacer images={e().images_a_remplacer} />
                <Show when={e().conflits > 0}>
                  <div class="avis compte-conflits">
                    <p>{z.t('google.conflits', { n: e().conflits })}</p>
                    <button type="button" class="discret" disabled={occupe()} onClick={() => void envoyer(conflits_vus_google)}>
                      {z.t('google.conflits_vus')}
                    </button>
                  </div>
                </Show>
                <Show when={demander_cle_google(e())}>
                  <EntreeCle
                    titre={z.t('compte.cle.titre')}
                    aide={message_code('google', e().erreur ?? '', z.t, z.langue())}
                    alerte={mots_refuses(e().erreur)}
                    occupe={occupe()}
                    valider={async (phrase) => {
                      const pris = await envoyer(() => entrer_cle_google(phrase), z.t('google.cle.acceptee'));
                      // The key opens the Drive: the copies can be listed now.
                      if (pris) poser_cle_prise(true);
                      return pris;
                    }}
                  />
                </Show>
                <Show when={!demander_cle_google(e())}>
                  <MontrerCle lire={lire_cle_google} bouton={z.t('google.relier')} />
                </Show>
                <Show when={e().appareils.length > 0}>
                  <h4>{z.t('google.appareils')}</h4>
                  <ul class="compte-liste">
                    <For each={e().appareils}>
                      {(a) => (
                        <li>
                          {z.t('google.appareil', { genre: genre(a.genre), date: jour_ms(a.vu_ms, z.langue()) })}
                          <Show when={a.celui_ci}>
                            <span class="etiquette">{z.t('google.celui_ci')}</span>
                          </Show>
                        </li>
                      )}
                    </For>
                  </ul>
                </Show>
                <Show when={e().espace_octets !== null}>
                  <p>{z.t('google.espace', { taille: taille_lisible(e().espace_octets!, z.langue()) })}</p>
                </Show>
                <Show when={copies_lisibles()}>
                  <section class="compte-copies" aria-labelledby="google-copies-titre">
                    <h4 id="google-copies-titre">{z.t('google.copies')}</h4>
                    <Show when={recuperee()}>
                      {(p) => (
                        <>
                          <p class="compte-fait" role="status">
                            {z.t('google.recuperee', { titre: p().titre })}{' '}
                            <a href={ecrire_route({ nom: 'Manga', m: p().m })}>{z.t('google.ouvrir_projet')}</a>
                          </p>
                          <ImagesVides m={p().m} images={p().images_vides} />
                        </>
                      )}
                    </Show>
                    <Show when={!copies.loading || liste_copies()} fallback={<p class="ecran-attente">{z.t('commun.chargement')}</p>}>
                      <Show when={erreur_copies()}>
                        {(err) => (
                          <p class="erreur" role="alert">
                            {message_copie(err())}
                          </p>
                        )}
                      </Show>
                      <Show when={liste_copies()}>
                        {(l) => (
                          <Show when={l().length > 0} fallback={<p class="aide">{z.t('google.copies.aucune')}</p>}>
                            <ul class="compte-liste compte-copies-liste">
                              <For each={l()}>
                                {(c) => (
                                  <li>
                                    <span>
                                      {z.t('google.copie', {
                                        titre: c.titre,
                                        date: jour_ms(c.cree_ms, z.langue()),
                                        taille: taille_lisible(c.taille, z.langue()),
                                      })}
                                    </span>
                                    <Show when={c.ici}>
                                      <span class="etiquette">{z.t('google.deja_ici')}</span>
                                    </Show>
                                    <button
                                      type="button"
                                      class="discret"
                                      disabled={occupe()}
                                      aria-label={z.t('google.recuperer_aria', { titre: c.titre })}
                                      onClick={() => void recuperer(c)}
                                    >
                                      {z.t('google.recuperer')}
                                    </button>
                                  </li>
                                )}
                              </For>
                            </ul>
                          </Show>
                        )}
                      </Show>
                    </Show>
                  </section>
                </Show>
                <div class="actions compte-actions">
                  <button type="button" class="discret" disabled={occupe()} onClick={() => void envoyer(deconnecter_google)}>
                    {z.t('google.deconnecter')}
                  </button>
                  <button type="button" class="danger" disabled={occupe()} onClick={() => poser_confirmer(true)}>
                    {z.t('google.effacer')}
                  </button>
                </div>
              </Show>
            </>
          )}
        </Show>
      </Show>
      <Show when={confirmer()}>
        <Confirmation
          question={z.t('google.effacer.question')}
          detail={z.t('google.effacer.detail')}
          confirmer={z.t('google.effacer.oui')}
          oui={() => {
            poser_confirmer(false);
            void envoyer(effacer_google_en_ligne, z.t('google.efface'));
          }}
          fermer={() => poser_confirmer(false)}
        />
      </Show>
    </section>
  );
}
