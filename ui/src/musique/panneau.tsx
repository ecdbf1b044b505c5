import { createSignal, For, Show } from 'solid-js';
import { utiliser_zarn } from '../contexte';
import type { Rythme, SourceMusique } from '../reglages/locaux';
import { GroupeRadio } from '../reglages/groupe_radio';
import { traduire_si } from '../traduction';
import { lire_lien } from './lien';
import { poser_musique_en_pause } from './etat';
import { calme_effectif, demande_rythme, etat_rythme, poser_demande_rythme } from './rythme';
import { CompteSpotify } from './spotify';

export const SOURCES: readonly SourceMusique[] = ['aucune', 'zarn', 'spotify', 'lien'];
export const PISTES = ['plume', 'heros', 'brume', 'matin', 'crepuscule'] as const;

// Where the music comes from (none, Zarn's own, Spotify, a playlist by link), each source's
// controls, and the rhythm effect. Every choice is stored at once.
export function PanneauMusique() {
  const z = utiliser_zarn();
  const r = z.reglages;
  const [lien, poser_lien] = createSignal(r.musique_lien[0]());
  const [refus, poser_refus] = createSignal(false);
  const [pret, poser_pret] = createSignal(false);

  const choisir_source = (s: SourceMusique) => {
    r.musique_source[1](s);
    poser_musique_en_pause(false);
    z.jouer_son(4);
  };
  const ecouter = () => {
    const texte = lien().trim();
    if (!lire_lien(texte)) {
      poser_refus(true);
      poser_pret(false);
      z.jouer_son(6);
      return;
    }
    poser_refus(false);
    r.musique_lien[1](texte);
    r.musique_source[1]('lien');
    poser_musique_en_pause(false);
    poser_pret(true);
    z.jouer_son(1);
  };

  return (
    <section class="reglage musique-panneau" aria-labelledby="musique-titre">
      <h3 id="musique-titre">{z.t('musique.titre')}</h3>
      <fieldset class="reglage">
        <legend>{z.t('musique.source')}</legend>
        <div class="musique-sources">
          <For each={SOURCES}>
            {(s) => (
              <label class="pastille musique-source">
                <input
                  type="radio"
                  name="musique-source"
                  value={s}
                  checked={r.musique_source[0]() === s}
                  onChange={() => choisir_source(s)}
                />
                <span>
                  <span class="musique-source-nom">{z.t(`musique.source.${s}`)}</span>
                  <span class="aide">{z.t(`musique.source.${s}.aide`)}</span>
                </span>
              </label>
            )}
          </For>
        </div>
      </fieldset>

      <Show when={r.musique_source[0]() === 'zarn'}>
        <GroupeRadio<(typeof PISTES)[number]>
          nom="musique-piste"
          legende={z.t('musique.piste')}
          aide={z.t('musique.piste.aide')}
          valeurs={PISTES}
          libelle={(p) => `${z.t(`musique.piste.${p}.nom`)} · ${z.t(`musique.piste.${p}.ambiance`)}`}
          choisie={PISTES[r.musique_piste[0]()] ?? 'plume'}
          choisir={(p) => {
            r.musique_piste[1](PISTES.indexOf(p));
            poser_musique_en_pause(false);
          }}
        />
        <fieldset class="reglage">
          <legend id="musique-volume-titre">{z.t('musique.volume')}</legend>
          <label class="curseur">
            <input
              type="range"
              aria-labelledby="musique-volume-titre"
              min="0"
              max="100"
              step="5"
              value={r.musique_volume[0]()}
              onChange={(e) => r.musique_volume[1](Number(e.currentTarget.value))}
            />
            <output>{r.musique_volume[0]()}</output>
          </label>
          <p class="aide">{z.t('musique.zarn.onglet')}</p>
        </fieldset>
      </Show>

      <Show when={r.musique_source[0]() === 'spotify'}>
        <CompteSpotify />
      </Show>

      <form
        class="reglage musique-lien"
        onSubmit={(e) => {
          e.preventDefault();
          ecouter();
        }}
      >
        <label class="champ">
          <span>{z.t('musique.lien')}</span>
          <input
            type="url"
            inputmode="url"
            autocomplete="off"
            spellcheck={false}
            data-brouillon="musique-lien"
            value={lien()}
            aria-invalid={refus() ? 'true' : undefined}
            aria-describedby="musique-lien-aide"
            onInput={(e) => {
              poser_lien(e.currentTarget.value);
              poser_refus(false);
              poser_pret(false);
            }}
          />
        </label>
        <p class="aide" id="musique-lien-aide">
          {z.t('musique.lien.aide')}
        </p>
        <button type="submit" class="discret">
          {z.t('musique.lien.ecouter')}
        </button>
        <div role="status" aria-live="polite">
          <Show when={refus()}>
            <p class="erreur">{z.t('musique.lien.refuse')}</p>
          </Show>
          <Show when={pret()}>
            <p class="avis">{z.t('musique.lien.pret')}</p>
          </Show>
        </div>
      </form>

      <GroupeRadio<Rythme>
        nom="rythme"
        legende={z.t('musique.rythme')}
        aide={z.t('musique.rythme.aide')}
        valeurs={['fort', 'doux', 'coupe']}
        libelle={(v) => z.t(`musique.rythme.${v}`)}
        choisie={r.rythme[0]()}
        choisir={(v) => r.rythme[1](v)}
      >
        <Show when={!calme_effectif(r.calme[0]())} fallback={<p class="avis">{z.t('musique.rythme.calme')}</p>}>
          <Show when={r.rythme[0]() !== 'coupe' && etat_rythme()}>
            {(e) => (
              <div class="musique-rythme-etat" role="status">
                <p class="aide">{traduire_si(`musique.rythme.${e()}`) ?? ''}</p>
                <Show when={e() === 'permission'}>
                  <button type="button" class="discret" onClick={() => poser_demande_rythme(demande_rythme() + 1)}>
                    {z.t('musique.rythme.autoriser')}
                  </button>
                </Show>
              </div>
            )}
          </Show>
        </Show>
      </GroupeRadio>
    </section>
  );
}
