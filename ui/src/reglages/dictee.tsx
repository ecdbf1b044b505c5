import { createResource, createSignal, For, Show } from 'solid-js';
import { lire_reglages } from '../../scripts/dictee_logique';
import { enregistrer_cle_dictee, lire_etat_dictee, ouvrir_reglage_dictee, retirer_cle_dictee, type EtatDictee } from '../api/dictee';
import { utiliser_zarn } from '../contexte';
import { annoncer_cle_dictee } from '../ponts';
import { AUTRES_CLES, ecrire_cle, lire_cle, stockage_local } from './locaux';
import { GroupeRadio } from './groupe_radio';

const SILENCES = Array.from({ length: 30 }, (_, i) => i + 1);
const MAXIMUMS = Array.from({ length: 10 }, (_, i) => i + 1);

// Dictation and voice: the engine, its state, the cloud key (sent to the vault, never kept in the
// page), the silence stop and the co-creator's voice. The dictation script reads these settings
// at each use.
export function SectionDictee() {
  const z = utiliser_zarn();
  const lus = () => lire_reglages((c) => lire_cle(stockage_local(), c), document.documentElement.lang);
  const [r, poser_r] = createSignal(lus());
  const regler = (cle: string, valeur: string) => {
    ecrire_cle(stockage_local(), cle, valeur);
    poser_r(lus());
  };

  const [etat, { mutate }] = createResource(() => lire_etat_dictee());
  const lu = (): EtatDictee | undefined => {
    const e = etat.latest;
    return e?.ok ? e.valeur : undefined;
  };
  const [cle, poser_cle] = createSignal('');
  const [avis, poser_avis] = createSignal<{ texte: string; erreur: boolean } | null>(null);
  const [occupe, poser_occupe] = createSignal(false);
  const [avis_reglage, poser_avis_reglage] = createSignal(false);

  const etat_integre = (e: EtatDictee): string => {
    if (!e.integre.present) return 'rg.dictee.etat.absent';
    if (e.integre.manque === 'langue_absente') return 'rg.dictee.etat.langue';
    if (e.integre.manque === 'confidentialite') return 'rg.dictee.etat.confidentialite';
    if (e.integre.manque === 'moteur_absent') return 'rg.dictee.etat.absent';
    return 'rg.dictee.etat.pret';
  };
  const etat_cloud = (e: EtatDictee): string =>
    e.adresse_refusee !== null
      ? z.t('rg.dictee.etat.adresse_refusee', { variables: e.adresse_refusee })
      : z.t(
          e.source === 'cle_utilisateur'
            ? 'rg.dictee.etat.cle_utilisateur'
            : e.source === 'environnement'
              ? 'rg.dictee.etat.environnement'
              : 'rg.dictee.etat.sans_cle',
        );
  // A system page exists only where the engine's platform has them; elsewhere the line says what to
  // install instead.
  const reglage_a_ouvrir = (e: EtatDictee): 'langue' | 'confidentialite' | null =>
    e.integre.present &&
    e.integre.plateforme === 'windows' &&
    (e.integre.manque === 'langue_absente' || e.integre.manque === 'confidentialite')
      ? e.integre.manque === 'langue_absente'
        ? 'langue'
        : 'confidentialite'
      : null;

  const enregistrer = async (ev: SubmitEvent) => {
    ev.preventDefault();
    poser_occupe(true);
    poser_avis({ texte: z.t('rg.dictee.enregistrement'), erreur: false });
    const rep = await enregistrer_cle_dictee(cle());
    poser_occupe(false);
    if (rep.ok) {
      mutate(rep);
      poser_cle('');
      poser_avis({ texte: z.t('rg.dictee.cle_ok'), erreur: false });
      annoncer_cle_dictee();
      z.jouer_son(1);
    } else {
      poser_avis({ texte: z.t(rep.erreur.code === 'cle_invalide' ? 'rg.dictee.cle_invalide' : 'rg.dictee.cle_echec'), erreur: true });
      z.jouer_son(6);
    }
  };
  const retirer = async () => {
    poser_occupe(true);
    const rep = await retirer_cle_dictee();
    poser_occupe(false);
    if (rep.ok) {
      mutate(rep);
      poser_avis({ texte: z.t('rg.dictee.retiree'), erreur: false });
      annoncer_cle_dictee();
    } else poser_avis({ texte: z.t('rg.dictee.retrait_echec'), erreur: true });
  };

  return (
    <>
      <GroupeRadio<'integre' | 'voxtral'>
        nom="dictee-moteur"
        legende={z.t('rg.dictee.moteur')}
        aide={z.t('rg.dictee.moteur.aide')}
        valeurs={['integre', 'voxtral']}
        libelle={(v) => (v === 'integre' ? `${z.t('rg.dictee.integre')} (${z.t('rg.dictee.par_defaut')})` : z.t('rg.dictee.voxtral'))}
        choisie={r().moteur}
        choisir={(v) => regler(AUTRES_CLES.dictee_moteur, v)}
      />

      <section class="reglage" aria-labelledby="dictee-etat-titre">
        <h3 id="dictee-etat-titre">{z.t('rg.dictee.etat')}</h3>
        <Show when={etat.latest && !etat.latest.ok}>
          <p class="erreur" role="alert">
            {z.t('rg.dictee.etat.illisible')}
          </p>
        </Show>
        <Show when={lu()}>
          {(e) => (
            <ul class="dictee-etats">
              <li data-etat="integre">
                <strong>{z.t('rg.dictee.integre')}</strong>
                {z.t('commun.deux_points')}
                {z.t(etat_integre(e()))}
                <Show when={reglage_a_ouvrir(e())}>
                  {(quoi) => (
                    <button
                      type="button"
                      class="discret"
                      onClick={async () => {
                        const o = await ouvrir_reglage_dictee(quoi());
                        poser_avis_reglage(!(o.ok && o.valeur.ouvert));
                      }}
                    >
                      {z.t('rg.dictee.ouvrir_reglage')}
                    </button>
                  )}
                </Show>
                <Show when={etat_integre(e()) !== 'rg.dictee.etat.pret'}>
                  <p class="aide">{z.t('rg.dictee.etat.linux')}</p>
                </Show>
                <Show when={avis_reglage()}>
                  <p class="aide">{z.t('rg.dictee.reglage_ferme')}</p>
                </Show>
              </li>
              <li data-etat="voxtral">
                <strong>{z.t('rg.dictee.voxtral')}</strong>
                {z.t('commun.deux_points')}
                {etat_cloud(e())}
              </li>
            </ul>
          )}
        </Show>
      </section>

      {/* A key could serve no engine while the service's address is refused. */}
      <Show when={!lu()?.adresse_refusee}>
        <form class="reglage dictee-cle" data-sans-brouillon data-sans-dictee onSubmit={(ev) => void enregistrer(ev)}>
          <label class="champ">
            <span>{z.t('rg.dictee.cle')}</span>
            <input
              type="password"
              name="cle-mistral"
              autocomplete="off"
              spellcheck={false}
              value={cle()}
              onInput={(ev) => poser_cle(ev.currentTarget.value)}
              aria-describedby="dictee-cle-aide"
            />
          </label>
          <p class="aide" id="dictee-cle-aide">
            {z.t('rg.dictee.cle.aide')}
          </p>
          <div class="dictee-cle-boutons">
            <button type="submit" disabled={occupe() || cle().trim() === ''}>
              {z.t('rg.dictee.enregistrer')}
            </button>
            <Show when={lu()?.source === 'cle_utilisateur'}>
              <button type="button" class="discret" disabled={occupe()} onClick={() => void retirer()}>
                {z.t('rg.dictee.retirer')}
              </button>
            </Show>
          </div>
          <Show when={avis()}>
            {(a) => (
              <p class={a().erreur ? 'erreur' : 'aide'} role={a().erreur ? 'alert' : 'status'}>
                {a().texte}
              </p>
            )}
          </Show>
        </form>
      </Show>

      <fieldset class="reglage">
        <legend>{z.t('rg.dictee.arret')}</legend>
        <label class="case">
          <input
            type="checkbox"
            checked={r().arret}
            onChange={(ev) => regler(AUTRES_CLES.dictee_arret, ev.currentTarget.checked ? '1' : '0')}
            aria-describedby="dictee-arret-aide"
          />
          <span>{z.t('rg.dictee.arret')}</span>
        </label>
        <p class="aide" id="dictee-arret-aide">
          {z.t('rg.dictee.arret.aide')}
        </p>
        <label class="champ">
          <span>{z.t('rg.dictee.silence')}</span>
          <select
            data-dictee-silence
            value={String(r().silence)}
            onChange={(ev) => regler(AUTRES_CLES.dictee_silence, ev.currentTarget.value)}
            aria-describedby="dictee-silence-aide"
          >
            <For each={SILENCES}>{(n) => <option value={String(n)}>{z.t('rg.dictee.secondes', { n })}</option>}</For>
          </select>
        </label>
        <p class="aide" id="dictee-silence-aide">
          {z.t('rg.dictee.silence.aide')}
        </p>
        <label class="champ">
          <span>{z.t('rg.dictee.max')}</span>
          <select
            value={String(r().max)}
            onChange={(ev) => regler(AUTRES_CLES.dictee_max, ev.currentTarget.value)}
            aria-describedby="dictee-max-aide"
          >
            <For each={MAXIMUMS}>{(n) => <option value={String(n)}>{z.t('rg.dictee.minutes', { n })}</option>}</For>
          </select>
        </label>
        <p class="aide" id="dictee-max-aide">
          {z.t('rg.dictee.max.aide')}
        </p>
      </fieldset>

      <fieldset class="reglage">
        <legend>{z.t('rg.dictee.libre')}</legend>
        <label class="case">
          <input
            type="checkbox"
            checked={r().libre}
            onChange={(ev) => regler(AUTRES_CLES.dictee_libre, ev.currentTarget.checked ? '1' : '0')}
            aria-describedby="dictee-libre-aide"
          />
          <span>{z.t('rg.dictee.libre')}</span>
        </label>
        <p class="aide" id="dictee-libre-aide">
          {z.t('rg.dictee.libre.aide')}
        </p>
        <label class="case">
          <input
            type="checkbox"
            checked={r().voix}
            onChange={(ev) => regler(AUTRES_CLES.voix, ev.currentTarget.checked ? '1' : '0')}
            aria-describedby="dictee-voix-aide"
          />
          <span>{z.t('rg.dictee.voix')}</span>
        </label>
        <p class="aide" id="dictee-voix-aide">
          {z.t('rg.dictee.voix.aide')}
        </p>
      </fieldset>

      <section class="reglage" aria-labelledby="dictee-essai-titre">
        <h3 id="dictee-essai-titre">{z.t('rg.dictee.essayer')}</h3>
        <label class="champ">
          <span class="sr-only">{z.t('rg.dictee.essayer')}</span>
          <textarea id="dictee-essai" rows="3" data-sans-brouillon aria-describedby="dictee-essai-aide" />
        </label>
        <p class="aide" id="dictee-essai-aide">
          {z.t('rg.dictee.essayer.aide')}
        </p>
      </section>
    </>
  );
}
