import { createSignal, onCleanup, Show } from 'solid-js';
import { installer_maj, lire_installation, ouvrir_page_maj, type Installation } from '../api/maj';
import { utiliser_zarn } from '../contexte';
import { plus_tard } from './verifications';

// While the installer downloads, its progress is asked again at this interval.
const INTERVALLE_PROGRES_MS = 1000;
const MO = 1024 * 1024;

// "Téléchargement… 3,2 / 41 Mo": megabytes with one decimal at most, in the author's language.
export function texte_progres(
  i: Pick<Installation, 'recu' | 'total'>,
  t: (cle: string, v?: Record<string, string>) => string,
  langue: string,
): string {
  const mo = (n: number) => new Intl.NumberFormat(langue, { maximumFractionDigits: 1 }).format(n / MO);
  return i.total === null ? t('maj.progres', { recu: mo(i.recu) }) : t('maj.progres_total', { recu: mo(i.recu), total: mo(i.total) });
}

// What the author can do about a newer version: install it where this system can, otherwise open
// its download page (or copy the link when no browser opens), or put it off.
export function ActionsNouvelle(props: { version: string; lien: string; installable: boolean }) {
  const z = utiliser_zarn();
  const [occupe, poser_occupe] = createSignal(false);
  const [lien_a_copier, poser_lien_a_copier] = createSignal(false);
  const [installation, poser_installation] = createSignal<Installation | null>(null);
  const [erreur, poser_erreur] = createSignal<string | null>(null);
  let fini = false;
  onCleanup(() => (fini = true));

  const ouvrir = async () => {
    poser_occupe(true);
    poser_erreur(null);
    const r = await ouvrir_page_maj();
    poser_occupe(false);
    poser_lien_a_copier(!r.ok || !r.valeur);
  };

  const installer = async () => {
    poser_occupe(true);
    poser_erreur(null);
    let r = await installer_maj();
    while (r.ok && r.valeur.etape === 'telechargement' && !fini) {
      poser_installation(r.valeur);
      await new Promise((ok) => setTimeout(ok, INTERVALLE_PROGRES_MS));
      r = await lire_installation();
    }
    poser_occupe(false);
    if (r.ok) poser_installation(r.valeur);
    else poser_erreur(r.erreur.message);
    z.jouer_son(r.ok && r.valeur.etape !== 'echec' ? 5 : 6);
  };

  const etat_installation = () => {
    const i = installation();
    if (!i || i.etape === 'rien') return null;
    if (i.etape === 'telechargement') return { texte: texte_progres(i, z.t, z.langue()), erreur: false };
    if (i.etape === 'echec')
      return { texte: z.t(`maj.echec_${i.raison === 'rien_a_installer' ? 'rien' : (i.raison ?? 'reseau')}`), erreur: true };
    return { texte: z.t(`maj.etape.${i.etape}`), erreur: false };
  };

  return (
    <>
      <div class="maj-actions">
        <Show
          when={props.installable}
          fallback={
            <button type="button" disabled={occupe()} onClick={() => void ouvrir()}>
              {z.t('maj.ouvrir_page')}
            </button>
          }
        >
          <button type="button" disabled={occupe()} onClick={() => void installer()}>
            {z.t('maj.installer')}
          </button>
        </Show>
        <button type="button" class="discret" onClick={() => plus_tard(props.version)}>
          {z.t('maj.plus_tard')}
        </button>
      </div>
      <Show when={lien_a_copier()}>
        <label class="champ maj-lien">
          <span>{z.t('maj.copier_lien')}</span>
          <input type="text" readonly value={props.lien} onFocus={(e) => e.currentTarget.select()} />
        </label>
      </Show>
      <Show when={etat_installation()}>
        {(e) => (
          <p classList={{ erreur: e().erreur }} role={e().erreur ? 'alert' : 'status'}>
            {e().texte}
          </p>
        )}
      </Show>
      <Show when={erreur()}>
        <p class="erreur" role="alert">
          {erreur()}
        </p>
      </Show>
    </>
  );
}
