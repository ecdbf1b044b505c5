import { createEffect, createMemo, createSignal, lazy, on, Show, Suspense, type Component, type JSX } from 'solid-js';
import { Dynamic } from 'solid-js/web';
import { Coin, type Panneau } from './agent/coin';
import { annonce, effacer_annonce } from './annonce';
import { Bandeau } from './coquille/bandeau';
import { Barre, barre_ouverte } from './coquille/barre';
import { Introuvable } from './coquille/introuvable';
import { ListeRaccourcis } from './coquille/liste_raccourcis';
import { OuvrirZarn } from './coquille/ouvrir_zarn';
import { version_ecran } from './coquille/rafraichir';
import { installer_raccourcis } from './coquille/raccourcis';
import { feuille_suite } from './coquille/feuille_suite';
import { coquille_entiere, tardifs_prets } from './coquille/tardifs';
import { musique_en_pause } from './musique/etat';
import { ContexteCompte, creer_compte_en_ligne } from './compte/etat';
import { suivre_fin_de_run, suivre_google } from './compte/suivi_synchro';
import { ContexteZarn, type Zarn } from './contexte';
import { module_ecran } from './ecrans';
import { langue_courante } from './langue';
import { charger_langue, langue_entiere } from './traduction';
import { mode_de, titre_ecran } from './navigation';
import { appliquer_attributs } from './page';
import { poser_textes_dictee, regler_musique } from './ponts';
import type { Reponse } from './api/client';
import type { Manga } from './api/mangas';
import { ContexteProjets, creer_liste_projets } from './projets';
import { ecrire_route, projet_de, type NomRoute, type Route } from './routes';

// One lazy component per screen of the registry, made on first use.
const composants = new Map<NomRoute, Component<{ route: Route }>>();
function composant(nom: NomRoute): Component<{ route: Route }> | undefined {
  const module = module_ecran(nom) as (() => Promise<{ default: Component<{ route: Route }> }>) | undefined;
  if (!module) return undefined;
  let c = composants.get(nom);
  if (!c) {
    // Home is drawn with the first groups of texts and the first screen's sheets; any other
    // screen waits for all of them.
    c = lazy(
      nom === 'Accueil' ? module : () => Promise.all([module(), charger_langue(langue_courante()), feuille_suite()]).then(([m]) => m),
    );
    composants.set(nom, c);
  }
  return c;
}

// The first screen's module, asked for before the application draws.
export function precharger_ecran(nom: NomRoute): void {
  void module_ecran(nom)?.();
}

// What follows every screen but the first screen does without: their chunks come after it.
const AvisMaj = lazy(() => import('./maj/avis_maj').then((m) => ({ default: m.AvisMaj })));
const MusiqueCoquille = lazy(() => import('./musique/coquille'));

// The screen of a route; a route whose screen is not built yet is "not found".
function Ecran(props: { route: Route }): JSX.Element {
  const c = composant(props.route.nom);
  if (!c) return <Introuvable />;
  return (
    <Suspense>
      <Dynamic component={c} route={props.route} />
    </Suspense>
  );
}

