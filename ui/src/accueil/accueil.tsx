import { createSignal, For, Show, Suspense } from 'solid-js';
import { adresse_export, ouvrir_fichier_zarn, type ImageLaisseeVide, type Manga } from '../api/mangas';
import { annoncer } from '../annonce';
import { telecharger_api } from '../api/fichiers';
import { utiliser_zarn } from '../contexte';
import { entree_projet, est_bati } from '../navigation';
import { mot } from '../profil/choix';
import { dernier_manga, retenir_dernier, utiliser_projets } from '../projets';
import { ecrire_route, type Id } from '../routes';
import { fermer_menu_au_dehors } from '../coquille/clavier';
import { decrire_ecran } from '../coquille/lieu';
import { ImagesVides } from '../coquille/images_vides';
import { Refus } from '../coquille/refus';

// Home: the author's projects, the last opened first; create one, open a .zarn file, export.
export default function Accueil() {
  const z = utiliser_zarn();
  const { liste, modifiee } = utiliser_projets();
  const [erreur, poser_erreur] = createSignal<string | null>(null);
  const [ouverture, poser_ouverture] = createSignal(false);
  const [vides, poser_vides] = createSignal<{ m: Id; images: ImageLaisseeVide[] } | null>(null);
  let choix_fichier: HTMLInputElement | undefined;

  const projets = () => {
    const r = liste();
    return r?.ok ? r.valeur : [];
  };
  const dernier = () => projets().find((p) => p.id === dernier_manga());
  const autres = () => projets().filter((p) => p !== dernier());
  decrire_ecran(
    () =>
      `Page d'accueil : ${projets().length} manga(s) (${projets()
        .map((p) => p.titre)
        .join(', ')})`,
  );

  const ouvrir_fichier = async (f: File) => {
    poser_erreur(null);
    poser_vides(null);
    poser_ouverture(true);
    const r = await ouvrir_fichier_zarn(f);
    poser_ouverture(false);
    if (!r.ok) {
      poser_erreur(r.erreur.message);
      z.jouer_son(6);
      return;
    }
    annoncer(z.t('zarn.ouvert', { titre: r.valeur.titre }));
    poser_vides({ m: r.valeur.manga_id, images: r.valeur.images_vides });
    z.jouer_son(5);
    modifiee();
  };

  const nouvelle = () => {
    z.jouer_son(1);
    z.aller({ nom: 'Nouvelle' });
  };

  return (
    <section class="accueil">
      <h1>{z.t('accueil.titre')}</h1>
      <p class="sous-titre">{z.t('accueil.sous_titre')}</p>
      {/* The heading shows at once; only the list waits for the server. */}
      <Suspense fallback={<p class="ecran-attente">{z.t('commun.chargement')}</p>}>
        <Show when={!liste.loading} fallback={<p class="ecran-attente">{z.t('commun.chargement')}</p>}>
          <Show when={liste()?.ok === false}>
            <p class="erreur" role="alert">
              {(liste() as { erreur: { message: string } }).erreur.message}
            </p>
            <button type="button" class="discret" onClick={modifiee}>
              {z.t('commun.reessayer')}
            </button>
          </Show>
          <Show when={liste()?.ok && projets().length === 0}>
            <div class="boite premier-pas">
              <p>{z.t('accueil.premier')}</p>
              <button type="button" onClick={nouvelle}>
                {z.t('accueil.creer')}
              </button>
            </div>
          </Show>
          <Show when={projets().length > 0}>
            <p>{z.t('accueil.choisis')}</p>
            <Show when={dernier()}>
              {(p) => (
                <>
                  <h2>{z.t('accueil.dernier')}</h2>
                  <ul class="projets">
                    <CarteProjet manga={p()} />
                  </ul>
                </>
              )}
            </Show>
            <Show when={autres().length > 0}>
              <Show when={dernier()}>
                <h2>{z.t('accueil.autres')}</h2>
              </Show>
              <ul class="projets">
                <For each={autres()}>{(p) => <CarteProjet manga={p} />}</For>
              </ul>
            </Show>
            <button type="button" class="nouvelle-histoire" onClick={nouvelle}>
              {z.t('accueil.nouvelle')}
            </button>
          </Show>
        </Show>
      </Suspense>

      <h2>{z.t('accueil.deja')}</h2>
      <Show when={est_bati({ nom: 'Importer' })}>
        <a class="bouton im-integrer" href={ecrire_route({ nom: 'Importer' })}>
          {z.t('accueil.integrer')}
        </a>
      </Show>
      <input
        ref={choix_fichier}
        type="file"
        accept=".zarn"
        hidden
        onChange={(e) => {
          const f = e.currentTarget.files?.[0];
          e.currentTarget.value = '';
          if (f) void ouvrir_fichier(f);
        }}
      />
      <button type="button" class="discret" disabled={ouverture()} onClick={() => choix_fichier?.click()}>
        {z.t('accueil.ouvrir_zarn')}
      </button>
      <Show when={ouverture()}>
        <p class="ecran-attente" role="status">
          {z.t('zarn.ouverture')}
        </p>
      </Show>
      <Refus message={erreur()} />
      <Show when={vides()}>{(v) => <ImagesVides m={v().m} images={v().images} />}</Show>
    </section>
  );
}

