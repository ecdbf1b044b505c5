import { createSignal, Show } from 'solid-js';
import { ouvrir_chemin_zarn, type ImageLaisseeVide } from '../api/mangas';
import { annoncer } from '../annonce';
import { utiliser_zarn } from '../contexte';
import { Dialogue } from './dialogue';
import { ImagesVides } from './images_vides';
import { Refus } from './refus';
import { utiliser_projets } from '../projets';
import type { Id } from '../routes';

// A project file named by the address ("#/ouvrir-zarn?f=<path>") opens only once the author says
// so: an address alone must not import files from this machine.
export function OuvrirZarn() {
  const z = utiliser_zarn();
  const projets = utiliser_projets();
  const [occupe, poser_occupe] = createSignal(false);
  const [erreur, poser_erreur] = createSignal<string | null>(null);
  // The opened project's pictures that came in empty: the dialog stays to name them.
  const [vides, poser_vides] = createSignal<{ m: Id; images: ImageLaisseeVide[] } | null>(null);

  const finir = () => {
    z.set_fichier_a_ouvrir(null);
    poser_erreur(null);
    poser_vides(null);
    if (location.hash.startsWith('#/ouvrir-zarn')) history.replaceState(null, '', '#/');
  };
  const ouvrir = async (chemin: string) => {
    poser_occupe(true);
    poser_erreur(null);
    const r = await ouvrir_chemin_zarn(chemin);
    poser_occupe(false);
    if (!r.ok) {
      poser_erreur(r.erreur.message);
      z.jouer_son(6);
      return;
    }
    if (r.valeur.images_vides.length > 0) poser_vides({ m: r.valeur.manga_id, images: r.valeur.images_vides });
    else finir();
    projets.modifiee();
    annoncer(z.t('zarn.ouvert', { titre: r.valeur.titre }));
    z.jouer_son(5);
  };

  return (
    <Show when={z.fichier_a_ouvrir()}>
      {(chemin) => (
        <Dialogue titre="ouvrir-zarn-titre" fermer={() => !occupe() && finir()}>
          <h2 id="ouvrir-zarn-titre">{z.t('zarn.confirmer')}</h2>
          <p class="chemin-fichier">{chemin()}</p>
          <p>{z.t('zarn.confirmer_detail')}</p>
          <Refus message={erreur()} />
          <Show when={vides()}>{(v) => <ImagesVides m={v().m} images={v().images} suivre={finir} />}</Show>
          <Show when={occupe()}>
            <p class="ecran-attente" role="status">
              {z.t('zarn.ouverture')}
            </p>
          </Show>
          <div class="actions">
            <Show
              when={erreur() === null && vides() === null}
              fallback={
                <button type="button" class="discret" onClick={finir}>
                  {z.t('commun.fermer')}
                </button>
              }
            >
              <button type="button" class="discret" disabled={occupe()} onClick={finir}>
                {z.t('commun.annuler')}
              </button>
              <button type="button" ref={(b) => queueMicrotask(() => b.focus())} disabled={occupe()} onClick={() => ouvrir(chemin())}>
                {z.t('zarn.ouvrir')}
              </button>
            </Show>
          </div>
        </Dialogue>
      )}
    </Show>
  );
}
