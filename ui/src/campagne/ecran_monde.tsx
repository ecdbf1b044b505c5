import { For, Show } from 'solid-js';
import { utiliser_zarn } from '../contexte';
import type { RouteDe } from '../routes';
import { pourcentage } from './affichage';
import { cle_but_monde, cle_nom_monde, cle_titre, monde_par_numero, ouvrir_mission } from './catalogue';
import { AvecCampagne, Barre } from './composants';
import { charger_campagne } from './etat';
import { lieu_monde } from './lieu';
import { decrire_ecran } from '../coquille/lieu';

// One world: its goal, its bar, and its missions as cases on a path, the pawn on the next one.
export default function EcranMonde(props: { route: RouteDe<'MondeCampagne'> }) {
  const z = utiliser_zarn();
  const m = () => props.route.m;
  const etat = charger_campagne(m);
  const cat = () => monde_par_numero(props.route.monde)!;
  decrire_ecran(() => lieu_monde(cat()));

  return (
    <section class="campagne">
      <AvecCampagne etat={etat}>
        {(c) => {
          const monde = () => c().mondes.find((x) => x.numero === props.route.monde);
          return (
            <Show when={monde()}>
              {(mo) => (
                <>
                  <p class="cp-surtitre">
                    <span class="cp-glyphe" aria-hidden="true">
                      {cat().glyphe}
                    </span>
                    {z.t('cp.monde_n', { n: mo().numero })}
                  </p>
                  <h1>{z.t(cle_nom_monde(cat()))}</h1>
                  <p class="sous-titre">{z.t(cle_but_monde(cat()))}</p>
                  <Barre
                    valeur={mo().faites}
                    max={mo().total}
                    pourcent={pourcentage(mo().faites, mo().total)}
                    nom={z.t('cp.monde_n', { n: mo().numero })}
                  />
                  <p class="detail">{z.t('cp.cases', { faites: mo().faites, total: mo().total })}</p>
                  <Show when={!mo().ouvert}>
                    <p class="cp-verrou">{z.t('cp.verrou', { n: mo().numero - 1 })}</p>
                  </Show>
                  <h2>{z.t('cp.missions')}</h2>
                  <ol class="cp-chemin">
                    <For each={mo().missions}>
                      {(mission, i) => {
                        const etat_texte = () => z.t(`cp.etat.${mission.etat}`);
                        const ici = () => mission.cle === c().prochaine;
                        return (
                          <li class="cp-case" data-etat={mission.etat} classList={{ 'cp-case-ici': ici() }}>
                            <button
                              type="button"
                              disabled={!mo().ouvert}
                              aria-label={z.t('cp.case_aria', { n: i() + 1, titre: z.t(cle_titre(mission.cle)), etat: etat_texte() })}
                              aria-current={ici() ? 'step' : undefined}
                              onClick={() => ouvrir_mission(z.aller, m(), mission.cle)}
                            >
                              {/* Spaced, so that the visible words read as words inside the name. */}
                              <span class="cp-case-n" aria-hidden="true">
                                {i() + 1}
                              </span>{' '}
                              <span class="cp-case-titre">{z.t(cle_titre(mission.cle))}</span>{' '}
                              <span class="cp-case-etat">{etat_texte()}</span>
                            </button>
                            <Show when={ici()}>
                              <span class="cp-pion" title={z.t('cp.pion')}>
                                <span aria-hidden="true">▲</span>
                                <span class="sr-only">{z.t('cp.pion')}</span>
                              </span>
                            </Show>
                          </li>
                        );
                      }}
                    </For>
                  </ol>
                  <button type="button" class="discret" onClick={() => z.aller({ nom: 'Histoire', m: m() })}>
                    {z.t('cp.retour_campagne')}
                  </button>
                </>
              )}
            </Show>
          );
        }}
      </AvecCampagne>
    </section>
  );
}
