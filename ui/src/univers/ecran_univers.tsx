import { createSignal, For, Show } from 'solid-js';
import { creer_fiche_lore } from '../api/univers';
import { utiliser_zarn } from '../contexte';
import type { RouteDe } from '../routes';
import { Alertes, AvecUnivers, Jauge, SousMenu } from './composants';
import { charger_univers } from './etat';
import { etat_etape, par_genre } from './fiches';
import { ETAPES_MONDE, GENRES } from './vocabulaire';
import { Refus } from '../coquille/refus';
import { decrire_ecran } from '../coquille/lieu';
import { lieu_univers } from './lieu';

// The universe overview: sheets by kind with their gauges, a new sheet, the next step of the
// world path and the consistency hints.
export default function EcranUnivers(props: { route: RouteDe<'Univers'> }) {
  const z = utiliser_zarn();
  const etat = charger_univers(() => props.route.m);
  decrire_ecran(() => {
    const u = etat.univers();
    return u ? lieu_univers(u) : '';
  });
  const [genre, poser_genre] = createSignal(GENRES[0]);
  const [nom, poser_nom] = createSignal('');
  const [erreur, poser_erreur] = createSignal<string | null>(null);
  const [occupe, poser_occupe] = createSignal(false);

  const creer = async (e: Event) => {
    e.preventDefault();
    poser_occupe(true);
    const r = await creer_fiche_lore(props.route.m, genre(), nom().trim() || z.t(`uv.genre.${genre()}`));
    poser_occupe(false);
    if (!r.ok) return poser_erreur(r.erreur.message);
    z.jouer_son(5);
    z.aller({ nom: 'FicheLore', m: props.route.m, id: r.valeur.id });
  };

  return (
    <section class="univers">
      <h1>{z.t('uv.titre')}</h1>
      <p class="sous-titre">{z.t('uv.ligne')}</p>
      <SousMenu m={props.route.m} ici="Univers" />
      <AvecUnivers etat={etat}>
        {(u) => {
          const prochaine = () => ETAPES_MONDE.findIndex((s) => etat_etape(u().monde, s.cle) !== 'faite');
          return (
            <>
              <div class="uv-haut">
                <Show
                  when={prochaine() >= 0}
                  fallback={
                    <div class="boite uv-prochaine">
                      <p>{z.t('uv.etape.toutes_faites')}</p>
                    </div>
                  }
                >
                  <div class="boite uv-prochaine">
                    <h2>{z.t('uv.etape.prochaine')}</h2>
                    <p>
                      <span class="uv-glyphe" aria-hidden="true">
                        {ETAPES_MONDE[prochaine()].glyphe}
                      </span>
                      {z.t('uv.etape.n_sur_12', { n: prochaine() + 1 })} · {z.t(`uv.etape.${ETAPES_MONDE[prochaine()].cle}.titre`)}
                    </p>
                    <button
                      type="button"
                      class="pressable"
                      onClick={() => z.aller({ nom: 'EtapeMonde', m: props.route.m, etape: prochaine() + 1 })}
                    >
                      {z.t('uv.etape.y_aller')}
                    </button>
                  </div>
                </Show>
                <form class="boite uv-nouvelle" onSubmit={creer}>
                  <h2>{z.t('uv.nouvelle.titre')}</h2>
                  <label class="champ">
                    <span>{z.t('uv.nouvelle.sorte')}</span>
                    <select value={genre()} onChange={(e) => poser_genre(e.currentTarget.value)}>
                      <For each={GENRES}>{(g) => <option value={g}>{z.t(`uv.genre.${g}`)}</option>}</For>
                    </select>
                  </label>
                  <label class="champ">
                    <span>{z.t('uv.nouvelle.nom')}</span>
                    <input
                      data-brouillon="fiche-nouvelle-nom"
                      value={nom()}
                      maxlength="120"
                      onInput={(e) => poser_nom(e.currentTarget.value)}
                    />
                  </label>
                  <Refus message={erreur()} />
                  <button type="submit" class="pressable" disabled={occupe()}>
                    {z.t('uv.nouvelle.creer')}
                  </button>
                </form>
              </div>

              <Alertes univers={u()} m={props.route.m} />

              <Show when={u().fiches.length > 0} fallback={<p class="boite uv-vide">{z.t('uv.vide')}</p>}>
                <For each={par_genre(u().fiches)}>
                  {([g, fiches]) => (
                    <section class="uv-genre" aria-labelledby={`uv-genre-${g}`}>
                      <h2 id={`uv-genre-${g}`}>
                        {z.t(`uv.genre.${g}`)} <span class="detail">({fiches.length})</span>
                      </h2>
                      <ul class="uv-fiches">
                        <For each={fiches}>
                          {(f) => (
                            <li>
                              <button
                                type="button"
                                class="discret uv-fiche"
                                onClick={() => z.aller({ nom: 'FicheLore', m: props.route.m, id: f.id })}
                              >
                                <span class="uv-fiche-nom">{f.nom}</span>
                                <Jauge fiche={f} />
                              </button>
                            </li>
                          )}
                        </For>
                      </ul>
                    </section>
                  )}
                </For>
              </Show>
            </>
          );
        }}
      </AvecUnivers>
    </section>
  );
}
