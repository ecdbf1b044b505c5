import { createResource, For, Match, Show, Switch } from 'solid-js';
import type { ErreurApi, Reponse } from '../api/client';
import { lire_cartographie, type Cartographie } from '../api/personnages';
import { annoncer } from '../annonce';
import { utiliser_zarn } from '../contexte';
import type { RouteDe } from '../ecrans';
import { traduire_nombre } from '../traduction';
import { etat_projet, type Onglet } from './etat_local';
import { ErreurLecture } from './erreur_lecture';
import { mode_personnages } from './mode';
import { OngletCartes } from './onglet_cartes';
import { OngletReseau } from './onglet_reseau';

// A write of the characters screen: the server answers with the whole map, which replaces the one
// shown. The refusal comes back to the form that sent it, which keeps its fields.
export type Ecrire = (appel: () => Promise<Reponse<Cartographie>>, succes?: string) => Promise<ErreurApi | null>;

const ONGLETS: Onglet[] = ['cartes', 'reseau'];

// Every character of a project, as cards or as the network of their links.
export default function EcranPersonnages(props: { route: RouteDe<'Personnages'> }) {
  const z = utiliser_zarn();
  mode_personnages();
  const m = () => props.route.m;
  const [carto, { mutate, refetch }] = createResource(m, lire_cartographie);
  const [onglet, poser_onglet] = etat_projet(m()).onglet;

  const lue = (): Cartographie | undefined => {
    const r = carto();
    return r?.ok ? r.valeur : undefined;
  };

  const ecrire: Ecrire = async (appel, succes) => {
    const r = await appel();
    if (!r.ok) {
      z.jouer_son(6);
      return r.erreur;
    }
    mutate(r);
    if (succes) annoncer(succes);
    z.jouer_son(5);
    return null;
  };

  const choisir = (o: Onglet) => {
    if (o === onglet()) return;
    z.jouer_son(4);
    poser_onglet(o);
  };
  const onglets: HTMLButtonElement[] = [];
  // Left and right move between the tabs, as in any tab list.
  const touche = (e: KeyboardEvent, i: number) => {
    const pas = e.key === 'ArrowRight' ? 1 : e.key === 'ArrowLeft' ? -1 : 0;
    if (pas === 0) return;
    e.preventDefault();
    const j = (i + pas + ONGLETS.length) % ONGLETS.length;
    choisir(ONGLETS[j]);
    onglets[j]?.focus();
  };

  return (
    <section class="personnages">
      <h1>{z.t('ecran.personnages')}</h1>
      <Switch>
        <Match when={carto.loading && !lue()}>
          <p class="ecran-attente">{z.t('commun.chargement')}</p>
        </Match>
        <Match when={carto()?.ok === false && (carto() as { erreur: ErreurApi }).erreur}>
          {(e) => <ErreurLecture erreur={e()} reessayer={() => void refetch()} />}
        </Match>
        <Match when={lue()}>
          {(c) => (
            <>
              <p class="sous-titre">{traduire_nombre('perso.resume', c().personnages.length, {}, z.langue())}</p>
              <div class="onglets" role="tablist" aria-label={z.t('perso.onglets')}>
                <For each={ONGLETS}>
                  {(o, i) => (
                    <button
                      ref={(b) => (onglets[i()] = b)}
                      type="button"
                      role="tab"
                      id={`onglet-${o}`}
                      class="onglet"
                      aria-selected={onglet() === o}
                      aria-controls={`panneau-${o}`}
                      tabindex={onglet() === o ? 0 : -1}
                      onClick={() => choisir(o)}
                      onKeyDown={(e) => touche(e, i())}
                    >
                      {z.t(`perso.onglet.${o}`)}
                    </button>
                  )}
                </For>
              </div>
              <div role="tabpanel" id={`panneau-${onglet()}`} aria-labelledby={`onglet-${onglet()}`}>
                <Show when={onglet() === 'cartes'} fallback={<OngletReseau m={m()} carto={c()} ecrire={ecrire} />}>
                  <OngletCartes m={m()} carto={c()} recharger={() => void refetch()} />
                </Show>
              </div>
            </>
          )}
        </Match>
      </Switch>
    </section>
  );
}
