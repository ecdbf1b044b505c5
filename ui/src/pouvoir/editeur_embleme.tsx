// The emblem editor, in a dialog: a symbol from the icon bank (searched by its words, sorted in
// categories), its colour, frame and outline, or the author's own small picture instead. Nothing
// is saved before "Save"; a picture too heavy is refused here and nothing is sent.
import { createMemo, createResource, createSignal, createUniqueId, For, Index, Show } from 'solid-js';
import type { ErreurApi } from '../api/client';
import { CADRES, CONTOURS, type Embleme, type Nature } from '../api/pouvoir';
import { utiliser_zarn } from '../contexte';
import { Dialogue } from '../coquille/dialogue';
import { lire_credits, lire_icones } from './banque';
import { CATEGORIES, chercher_symboles, COULEURS, editer_embleme, image_trop_lourde, type Categorie, type EditionEmbleme } from './embleme';
import { VueEmbleme } from './vue_embleme';
import { prendre_rendu } from './rendu_embleme';
import { genre_raster } from '../api/rendus';
import { Refus } from '../coquille/refus';

const PROPOSES = 60;

// A file as a data URL of its type.
const en_donnees = (f: Blob) =>
  new Promise<string>((ok, ko) => {
    const lecteur = new FileReader();
    lecteur.onload = () => (typeof lecteur.result === 'string' ? ok(lecteur.result) : ko(new Error('lecture')));
    lecteur.onerror = () => ko(lecteur.error);
    lecteur.readAsDataURL(f);
  });

// The category first shown for a system of each nature.
const CATEGORIE_NATURE: Record<Nature, Categorie | null> = {
  magie: 'magie',
  discipline: 'armes',
  don: 'corps',
  technologie: 'machines',
  pacte: 'symboles',
  autre: null,
};

