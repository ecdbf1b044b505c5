// "Ce qu'on s'est dit": the exchanges with the agent, newest first, a page at a time. One
// exchange or all of them can be cleared; clearing all asks first.
import { createResource, createSignal, createUniqueId, For, Show } from 'solid-js';
import { effacer_discussions, lire_discussions, type Discussion, type PageDiscussions } from '../api/bible';
import { annoncer } from '../annonce';
import { utiliser_zarn } from '../contexte';
import { Refus } from '../coquille/refus';
import { Confirmation } from '../coquille/confirmation';
import { TexteGras } from '../agent/texte_gras';
import { AvecLecture } from '../coquille/lecture';
import type { Id, RouteDe } from '../routes';
import { traduire_nombre, traduire_si } from '../traduction';
import { focaliser } from './fait';
import { moment_lisible } from './moment';
import { texte_fixe } from './textes_fixes';

export const PAR_PAGE = 20;

// A later page joined to what is shown: an exchange kept meanwhile shifts the pages, so one
// already shown is not shown twice.
export function joindre_page(deja: Discussion[], suite: Discussion[]): Discussion[] {
  const vus = new Set(deja.map((d) => d.id));
  return [...deja, ...suite.filter((d) => !vus.has(d.id))];
}

export default function EcranDiscussions(props: { route: RouteDe<'Discussions'> }) {
  const z = utiliser_zarn();
  const m = () => props.route.m;
  const [lu, { refetch }] = createResource(m, (x) => lire_discussions(x, 0, PAR_PAGE));
  return (
    <section class="memoire discussions">
      <h1>{z.t('bi.disc.titre')}</h1>
      <p class="sous-titre">{z.t('bi.disc.accroche')}</p>
      <AvecLecture lu={lu} recharger={() => void refetch()}>
        {(p) => <Echanges m={m()} premiere={p()} />}
      </AvecLecture>
    </section>
  );
}

function Echanges(props: { m: Id; premiere: PageDiscussions }) {
  const z = utiliser_zarn();
  const id = createUniqueId();
  // The first page as read; later pages and deletions change this copy only.
  const [liste, poser_liste] = createSignal(props.premiere.discussions);
  const [total, poser_total] = createSignal(props.premiere.total);
  const [occupe, poser_occupe] = createSignal(false);
  const [erreur, poser_erreur] = createSignal<string | null>(null);
  const [confirmer, poser_confirmer] = createSignal(false);
  let titre!: HTMLHeadingElement;

  const echec = (message: string) => {
    poser_erreur(message);
    z.jouer_son(6);
  };
  const plus = async () => {
    poser_occupe(true);
    poser_erreur(null);
    const r = await lire_discussions(props.m, liste().length, PAR_PAGE);
    poser_occupe(false);
    if (!r.ok) return echec(r.erreur.message);
    poser_liste(joindre_page(liste(), r.valeur.discussions));
    poser_total(r.valeur.total);
  };
  const effacer = async (d: Discussion, ligne: HTMLElement) => {
    poser_occupe(true);
    poser_erreur(null);
    const suivant = ligne.nextElementSibling ?? ligne.previousElementSibling;
    const r = await effacer_discussions(props.m, d.id);
    poser_occupe(false);
    if (!r.ok) return echec(r.erreur.message);
    poser_liste(liste().filter((x) => x.id !== d.id));
    poser_total(r.valeur.total);
    annoncer(z.t('bi.disc.efface'));
    z.jouer_son(1);
    focaliser(suivant?.querySelector<HTMLElement>('button') ?? titre);
  };
  const tout_effacer = async () => {
    poser_occupe(true);
    poser_erreur(null);
    const r = await effacer_discussions(props.m);
    poser_occupe(false);
    poser_confirmer(false);
    if (!r.ok) return echec(r.erreur.message);
    poser_liste(r.valeur.discussions);
    poser_total(r.valeur.total);
    annoncer(z.t('bi.disc.tout_efface'));
    z.jouer_son(1);
    focaliser(titre);
  };
  const genre = (g: string) => traduire_si(`bi.disc.genre.${g}`, z.langue()) ?? z.t('bi.disc.genre.agent');

  return (
    <section class="bi-echanges" aria-labelledby={id} aria-busy={occupe()}>
      <div class="bi-echanges-tete">
        <h2 id={id} ref={titre}>
          {traduire_nombre('bi.disc.nombre', total(), {}, z.langue())}
        </h2>
        <Show when={liste().length > 0}>
          <button type="button" class="discret" disabled={occupe()} onClick={() => poser_confirmer(true)}>
            {z.t('bi.disc.tout')}
          </button>
        </Show>
      </div>
      <Refus message={erreur()} />
      <Show when={liste().length > 0} fallback={<p class="aide bi-vide">{z.t('bi.disc.vide')}</p>}>
        <ol class="bi-liste">
          <For each={liste()}>
            {(d) => {
              let ligne!: HTMLLIElement;
              return (
                <li ref={ligne} id={`discussion-${d.id}`} class="bi-echange" tabindex="-1">
                  <p class="bi-echange-tete">
                    <strong>{genre(d.genre)}</strong> · <time datetime={d.cree_le}>{moment_lisible(d.cree_le, z.langue())}</time>
                    {/* The agent keeps, as the screen, the description it was given to read: for the
                        model, not for the author. The other features keep a short place name. */}
                    <Show when={d.genre !== 'aide' && d.ecran.trim()}>
                      {' · '}
                      <span class="bi-echange-ecran">{texte_fixe(d.ecran, d.ecran_cle, z.langue())}</span>
                    </Show>
                  </p>
                  <Show when={d.demande.trim()}>
                    <p class="bi-demande">
                      <span class="bi-qui">{z.t('bi.disc.toi')}</span> {texte_fixe(d.demande, d.demande_cle, z.langue())}
                    </p>
                  </Show>
                  <p class="bi-reponse">
                    <span class="bi-qui">{z.t('bi.disc.agent')}</span>{' '}
                    <TexteGras texte={texte_fixe(d.reponse, d.reponse_cle, z.langue())} />
                  </p>
                  <button type="button" class="discret bi-effacer" disabled={occupe()} onClick={() => void effacer(d, ligne)}>
                    {z.t('bi.disc.effacer')}
                  </button>
                </li>
              );
            }}
          </For>
        </ol>
        <Show when={liste().length < total()}>
          <button type="button" class="discret bi-plus" disabled={occupe()} onClick={() => void plus()}>
            {z.t('bi.disc.plus')}
          </button>
        </Show>
      </Show>
      <Show when={confirmer()}>
        <Confirmation
          question={z.t('bi.disc.confirmer')}
          detail={z.t('bi.disc.confirmer_detail')}
          confirmer={z.t('bi.disc.oui_tout')}
          garder={z.t('bi.disc.garder')}
          oui={() => void tout_effacer()}
          fermer={() => !occupe() && poser_confirmer(false)}
        />
      </Show>
    </section>
  );
}
