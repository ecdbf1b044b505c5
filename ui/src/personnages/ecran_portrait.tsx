import { createResource, For, Match, Show, Switch } from 'solid-js';
import type { ErreurApi } from '../api/client';
import { lire_portrait, resumer_personnage, type Portrait } from '../api/personnages';
import { utiliser_zarn } from '../contexte';
import { est_bati } from '../navigation';
import { ecrire_route, type Id, type RouteDe } from '../routes';
import { traduire_si } from '../traduction';
import { LegendeTons } from './champs';
import { lien_a_la_fin } from './chronologie';
import { basculer_ton, etat_projet } from './etat_local';
import { LectureAgent } from './lecture_agent';
import { ErreurLecture } from './erreur_lecture';
import { PetitReseau } from './petit_reseau';

// Everything known about one character: what was written on its sheet, where it stands in the
// story, its links and the maps it is pinned on.
export default function EcranPortrait(props: { route: RouteDe<'Portrait'> }) {
  const z = utiliser_zarn();
  const m = () => props.route.m;
  const [portrait, { refetch }] = createResource(
    () => [props.route.m, props.route.id] as const,
    ([manga, fiche]) => lire_portrait(manga, fiche),
  );
  const lu = (): Portrait | undefined => {
    const r = portrait();
    return r?.ok ? r.valeur : undefined;
  };

  return (
    <section class="portrait">
      <Switch>
        <Match when={portrait.loading && !lu()}>
          <p class="ecran-attente">{z.t('commun.chargement')}</p>
        </Match>
        <Match when={portrait()?.ok === false && (portrait() as { erreur: ErreurApi }).erreur}>
          {(e) => <ErreurLecture erreur={e()} reessayer={() => void refetch()} />}
        </Match>
        <Match when={lu()}>{(p) => <ContenuPortrait m={m()} p={p()} />}</Match>
      </Switch>
    </section>
  );
}

function ContenuPortrait(props: { m: Id; p: Portrait }) {
  const z = utiliser_zarn();
  const etat = etat_projet(props.m);
  const [caches, poser_caches] = etat.tons_caches;
  const f = () => props.p.fiche;
  const fiche_idees = () => ({ nom: 'Fiche' as const, m: props.m, id: f().id });
  const liens = () => props.p.liens.map((l) => ({ autre: l.autre, lien: lien_a_la_fin(l.relation), relation: l.relation }));

  return (
    <>
      <p class="portrait-surtitre">{z.t('ecran.portrait')}</p>
      <h1>{f().nom}</h1>
      <p class="sous-titre">{z.t('perso.portrait.sous_titre')}</p>

      <div class="portrait-grille">
        <section class="boite portrait-bloc" aria-labelledby="portrait-ecrit">
          <h2 id="portrait-ecrit">{z.t('perso.portrait.ecrit')}</h2>
          <Show when={props.p.idees.length > 0} fallback={<p class="aide">{z.t('perso.portrait.rien')}</p>}>
            <Show when={props.p.idees_total > props.p.idees.length}>
              <p class="aide">{z.t('perso.portrait.dernieres', { n: props.p.idees.length, total: props.p.idees_total })}</p>
            </Show>
            <ul class="portrait-idees">
              <For each={props.p.idees}>
                {(i) => (
                  <li data-origine={i.origine}>
                    <Show when={i.origine === 'agent'}>
                      <span class="portrait-piste">{z.t('perso.portrait.piste')}</span>
                    </Show>
                    <p>{i.texte}</p>
                  </li>
                )}
              </For>
            </ul>
            <Show when={est_bati(fiche_idees())}>
              <a class="bouton discret" href={ecrire_route(fiche_idees())}>
                {z.t('perso.portrait.toutes', { total: props.p.idees_total })}
              </a>
            </Show>
          </Show>
          <LectureAgent
            bouton={z.t('perso.agent.resumer')}
            attente={z.t('perso.agent.resumer_attente')}
            titre={z.t('perso.agent.resume_titre')}
            demander={() => resumer_personnage(props.m, f().id)}
          />
        </section>

        <section class="boite portrait-bloc" aria-labelledby="portrait-histoire">
          <h2 id="portrait-histoire">{z.t('perso.portrait.histoire')}</h2>
          <Show when={props.p.etapes.length > 0} fallback={<p class="aide">{z.t('perso.portrait.histoire_vide')}</p>}>
            <ul class="portrait-etapes">
              <For each={props.p.etapes}>
                {(e) => (
                  <li>
                    <h3>{traduire_si(`perso.etape.${e.cle}`, z.langue()) ?? e.titre}</h3>
                    <For each={e.textes}>{(t) => <p>{t}</p>}</For>
                  </li>
                )}
              </For>
            </ul>
          </Show>
        </section>

        <section class="boite portrait-bloc portrait-liens" aria-labelledby="portrait-liens">
          <h2 id="portrait-liens">{z.t('perso.portrait.liens')}</h2>
          <Show when={props.p.liens.length > 0} fallback={<p class="aide">{z.t('perso.portrait.liens_vide')}</p>}>
            <LegendeTons caches={caches()} basculer={(t) => poser_caches(basculer_ton(caches(), t))} />
            <PetitReseau
              m={props.m}
              nom={f().nom}
              liens={liens().flatMap((l) => (l.lien && !caches().has(l.lien.ton) ? [{ autre: l.autre, ton: l.lien.ton }] : []))}
            />
            <ul class="portrait-liste-liens">
              <For each={liens()}>
                {(l) => (
                  <li data-ton={l.lien?.ton ?? l.relation.ton}>
                    <span class="pastille-ton-couleur" aria-hidden="true" />
                    <a href={ecrire_route({ nom: 'Portrait', m: props.m, id: l.autre.id })}>{l.autre.nom}</a>
                    {' · '}
                    <Show
                      when={l.lien}
                      fallback={
                        <>
                          <strong>{z.t('perso.lien.rupture')}</strong>
                          {l.relation.etats.at(-1)?.nature || l.relation.nature}
                        </>
                      }
                    >
                      {(v) => (
                        <>
                          {v().nature} <span class="detail">({z.t(`perso.ton.${v().ton}`)})</span>
                        </>
                      )}
                    </Show>
                  </li>
                )}
              </For>
            </ul>
          </Show>
          <a class="bouton discret" href={ecrire_route({ nom: 'Personnages', m: props.m })} onClick={() => etat.onglet[1]('reseau')}>
            {z.t('perso.portrait.tout_reseau')}
          </a>
        </section>

        <section class="boite portrait-bloc" aria-labelledby="portrait-cartes">
          <h2 id="portrait-cartes">{z.t('perso.portrait.cartes')}</h2>
          <Show when={props.p.lieux.length > 0} fallback={<p class="aide">{z.t('perso.portrait.cartes_vide')}</p>}>
            <ul class="portrait-lieux">
              <For each={props.p.lieux}>{(l) => <li>{l}</li>}</For>
            </ul>
          </Show>
        </section>
      </div>

      <a class="bouton discret" href={ecrire_route({ nom: 'Personnages', m: props.m })}>
        {z.t('perso.portrait.tous')}
      </a>
    </>
  );
}