export function EditeurEmbleme(props: {
  embleme: Embleme;
  nature?: Nature;
  fermer: () => void;
  enregistrer: (e: Embleme) => Promise<ErreurApi | null>;
}) {
  const z = utiliser_zarn();
  const titre = createUniqueId();
  const [embleme, poser] = createSignal<Embleme>(props.embleme);
  const [recherche, poser_recherche] = createSignal('');
  const [categorie, poser_categorie] = createSignal<Categorie | null>(props.nature ? CATEGORIE_NATURE[props.nature] : null);
  const [erreur, poser_erreur] = createSignal<string | null>(null);
  const [occupe, poser_occupe] = createSignal(false);
  const [icones] = createResource(lire_icones);
  const [credits] = createResource(lire_credits);
  // Read only once loaded: this memo runs as the editor is made, outside its dialog, and a read
  // while loading would make the whole screen behind the dialog wait (and lose its focus).
  const proposes = createMemo(() => chercher_symboles(icones.state === 'ready' ? icones() : [], recherche(), categorie(), PROPOSES));
  const editer = (x: EditionEmbleme) => poser((e) => editer_embleme(e, x));

  // A PNG, JPEG or WebP is kept as it is; anything else goes to the server as an SVG at once,
  // and is kept only once the server has drawn it.
  const importer = async (fichier: File | undefined) => {
    if (!fichier) return;
    if (image_trop_lourde(fichier.size)) {
      poser_erreur(z.t('emb.trop_lourde'));
      z.jouer_son(6);
      return;
    }
    poser_erreur(null);
    poser_occupe(true);
    try {
      const genre = genre_raster(new Uint8Array(await fichier.slice(0, 16).arrayBuffer()));
      const image = await en_donnees(new Blob([fichier], { type: genre ?? 'image/svg+xml' }));
      if (!genre) {
        const prise = prendre_rendu(image);
        const r = await prise.promesse;
        prise.rendre();
        if (!r.ok) {
          poser_erreur(r.erreur.message || z.t('erreur.image_non_dessinee'));
          z.jouer_son(6);
          return;
        }
      }
      editer({ genre: 'image', image });
    } catch {
      poser_erreur(z.t('emb.illisible'));
    } finally {
      poser_occupe(false);
    }
  };

  const enregistrer = async () => {
    poser_occupe(true);
    const e = await props.enregistrer(embleme());
    poser_occupe(false);
    if (e) poser_erreur(e.message);
    else props.fermer();
  };

  return (
    <Dialogue fermer={props.fermer} titre={titre}>
      <div class="pv-editeur-embleme">
        <h2 id={titre}>{z.t('emb.titre')}</h2>
        <div class="pv-apercu" aria-live="polite">
          <VueEmbleme embleme={embleme()} taille={112} titre={z.t('emb.apercu')} />
          <p class="detail">{z.t('emb.apercu')}</p>
        </div>
        <div class="champ">
          <label for={`${titre}-cherche`}>{z.t('emb.chercher')}</label>
          <input
            id={`${titre}-cherche`}
            type="search"
            placeholder={z.t('emb.chercher_exemple')}
            value={recherche()}
            onInput={(e) => poser_recherche(e.currentTarget.value)}
          />
        </div>
        <div class="champ">
          <label for={`${titre}-cat`}>{z.t('emb.categorie')}</label>
          <select id={`${titre}-cat`} onChange={(e) => poser_categorie((e.currentTarget.value || null) as Categorie | null)}>
            <option value="" selected={categorie() === null}>
              {z.t('emb.cat.toutes')}
            </option>
            <For each={CATEGORIES}>
              {(c) => (
                <option value={c} selected={categorie() === c}>
                  {z.t(`emb.cat.${c}`)}
                </option>
              )}
            </For>
          </select>
        </div>
        <fieldset class="pv-symboles">
          <legend>{z.t('emb.proposes')}</legend>
          <Show when={!icones.loading} fallback={<p class="ecran-attente">{z.t('commun.chargement')}</p>}>
            <Show when={proposes().length > 0} fallback={<p class="detail">{z.t('emb.aucun_symbole')}</p>}>
              <div class="pv-grille-symboles">
                <Index each={proposes()}>
                  {(i) => (
                    <button
                      type="button"
                      class="discret pv-symbole"
                      aria-pressed={embleme().symbole === i().nom}
                      aria-label={i().nom.replace(/-/g, ' ')}
                      title={i().nom.replace(/-/g, ' ')}
                      onClick={() => editer({ genre: 'symbole', nom: i().nom })}
                    >
                      <VueEmbleme embleme={{ symbole: i().nom, couleur: '', cadre: 'aucun', contour: 'aucun', image: '' }} taille={32} />
                    </button>
                  )}
                </Index>
              </div>
            </Show>
          </Show>
        </fieldset>
        <fieldset class="pv-couleurs">
          <legend>{z.t('emb.couleur')}</legend>
          <For each={COULEURS}>
            {(c, i) => (
              <button
                type="button"
                class="pv-pastille"
                style={{ '--pastille': c }}
                aria-pressed={embleme().couleur === c}
                aria-label={z.t('emb.couleur_n', { n: i() + 1 })}
                onClick={() => editer({ genre: 'couleur', couleur: c })}
              />
            )}
          </For>
          <label class="pv-couleur-libre">
            {z.t('emb.couleur_libre')}
            <input
              type="color"
              value={embleme().couleur || '#888888'}
              onInput={(e) => editer({ genre: 'couleur', couleur: e.currentTarget.value })}
            />
          </label>
        </fieldset>
        <div class="pv-deux">
          <div class="champ">
            <label for={`${titre}-cadre`}>{z.t('emb.cadre')}</label>
            <select id={`${titre}-cadre`} onChange={(e) => editer({ genre: 'cadre', cadre: e.currentTarget.value as Embleme['cadre'] })}>
              <For each={CADRES}>
                {(c) => (
                  <option value={c} selected={embleme().cadre === c}>
                    {z.t(`emb.cadre.${c}`)}
                  </option>
                )}
              </For>
            </select>
          </div>
          <div class="champ">
            <label for={`${titre}-contour`}>{z.t('emb.contour')}</label>
            <select
              id={`${titre}-contour`}
              onChange={(e) => editer({ genre: 'contour', contour: e.currentTarget.value as Embleme['contour'] })}
            >
              <For each={CONTOURS}>
                {(c) => (
                  <option value={c} selected={embleme().contour === c}>
                    {z.t(`emb.contour.${c}`)}
                  </option>
                )}
              </For>
            </select>
          </div>
        </div>
        <div class="champ">
          <label for={`${titre}-image`}>{z.t('emb.importer')}</label>
          <input
            id={`${titre}-image`}
            type="file"
            accept="image/png,image/jpeg,image/webp,image/svg+xml"
            disabled={occupe()}
            onChange={(e) => {
              void importer(e.currentTarget.files?.[0]);
              e.currentTarget.value = '';
            }}
          />
          <p class="detail">{z.t('emb.importer_aide')}</p>
          <Show when={embleme().image}>
            <button type="button" class="discret" onClick={() => editer({ genre: 'sans_image' })}>
              {z.t('emb.sans_image')}
            </button>
          </Show>
        </div>
        <Refus message={erreur()} />
        <div class="actions">
          <button type="button" disabled={occupe()} onClick={() => void enregistrer()}>
            {z.t('emb.enregistrer')}
          </button>
          <button type="button" class="discret" onClick={() => props.fermer()}>
            {z.t('commun.annuler')}
          </button>
        </div>
        <Show when={credits()}>{(c) => <p class="detail pv-credits">{c().licence}</p>}</Show>
      </div>
    </Dialogue>
  );
}
