import { createResource, createSignal, For, Show } from 'solid-js';
import {
  choisir_modele_ia,
  connecter_ia,
  deconnecter_ia,
  lire_etat_ia,
  lire_sante,
  lister_modeles_ia,
  type EtatIa,
  type ModeleIa,
} from '../api/ia';
import type { Reponse } from '../api/client';
import { utiliser_zarn } from '../contexte';
import { AttenteConnexion, relire_tant_que } from '../coquille/attente_connexion';
import { ecrire_route } from '../routes';
import { traduire_si } from '../traduction';
import { apres_soulignes } from '../coquille/apres_soulignes';

// The author's own model account, and which provider answers when the agent is used.
export function SectionIa() {
  const z = utiliser_zarn();
  const [etat, { mutate, refetch }] = createResource(() => lire_etat_ia());
  const [sante] = createResource(() => lire_sante());
  const [occupe, poser_occupe] = createSignal(false);
  const [erreur_envoi, poser_erreur_envoi] = createSignal<string | null>(null);
  const lu = (): EtatIa | undefined => {
    const r = etat.latest;
    return r?.ok ? r.valeur : undefined;
  };
  const connecte = () => lu()?.connecte === true;
  const [modeles] = createResource(connecte, (oui) => (oui ? lister_modeles_ia() : Promise.resolve(null)));

  relire_tant_que(
    () => lu()?.connexion_en_attente === true,
    () => void refetch(),
  );

  const envoyer = async (action: () => Promise<Reponse<EtatIa>>) => {
    poser_occupe(true);
    poser_erreur_envoi(null);
    const r = await action();
    poser_occupe(false);
    if (r.ok) mutate(r);
    else poser_erreur_envoi(r.erreur.message);
    z.jouer_son(r.ok && r.valeur.erreur === null ? 1 : 6);
  };

  const message_erreur = (code: string) => traduire_si(`ia.erreur.${code}`, z.langue()) ?? z.t('rg.ia.erreur_autre', { code });
  const famille = (f: string) => traduire_si(`ia.famille.${f}`, z.langue()) ?? f;
  const familles = () => {
    const m = modeles.latest;
    const liste: ModeleIa[] = m?.ok ? m.valeur.modeles : [];
    const groupes = new Map<string, ModeleIa[]>();
    for (const x of liste) groupes.set(x.famille, [...(groupes.get(x.famille) ?? []), x]);
    return [...groupes.entries()];
  };
  const agent = () => {
    const s = sante.latest;
    return lu()?.agent_disponible ?? (s?.ok ? s.valeur.agent_disponible : false);
  };
  // The provider set on this machine that did not start, and why.
  const refus = () => {
    const s = sante.latest;
    return s?.ok ? s.valeur.fournisseur_refuse : null;
  };

  return (
    <>
      <section class="reglage" aria-labelledby="ia-mon-ia">
        <h3 id="ia-mon-ia">{z.t('rg.ia.mon_ia')}</h3>
        <p class="aide">{z.t('rg.ia.aide')}</p>
        <Show
          when={etat.state === 'ready' || etat.state === 'refreshing'}
          fallback={<p class="ecran-attente">{z.t('commun.chargement')}</p>}
        >
          <Show when={etat.latest?.ok === false}>
            <p class="erreur" role="alert">
              {(etat.latest as { erreur: { message: string } }).erreur.message}
            </p>
          </Show>
          <Show when={lu()}>
            {(e) => (
              <>
                <Show when={e().adresse_refusee}>
                  {(v) => (
                    <p class="erreur adresse-refusee" role="status">
                      {apres_soulignes(z.t('rg.ia.adresse_refusee', { variables: v() }))}
                    </p>
                  )}
                </Show>
                <Show when={e().erreur}>
                  {(code) => (
                    <p class="erreur" role="alert">
                      {message_erreur(code())}
                    </p>
                  )}
                </Show>
                <Show when={erreur_envoi()}>
                  <p class="erreur" role="alert">
                    {erreur_envoi()}
                  </p>
                </Show>
                <Show
                  when={e().connecte}
                  fallback={
                    <>
                      <AttenteConnexion
                        en_attente={e().connexion_en_attente}
                        lien={e().lien_connexion}
                        texte={z.t('rg.ia.attente')}
                        ouvrir={z.t('rg.ia.ouvrir_page')}
                      />
                      <Show when={e().adresse_refusee === null}>
                        <button type="button" disabled={occupe()} onClick={() => void envoyer(connecter_ia)}>
                          {z.t('rg.ia.connecter')}
                        </button>
                      </Show>
                    </>
                  }
                >
                  <p class="ia-connecte">{z.t('rg.ia.connecte', { modele: e().modele ?? '' })}</p>
                  <Show when={!modeles.loading} fallback={<p class="ecran-attente">{z.t('commun.chargement')}</p>}>
                    <Show when={familles().length > 0} fallback={<p class="avis">{z.t('rg.ia.modeles_vides')}</p>}>
                      <fieldset class="ia-modeles">
                        <legend>{z.t('rg.ia.modele')}</legend>
                        <For each={familles()}>
                          {([f, liste]) => (
                            <div class="ia-famille">
                              <p class="ia-famille-nom">{famille(f)}</p>
                              <For each={liste}>
                                {(m) => (
                                  <label class="pastille">
                                    <input
                                      type="radio"
                                      name="modele-ia"
                                      value={m.id}
                                      checked={m.id === e().modele}
                                      disabled={occupe()}
                                      onChange={() => void envoyer(() => choisir_modele_ia(m.id))}
                                    />
                                    <span>{m.nom}</span>
                                    <Show when={m.conseille}>
                                      <span class="etiquette">{z.t('rg.ia.conseille')}</span>
                                    </Show>
                                  </label>
                                )}
                              </For>
                            </div>
                          )}
                        </For>
                      </fieldset>
                    </Show>
                  </Show>
                  <button type="button" class="discret" disabled={occupe()} onClick={() => void envoyer(deconnecter_ia)}>
                    {z.t('rg.ia.deconnecter')}
                  </button>
                </Show>
              </>
            )}
          </Show>
        </Show>
      </section>
      <section class="reglage" aria-labelledby="ia-agent">
        <h3 id="ia-agent">{z.t('rg.ia.agent')}</h3>
        <p class="aide">{z.t('rg.ia.agent.aide')}</p>
        <p class="ia-agent" data-branche={agent() ? 'oui' : 'non'}>
          {z.t(agent() ? 'rg.ia.agent_oui' : 'rg.ia.agent_non')}
        </p>
        <Show when={refus()}>
          {(code) => (
            <p class="erreur ia-refus" role="status">
              {traduire_si(`rg.ia.refus.${code()}`, z.langue()) ?? z.t('rg.ia.refus.autre', { code: code() })}
            </p>
          )}
        </Show>
        <Show when={agent()}>
          <p>{z.t(connecte() ? 'rg.ia.fournisseur.openrouter' : 'rg.ia.fournisseur.machine')}</p>
        </Show>
        <p>
          <a href={ecrire_route({ nom: 'SavoirFaire' })}>{z.t('rg.ia.savoir_faire')}</a>
        </p>
      </section>
    </>
  );
}