// The shell: header, project bar inside a project, the screen of the route, page-wide notices and
// the confirmation of a project file named by the address.
export function App(props: { zarn: Zarn; lire_projets?: () => Promise<Reponse<Manga[]>>; children?: JSX.Element }) {
  const z = props.zarn;
  const r = z.reglages;
  const projets = creer_liste_projets(props.lire_projets);
  const compte = creer_compte_en_ligne(undefined, tardifs_prets);
  // What a sync brought shows in the projects list, from the account or from Google.
  const google = suivre_google(tardifs_prets);
  suivre_fin_de_run(() => compte.lu()?.derniere_synchro, projets.modifiee);
  suivre_fin_de_run(() => google()?.derniere_synchro, projets.modifiee);
  createEffect(() =>
    appliquer_attributs(document.documentElement, {
      theme: r.theme[0](),
      palette: r.palette[0](),
      taille: r.taille[0](),
      calme: r.calme[0](),
      mode: mode_de(z.route()),
    }),
  );
  createEffect(() => regler_musique(r.musique_source[0]() === 'zarn' && !musique_en_pause(), r.musique_piste[0](), r.musique_volume[0]()));
  // The dictation's texts read every dictionary group: given once the first screen is there.
  createEffect(() => tardifs_prets() && langue_entiere(z.langue()) && poser_textes_dictee(z.langue()));

  const [panneau, poser_panneau] = createSignal<Panneau | null>(null);
  const [liste, poser_liste] = createSignal(false);
  installer_raccourcis(z.route, z.aller, {
    basculer_liste: () => poser_liste(!liste()),
    // Escape closes the panel when the keyboard is in it or nowhere in particular.
    fermer: () => {
      const ici = document.activeElement;
      const dans_panneau = ici?.closest('#coin-panneau') || ici === document.body || ici?.id === 'ecran';
      if (!panneau() || !dans_panneau) return false;
      // The focus goes back to the corner button that opened the panel.
      const bouton = document.querySelector<HTMLElement>('.coin-bouton[aria-expanded="true"]');
      poser_panneau(null);
      bouton?.focus();
      return true;
    },
  });
  const fragment = createMemo(() => ecrire_route(z.route()));
  // The screen is built anew on a new address, or when the agent changed what it shows.
  const cle_ecran = createMemo(() => `${fragment()} ${version_ecran()}`);
  const projet = createMemo(() => projet_de(z.route()));
  createEffect(() => {
    const racine = document.documentElement;
    if (projet() === undefined) racine.removeAttribute('data-projet');
    else racine.setAttribute('data-projet', barre_ouverte() ? 'ouverte' : 'rail');
  });
  createEffect(() => {
    const cle = titre_ecran(z.route());
    document.title = z.route().nom === 'Accueil' || !cle ? 'Zarn' : `${z.t(cle)} · Zarn`;
  });
  // A notice belongs to the screen it was given on; changing screen clears it.
  let principal: HTMLElement | undefined;
  createEffect(
    on(
      fragment,
      () => {
        z.jouer_son(7);
        effacer_annonce();
        // Keyboard and screen-reader users land on the new screen, not on the link they used.
        principal?.focus({ preventScroll: true });
      },
      { defer: true },
    ),
  );

  return (
    <ContexteZarn.Provider value={z}>
      <ContexteProjets.Provider value={projets}>
        <ContexteCompte.Provider value={compte}>
          {/* The address stays as it is: "#ecran" is no screen, only the focus moves. */}
          <a
            class="aller-contenu"
            href="#ecran"
            onClick={(e) => {
              e.preventDefault();
              principal?.focus();
            }}
          >
            {z.t('commun.aller_contenu')}
          </a>
          <Bandeau />
          <Show when={projet()} keyed>
            {(m) => <Barre m={m} />}
          </Show>
          <Show when={tardifs_prets()}>
            <AvisMaj />
          </Show>
          <main ref={principal} id="ecran" class="ecran" tabindex="-1">
            <div class="annonce" role="status" aria-live="polite">
              <Show when={annonce()}>{(a) => <p classList={{ 'annonce-texte': true, erreur: a().erreur }}>{a().texte}</p>}</Show>
            </div>
            {props.children ?? (
              <Show when={cle_ecran()} keyed>
                {(_f) => <Ecran route={z.route()} />}
              </Show>
            )}
          </main>
          {/* The corner and the confirmation of a project file come with what follows the first
              screen: once it is drawn, or at once on the author's first key, press or field. */}
          <Show when={coquille_entiere()}>
            <Coin ouvert={panneau} ouvrir={poser_panneau} />
          </Show>
          <Show when={liste()}>
            <ListeRaccourcis fermer={() => poser_liste(false)} />
          </Show>
          <Show when={coquille_entiere()}>
            <OuvrirZarn />
          </Show>
          <Show when={tardifs_prets()}>
            <MusiqueCoquille />
          </Show>
        </ContexteCompte.Provider>
      </ContexteProjets.Provider>
    </ContexteZarn.Provider>
  );
}
