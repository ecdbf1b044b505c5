import { createResource, createSignal, Show } from 'solid-js';
import { lire_sauvegardes, sauvegarder_maintenant } from '../api/sauvegardes';
import { utiliser_zarn } from '../contexte';
import { traduire_nombre } from '../traduction';

// "2026-03-04 09:05" (the server's local time of the newest copy) in the author's language.
export function date_sauvegarde(texte: string, langue: string): string {
  const m = /^(\d{4})-(\d{2})-(\d{2}) (\d{2}):(\d{2})$/.exec(texte);
  if (!m) return texte;
  const d = new Date(Number(m[1]), Number(m[2]) - 1, Number(m[3]), Number(m[4]), Number(m[5]));
  return new Intl.DateTimeFormat(langue, { dateStyle: 'long', timeStyle: 'short' }).format(d);
}

// Backups of the database (state and a copy on request) and where project files are made.
export function SectionSauvegardes() {
  const z = utiliser_zarn();
  const [etat, { mutate }] = createResource(() => lire_sauvegardes());
  const [occupe, poser_occupe] = createSignal(false);
  const lues = () => {
    const r = etat.latest;
    return r?.ok ? r.valeur : undefined;
  };
  const erreur_lecture = () => {
    const r = etat.latest;
    return r && !r.ok ? r.erreur.message : '';
  };
  const [message, poser_message] = createSignal<{ texte: string; erreur: boolean } | null>(null);

  const sauvegarder = async () => {
    poser_occupe(true);
    poser_message(null);
    const r = await sauvegarder_maintenant();
    poser_occupe(false);
    if (r.ok) {
      mutate(r);
      poser_message({ texte: z.t('rg.sauvegardes.faite'), erreur: false });
      z.jouer_son(5);
    } else {
      poser_message({ texte: `${z.t('rg.sauvegardes.echec')} ${r.erreur.message}`, erreur: true });
      z.jouer_son(6);
    }
  };

  return (
    <>
      <section class="reglage" aria-labelledby="rg-sauvegardes">
        <h3 id="rg-sauvegardes">{z.t('rg.sauvegardes')}</h3>
        <p class="aide">{z.t('rg.sauvegardes.aide')}</p>
        <Show when={etat.latest} fallback={<p class="ecran-attente">{z.t('commun.chargement')}</p>}>
          <Show
            when={lues()}
            fallback={
              <p class="erreur" role="alert">
                {erreur_lecture()}
              </p>
            }
          >
            {(s) => (
              <ul class="sauvegardes">
                <li>
                  {s().derniere
                    ? z.t('rg.sauvegardes.derniere', { date: date_sauvegarde(s().derniere!, z.langue()) })
                    : z.t('rg.sauvegardes.aucune')}
                </li>
                <li>{traduire_nombre('rg.sauvegardes.nombre', s().nombre, {}, z.langue())}</li>
                <li class="chemin-fichier">{z.t('rg.sauvegardes.dossier', { dossier: s().dossier })}</li>
              </ul>
            )}
          </Show>
        </Show>
        <button type="button" disabled={occupe()} onClick={() => void sauvegarder()}>
          {z.t('rg.sauvegardes.maintenant')}
        </button>
        <Show when={occupe()}>
          <p class="ecran-attente" role="status">
            {z.t('rg.sauvegardes.en_cours')}
          </p>
        </Show>
        <Show when={message()}>
          {(m) => (
            <p classList={{ erreur: m().erreur }} role={m().erreur ? 'alert' : 'status'}>
              {m().texte}
            </p>
          )}
        </Show>
      </section>
      <section class="reglage" aria-labelledby="rg-fichiers">
        <h3 id="rg-fichiers">{z.t('rg.fichiers')}</h3>
        <p class="aide">{z.t('rg.fichiers.aide')}</p>
      </section>
    </>
  );
}
