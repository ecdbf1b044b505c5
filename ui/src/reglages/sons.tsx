import { For, Show } from 'solid-js';
import { utiliser_zarn } from '../contexte';
import { PanneauMusique } from '../musique/panneau';
import { GESTES, jouer_son } from '../sons';
import { CLES, lire_cle, lire_sons_choix, stockage_local } from './locaux';

// Sound on or off, its volume, and the chosen sound of each gesture, each one heard before it is
// chosen.
export function SectionSons() {
  const z = utiliser_zarn();
  const r = z.reglages;
  const ecouter = (geste: number, choix: number) => {
    const c = [...r.sons_choix[0]()];
    c[geste] = choix;
    jouer_son(GESTES[geste].evenement, r.son[0](), r.volume[0](), c);
  };
  // The nine choices are kept as one setting: a choice goes over them as stored now, so that the
  // choices another tab made since this one read them stay.
  const choisir = (geste: number, choix: number) => {
    const c = lire_sons_choix(lire_cle(stockage_local(), CLES.sons_choix) ?? r.sons_choix[0]().join(','));
    c[geste] = choix;
    r.sons_choix[1](c);
    ecouter(geste, choix);
  };
  return (
    <>
      <fieldset class="reglage">
        <legend>{z.t('rg.son')}</legend>
        <label class="case">
          <input type="checkbox" checked={r.son[0]()} onChange={(e) => r.son[1](e.currentTarget.checked)} aria-describedby="son-aide" />
          <span>{z.t('rg.son')}</span>
        </label>
        <p class="aide" id="son-aide">
          {z.t('rg.son.aide')}
        </p>
      </fieldset>
      <fieldset class="reglage">
        <legend id="volume-titre">{z.t('rg.volume')}</legend>
        <label class="curseur">
          <input
            type="range"
            aria-labelledby="volume-titre"
            min="0"
            max="100"
            step="5"
            value={r.volume[0]()}
            aria-describedby="volume-aide"
            onChange={(e) => {
              r.volume[1](Number(e.currentTarget.value));
              z.jouer_son(4);
            }}
          />
          <output>{r.volume[0]()}</output>
        </label>
        <p class="aide" id="volume-aide">
          {z.t('rg.volume.aide')}
        </p>
      </fieldset>
      <PanneauMusique />
      <section class="reglage" aria-labelledby="sons-choisir">
        <h3 id="sons-choisir">{z.t('rg.sons.choisir')}</h3>
        <p class="aide">{z.t('rg.sons.choisir.aide')}</p>
        <Show when={!r.son[0]()}>
          <p class="avis">{z.t('rg.sons.coupe')}</p>
        </Show>
        <button type="button" class="discret" onClick={() => z.jouer_son(4)}>
          {z.t('rg.sons.essai')}
        </button>
        <ul class="gestes">
          <For each={GESTES}>
            {(g, i) => (
              <li class="geste">
                <p class="geste-nom">{z.t(`sons.geste.${g.nom}.nom`)}</p>
                <p class="aide">{z.t(`sons.geste.${g.nom}.quand`)}</p>
                <ul class="geste-choix">
                  <For each={g.choix}>
                    {(c, j) => {
                      const nom = () => z.t(`sons.choix.${c.cle}`);
                      const choisi = () => (r.sons_choix[0]()[i()] ?? 0) === j();
                      return (
                        <li>
                          <span class="geste-choix-nom">{nom()}</span>
                          <button
                            type="button"
                            class="discret"
                            aria-label={z.t('rg.sons.ecouter', { nom: nom() })}
                            onClick={() => ecouter(i(), j())}
                          >
                            ▶
                          </button>
                          <button type="button" class="discret" aria-pressed={choisi()} onClick={() => choisir(i(), j())}>
                            {z.t(choisi() ? 'rg.sons.choisi' : 'rg.sons.choisir_un')}
                          </button>
                        </li>
                      );
                    }}
                  </For>
                </ul>
              </li>
            )}
          </For>
        </ul>
      </section>
    </>
  );
}
