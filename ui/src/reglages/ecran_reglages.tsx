import { createMemo, createSignal, For, Match, Show, Switch } from 'solid-js';
import { utiliser_zarn } from '../contexte';
import { ecrire_route, type SectionReglages, type RouteDe } from '../routes';
import { SectionApparence } from './apparence';
import { SectionCompte } from './compte';
import { SectionDictee } from './dictee';
import { SectionIa } from './ia';
import { SectionLangue } from './langue';
import { SectionMaj } from './maj';
import { chercher, SECTIONS_BATIES, titre_section } from './sections';
import { SectionSons } from './sons';
import { SectionApropos, SectionClavier, SectionConfidentialite } from './textes';

// Settings: the search, then either the list of sections or one section, named by the address.
export default function EcranReglages(props: { route: RouteDe<'Reglages'> }) {
  const z = utiliser_zarn();
  const [q, poser_q] = createSignal('');
  const section = () => {
    const s = props.route.section;
    return s && SECTIONS_BATIES.includes(s) ? s : undefined;
  };
  const trouvees = createMemo(() => chercher(q(), z.t));
  const lien = (s: SectionReglages) => ecrire_route({ nom: 'Reglages', section: s });

  return (
    <div class="reglages">
      <h1>{z.t('ecran.reglages')}</h1>
      <p class="sous-titre">{z.t('rg.accroche')}</p>
      <label class="champ reglages-chercher">
        <span>{z.t('rg.chercher')}</span>
        <input type="search" value={q()} onInput={(e) => poser_q(e.currentTarget.value)} />
      </label>
      <Switch>
        <Match when={q().trim() !== ''}>
          <section aria-labelledby="reglages-resultats">
            <h2 id="reglages-resultats">{z.t('rg.resultats')}</h2>
            <Show when={trouvees().length > 0} fallback={<p>{z.t('rg.aucun', { q: q().trim() })}</p>}>
              <ul class="reglages-resultats">
                <For each={trouvees()}>
                  {(x) => (
                    <li class="boite">
                      <p class="reglages-resultat-titre">
                        {z.t(titre_section(x.section))} › {z.t(x.titre)}
                      </p>
                      <p class="aide">{z.t(x.aide)}</p>
                      <a class="bouton" href={lien(x.section)} onClick={() => poser_q('')}>
                        {z.t('rg.ouvrir')}
                      </a>
                    </li>
                  )}
                </For>
              </ul>
            </Show>
          </section>
        </Match>
        <Match when={section()}>
          {(s) => (
            <div class="reglages-corps">
              <nav class="reglages-nav" aria-label={z.t('rg.sections')}>
                <a class="reglages-tous" href={ecrire_route({ nom: 'Reglages' })}>
                  {z.t('rg.tous')}
                </a>
                <ul>
                  <For each={SECTIONS_BATIES}>
                    {(x) => (
                      <li>
                        <a href={lien(x)} aria-current={x === s() ? 'page' : undefined}>
                          {z.t(titre_section(x))}
                        </a>
                      </li>
                    )}
                  </For>
                </ul>
              </nav>
              <section class="reglages-section" aria-labelledby="reglages-section-titre">
                <h2 id="reglages-section-titre">{z.t(titre_section(s()))}</h2>
                <Switch>
                  <Match when={s() === 'compte'}>
                    <SectionCompte />
                  </Match>
                  <Match when={s() === 'apparence'}>
                    <SectionApparence />
                  </Match>
                  <Match when={s() === 'langue'}>
                    <SectionLangue />
                  </Match>
                  <Match when={s() === 'sons'}>
                    <SectionSons />
                  </Match>
                  <Match when={s() === 'dictee'}>
                    <SectionDictee />
                  </Match>
                  <Match when={s() === 'ia'}>
                    <SectionIa />
                  </Match>
                  <Match when={s() === 'clavier'}>
                    <SectionClavier />
                  </Match>
                  <Match when={s() === 'maj'}>
                    <SectionMaj />
                  </Match>
                  <Match when={s() === 'confidentialite'}>
                    <SectionConfidentialite />
                  </Match>
                  <Match when={s() === 'apropos'}>
                    <SectionApropos />
                  </Match>
                </Switch>
              </section>
            </div>
          )}
        </Match>
        <Match when={true}>
          <ul class="reglages-categories">
            <For each={SECTIONS_BATIES}>
              {(x) => (
                <li>
                  <a class="boite reglages-categorie" href={lien(x)}>
                    <span class="reglages-categorie-titre">{z.t(titre_section(x))}</span>
                    <span class="aide">{z.t(`${titre_section(x)}.desc`)}</span>
                  </a>
                </li>
              )}
            </For>
          </ul>
        </Match>
      </Switch>
    </div>
  );
}