function CarteProjet(props: { manga: Manga }) {
  const z = utiliser_zarn();
  const [menu, poser_menu] = createSignal(false);
  const cible = () => entree_projet(props.manga.id);
  const resume = () => {
    const p = props.manga.profil;
    const mots = p ? [p.genre, p.monde, p.theme].filter((c): c is string => c !== null).map((c) => z.t(mot(c))) : [];
    return mots.length ? mots.join(' · ') : z.t('accueil.profil_vide');
  };
  const id_menu = () => `options-projet-${props.manga.id}`;
  let carte: HTMLLIElement | undefined;
  let bouton: HTMLButtonElement | undefined;
  return (
    <li class="carte-projet boite" ref={carte}>
      <a class="carte-projet-lien" href={ecrire_route(cible())} onClick={() => retenir_dernier(props.manga.id)}>
        <span class="carte-projet-titre">{props.manga.titre}</span>
        <span class="carte-projet-profil">{resume()}</span>
      </a>
      <button
        type="button"
        class="discret carte-projet-menu"
        aria-label={z.t('accueil.options', { titre: props.manga.titre })}
        title={z.t('accueil.options', { titre: props.manga.titre })}
        aria-expanded={menu()}
        aria-controls={id_menu()}
        ref={bouton}
        onClick={() => poser_menu(!menu())}
      >
        ⋯
      </button>
      <Show when={menu()}>
        <OptionsProjet id={id_menu()} m={props.manga.id} zone={() => carte} bouton={() => bouton} fermer={() => poser_menu(false)} />
      </Show>
    </li>
  );
}

// The open menu of a project card: closes on Escape, on a click outside the card, and once the
// export has started. The file comes through the client (it carries the session), then goes to
// the browser's downloads.
function OptionsProjet(props: {
  id: string;
  m: Id;
  zone: () => HTMLElement | undefined;
  bouton: () => HTMLElement | undefined;
  fermer: () => void;
}) {
  const z = utiliser_zarn();
  const [export_en_cours, poser_export] = createSignal(false);
  const [erreur, poser_erreur] = createSignal<string | null>(null);
  fermer_menu_au_dehors(props.zone, props.bouton, props.fermer);
  const exporter = async () => {
    poser_erreur(null);
    poser_export(true);
    const r = await telecharger_api(adresse_export(props.m), 'projet.zarn');
    poser_export(false);
    if (r.ok) props.fermer();
    else poser_erreur(r.erreur.message);
  };
  return (
    <div class="carte-projet-options" id={props.id}>
      <button type="button" disabled={export_en_cours()} aria-busy={export_en_cours()} onClick={() => void exporter()}>
        {z.t('accueil.exporter')}
      </button>
      <p class="detail">{z.t('accueil.exporter_detail')}</p>
      <Refus message={erreur()} />
    </div>
  );
}
