import { createSignal, createUniqueId, Show } from 'solid-js';
import type { Reponse } from '../api/client';
import {
  changer_adresse_compte,
  connecter_compte,
  deconnecter_compte,
  effacer_compte_en_ligne,
  entrer_cle_compte,
  lire_cle_compte,
  synchroniser_compte,
  type EtatCompte,
} from '../api/compte';
import { adresse_a_enregistrer } from '../compte/adresse';
import { EntreeCle, MontrerCle } from '../compte/cle';
import { utiliser_compte } from '../compte/etat';
import { attend_la_cle, mots_refuses } from '../compte/google';
import { ImagesARemplacer } from '../compte/images';
import { date_ms, message_code } from '../compte/textes';
import { utiliser_zarn } from '../contexte';
import { AttenteConnexion, relire_tant_que } from '../coquille/attente_connexion';
import { Confirmation } from '../coquille/confirmation';
import { apres_soulignes } from '../coquille/apres_soulignes';

// The cloud account ("Compte Zarn en ligne"): the service's address, sign-in through the browser,
// sync, credits, the twelve words on a new device, the key for a phone, sign-out and erase.
export function CompteNuage() {
  const z = utiliser_zarn();
  const compte = utiliser_compte();
  const e = compte.lu;
  const [adresse, poser_adresse] = createSignal<string | null>(null);
  const [occupe, poser_occupe] = createSignal(false);
  // A refusal made here, before any request, or the failure of a request itself.
  const [refus, poser_refus] = createSignal<string | null>(null);
  const [fait, poser_fait] = createSignal<string | null>(null);
  const [confirmer, poser_confirmer] = createSignal(false);
  const champ = createUniqueId();
  // While the twelve words are asked for, the code's sentence is their help: said once.
  const mots_demandes = () => {
    const s = e();
    return s !== undefined && s.connecte && !s.cle_presente && attend_la_cle(s.erreur);
  };

  // Asked again while the browser sign-in waits or a sync runs; leaving the screen stops asking.
  relire_tant_que(() => e()?.connexion_en_attente === true || e()?.en_cours === true, compte.relire);

  const envoyer = async (action: () => Promise<Reponse<EtatCompte>>, reussi?: string): Promise<boolean> => {
    poser_occupe(true);
    poser_refus(null);
    poser_fait(null);
    const r = await action();
    poser_occupe(false);
    if (r.ok) compte.poser(r);
    else poser_refus(r.erreur.message);
    const bien = r.ok && r.valeur.erreur === null;
    if (bien && reussi) poser_fait(reussi);
    z.jouer_son(bien ? 5 : 6);
    return bien;
  };

  const enregistrer_adresse = () => {
    const lue = adresse_a_enregistrer(adresse() ?? e()?.adresse ?? '');
    if (lue === null) {
      poser_fait(null);
      poser_refus(message_code('compte', 'adresse_invalide', z.t, z.langue()));
      z.jouer_son(6);
      return;
    }
    void envoyer(() => changer_adresse_compte(lue), z.t('compte.adresse.enregistree')).then((bien) => bien && poser_adresse(null));
  };

  return (
    <section class="reglage compte-nuage" aria-labelledby="rg-compte-nuage">
      <h3 id="rg-compte-nuage">{z.t('rg.compte.nuage')}</h3>
      <p class="aide">{z.t('rg.compte.nuage.aide')}</p>
      <Show when={compte.etat.latest} fallback={<p class="ecran-attente">{z.t('commun.chargement')}</p>}>
        <Show when={compte.etat.latest?.ok === false}>
          <p class="erreur" role="alert">
            {(compte.etat.latest as { erreur: { message: string } }).erreur.message}
          </p>
        </Show>
        <Show when={e()}>
          {(s) => (
            <>
              {/* The server's rule is checked here, not the browser's idea of a URL. */}
              <form
                class="compte-adresse"
                novalidate
                onSubmit={(ev) => {
                  ev.preventDefault();
                  enregistrer_adresse();
                }}
              >
                <label class="champ" for={champ}>
                  <span>{z.t('compte.adresse')}</span>
                </label>
                <div class="compte-adresse-ligne">
                  <input
                    id={champ}
                    data-brouillon="compte-adresse"
                    type="url"
                    inputMode="url"
                    autocomplete="off"
                    spellcheck={false}
                    placeholder="https://"
                    value={adresse() ?? s().adresse}
                    onInput={(ev) => poser_adresse(ev.currentTarget.value)}
                    aria-describedby="compte-adresse-aide"
                  />
                  <button type="submit" class="discret" disabled={occupe()}>
                    {z.t('compte.enregistrer')}
                  </button>
                </div>
                <p class="aide" id="compte-adresse-aide">
                  {z.t('compte.adresse.aide')}
                </p>
              </form>
              <Show when={!mots_demandes() && s().erreur}>
                {(code) => (
                  <p class="erreur" role="alert">
                    {message_code('compte', code(), z.t, z.langue())}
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
              <Show
                when={s().connecte}
                fallback={
                  <Show
                    when={s().adresse !== ''}
                    fallback={
                      <Show when={s().adresse_refusee} fallback={<p class="aide">{z.t('compte.sans_adresse')}</p>}>
                        {(v) => (
                          <p class="erreur adresse-refusee" role="status">
                            {apres_soulignes(z.t('compte.adresse_refusee', { variables: v() }))}
                          </p>
                        )}
                      </Show>
                    }
                  >
                    <AttenteConnexion
                      en_attente={s().connexion_en_attente}
                      lien={s().lien_connexion}
                      texte={z.t('compte.attente')}
                      ouvrir={z.t('compte.ouvrir_page')}
                    />
                    <button type="button" disabled={occupe()} onClick={() => void envoyer(connecter_compte)}>
                      {z.t('compte.connecter')}
                    </button>
                  </Show>
                }
              >
                <p class="compte-connecte">{z.t('compte.connecte', { email: s().email ?? '' })}</p>
                {/* While the key is missing, typing the words is the only thing to do. */}
                <Show when={!attend_la_cle(s().erreur)}>
                  <p class="compte-synchro">
                    {s().derniere_synchro !== null
                      ? z.t('compte.derniere', { date: date_ms(s().derniere_synchro!, z.langue()) })
                      : z.t('compte.jamais')}
                  </p>
                </Show>
                <ImagesARemplacer images={s().images_a_remplacer} />
                <Show when={s().credits !== null && s().agent_en_ligne}>
                  <p class="compte-credits">{z.t('compte.credits', { n: s().credits! })}</p>
                </Show>
                <Show when={!attend_la_cle(s().erreur)}>
                  <button
                    type="button"
                    disabled={occupe() || s().en_cours}
                    onClick={() => void envoyer(synchroniser_compte, z.t('compte.synchro_faite'))}
                  >
                    {z.t('compte.synchroniser')}
                  </button>
                </Show>
                <Show when={s().en_cours || occupe()}>
                  <p class="ecran-attente" role="status">
                    {z.t('compte.synchro_en_cours')}
                  </p>
                </Show>
                <Show
                  when={s().cle_presente}
                  fallback={
                    <EntreeCle
                      titre={z.t('compte.cle.titre')}
                      aide={mots_demandes() ? message_code('compte', s().erreur ?? '', z.t, z.langue()) : z.t('compte.cle.aide')}
                      alerte={mots_demandes() && mots_refuses(s().erreur)}
                      occupe={occupe()}
                      valider={(phrase) => envoyer(() => entrer_cle_compte(phrase), z.t('compte.cle.acceptee'))}
                    />
                  }
                >
                  <MontrerCle lire={lire_cle_compte} bouton={z.t('compte.relier')} />
                </Show>
                <div class="actions compte-actions">
                  <button type="button" class="discret" disabled={occupe()} onClick={() => void envoyer(deconnecter_compte)}>
                    {z.t('compte.deconnecter')}
                  </button>
                  <button type="button" class="danger" disabled={occupe()} onClick={() => poser_confirmer(true)}>
                    {z.t('compte.effacer')}
                  </button>
                </div>
              </Show>
            </>
          )}
        </Show>
      </Show>
      <Show when={confirmer()}>
        <Confirmation
          question={z.t('compte.effacer.question')}
          detail={z.t('compte.effacer.detail')}
          confirmer={z.t('compte.effacer.oui')}
          oui={() => {
            poser_confirmer(false);
            void envoyer(effacer_compte_en_ligne, z.t('compte.efface'));
          }}
          fermer={() => poser_confirmer(false)}
        />
      </Show>
    </section>
  );
}
