import { createResource, Match, Show, Switch } from 'solid-js';
import { CHANGE_AILLEURS } from '../page_serveur';
import { relire_au_premier_plan } from '../premier_plan';
import type { ErreurApi } from '../api/client';
import { lire_cartographie, type Cartographie } from '../api/personnages';
import { annoncer } from '../annonce';
import { ListeOnglets } from '../coquille/onglets';
import { utiliser_zarn } from '../contexte';
import type { RouteDe } from '../routes';
import { traduire_nombre } from '../traduction';
import type { Ecrire } from './ecrire';
import { etat_projet, type Onglet } from './etat_local';
import { ErreurLecture } from './erreur_lecture';
import { OngletCartes } from './onglet_cartes';
import { OngletReseau } from './onglet_reseau';

const ONGLETS: Onglet[] = ['cartes', 'reseau'];

// Every character of a project, as cards or as the network of their links.
export default function EcranPersonnages(props: { route: RouteDe<'Personnages'> }) {
  const z = utiliser_zarn();
  const m = () => props.route.m;
  const [carto, { mutate, refetch }] = createResource(m, lire_cartographie);
  relire_au_premier_plan(
    () => lire_cartographie(m()),
    () => lue(),
    (v) => mutate({ ok: true, valeur: v }),
  );
  const [onglet, poser_onglet] = etat_projet(m()).onglet;

  const lue = (): Cartographie | undefined => {
    const r = carto();
    return r?.ok ? r.valeur : undefined;
  };

  const ecrire: Ecrire = async (appel, succes) => {
    const r = await appel();
    if (!r.ok) {
      // What the write replaced changed elsewhere: the map as stored now, under the form's input.
      if (r.erreur.code === CHANGE_AILLEURS) {
        const relu = await lire_cartographie(m());
        if (relu.ok) mutate(relu);
      }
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
              <ListeOnglets
                onglets={ONGLETS}
                choisi={onglet()}
                choisir={choisir}
                libelle={z.t('perso.onglets')}
                id={(o) => `onglet-${o}`}
                panneau={(o) => `panneau-${o}`}
                texte={(o) => z.t(`perso.onglet.${o}`)}
              />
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
