// The panel of the selected element: its name, its sheet, its size, its period, and removal.
import { createSignal, For, Show } from 'solid-js';
import type { CarteMonde, Chemin, Echelle, Etiquette, FicheLore, NoteCarte, Periode, Repere, Zone } from '../api/univers';
import { utiliser_zarn } from '../contexte';
import { lire_annee } from './annees';
import { aire, changer, element, type Selection } from './geometrie';
import { longueur } from './mesure';
import { TexteMesure } from './mesure_texte';
import { BIOMES, COULEURS_FICHE, GENRES_CHEMIN, SYMBOLES, GLYPHES_SYMBOLES } from './vocabulaire';
import { Refus } from '../coquille/refus';

export interface PropsPanneau {
  carte: CarteMonde;
  selection: Selection;
  changer: (c: CarteMonde) => void;
  fiches: FicheLore[];
  creer_fiche: (genre: string, nom: string) => Promise<string | null>;
  ouvrir_fiche: (id: string) => void;
  retirer: () => void;
  fermer: () => void;
}

type AvecFiche = Zone | Repere | Chemin;

export function PanneauSelection(props: PropsPanneau) {
  const z = utiliser_zarn();
  const el = () => element(props.carte, props.selection) as unknown;
  const modifier = (f: (x: never) => unknown) => props.changer(changer(props.carte, props.selection, f));
  const sorte = () => props.selection.sorte;
  const a_nom = () => ['zone', 'repere', 'chemin'].includes(sorte());
  const a_periode = () => ['zone', 'repere', 'chemin', 'etiquette'].includes(sorte());
  const [erreur_periode, poser_erreur_periode] = createSignal<string | null>(null);

  const genre_fiche = () => (sorte() === 'zone' ? 'region' : (el() as Repere).symbole === 'personnage' ? 'personnage' : 'lieu');
  const fiche_de = () => (a_nom() ? (el() as AvecFiche).fiche_id : null);
  const creer = async () => {
    const nom = (el() as AvecFiche).nom || z.t(`uv.genre.${genre_fiche()}`);
    const id = await props.creer_fiche(genre_fiche(), nom);
    if (id) modifier((x: AvecFiche) => ({ ...x, fiche_id: id }));
  };

  const periode = () => (el() as { periode: Periode }).periode;
  const poser_periode = (cote: 'de' | 'a', texte: string) => {
    const a = lire_annee(texte);
    if (!a.ok) return poser_erreur_periode(z.t('uv.annee.invalide'));
    poser_erreur_periode(null);
    modifier((x: { periode: Periode }) => ({ ...x, periode: { ...x.periode, [cote]: a.annee } }));
  };

  const titre = () => z.t(`uv.element.${sorte()}`);
  return (
    <Show when={el()}>
      {/* Each field changes the selected element at once, and an element is known by its place in
          its list: a draft could come back on another element, so none is kept here. */}
      <aside class="boite uv-panneau" aria-label={titre()} data-sans-brouillon>
        <div class="uv-panneau-haut">
          <h2>{titre()}</h2>
          <button type="button" class="discret" onClick={() => props.fermer()} aria-label={z.t('commun.fermer')}>
            ×
          </button>
        </div>
        <Show when={a_nom()}>
          <label class="champ">
            <span>{z.t('uv.selection.nom')}</span>
            <input
              value={(el() as AvecFiche).nom}
              maxlength="120"
              onChange={(e) => modifier((x: AvecFiche) => ({ ...x, nom: e.currentTarget.value }))}
            />
          </label>
        </Show>
        <Show when={sorte() === 'etiquette'}>
          <label class="champ">
            <span>{z.t('uv.selection.texte')}</span>
            <input
              value={(el() as Etiquette).texte}
              maxlength="120"
              onChange={(e) => modifier((x: Etiquette) => ({ ...x, texte: e.currentTarget.value }))}
            />
          </label>
          <label class="champ">
            <span>{z.t('uv.selection.angle')}</span>
            <input
              type="range"
              min="-90"
              max="90"
              value={(el() as Etiquette).angle}
              onChange={(e) => modifier((x: Etiquette) => ({ ...x, angle: Number(e.currentTarget.value) }))}
            />
          </label>
        </Show>
        <Show when={sorte() === 'note'}>
          <label class="champ">
            <span>{z.t('uv.selection.note')}</span>
            <textarea
              rows="3"
              maxlength="2000"
              value={(el() as NoteCarte).texte}
              onChange={(e) => modifier((x: NoteCarte) => ({ ...x, texte: e.currentTarget.value }))}
            />
          </label>
          <p class="aide">{z.t('uv.selection.note_aide')}</p>
        </Show>
        <Show when={sorte() === 'repere'}>
          <label class="champ">
            <span>{z.t('uv.outils.symbole')}</span>
            <select value={(el() as Repere).symbole} onChange={(e) => modifier((x: Repere) => ({ ...x, symbole: e.currentTarget.value }))}>
              <For each={SYMBOLES}>{(s) => <option value={s}>{`${GLYPHES_SYMBOLES[s]} ${z.t(`uv.symbole.${s}`)}`}</option>}</For>
            </select>
          </label>
        </Show>
        <Show when={sorte() === 'chemin'}>
          <label class="champ">
            <span>{z.t('uv.outils.genre_chemin')}</span>
            <select value={(el() as Chemin).genre} onChange={(e) => modifier((x: Chemin) => ({ ...x, genre: e.currentTarget.value }))}>
              <For each={GENRES_CHEMIN}>{(g) => <option value={g}>{z.t(`uv.chemin.${g}`)}</option>}</For>
            </select>
          </label>
        </Show>
        <Show when={sorte() === 'zone'}>
          <label class="champ">
            <span>{z.t('uv.outils.biome')}</span>
            <select value={(el() as Zone).biome} onChange={(e) => modifier((x: Zone) => ({ ...x, biome: e.currentTarget.value }))}>
              <For each={BIOMES}>{(b) => <option value={b}>{z.t(`uv.biome.${b}`)}</option>}</For>
            </select>
          </label>
          <fieldset class="uv-couleurs">
            <legend>{z.t('uv.fiche.couleur')}</legend>
            <For each={COULEURS_FICHE}>
              {(c, k) => (
                <label class="uv-couleur" style={{ '--c': c }}>
                  <input
                    type="radio"
                    name="uv-zone-couleur"
                    checked={(el() as Zone).couleur === k()}
                    onChange={() => modifier((x: Zone) => ({ ...x, couleur: k() }))}
                  />
                  <span class="sr-only">{z.t('uv.fiche.couleur_n', { n: k() + 1 })}</span>
                </label>
              )}
            </For>
          </fieldset>
        </Show>

        <Show when={a_nom()}>
          <div class="uv-panneau-fiche">
            <Show
              when={fiche_de() ? props.fiches.find((f) => f.id === fiche_de()) : undefined}
              fallback={
                <button type="button" class="discret" onClick={() => void creer()}>
                  {z.t('uv.selection.creer_fiche')}
                </button>
              }
            >
              {(f) => (
                <button type="button" class="discret" onClick={() => props.ouvrir_fiche(f().id)}>
                  {z.t('uv.selection.ouvrir_fiche')} · {f().nom}
                </button>
              )}
            </Show>
            <label class="champ">
              <span>{z.t('uv.selection.fiche_liee')}</span>
              <select
                value={fiche_de() ?? ''}
                onChange={(e) => modifier((x: AvecFiche) => ({ ...x, fiche_id: e.currentTarget.value || null }))}
              >
                <option value="">—</option>
                <For each={props.fiches}>{(f) => <option value={f.id}>{f.nom}</option>}</For>
              </select>
            </label>
          </div>
        </Show>

        <Show when={sorte() === 'zone' || sorte() === 'chemin'}>
          <p class="uv-taille">
            <Show when={sorte() === 'chemin'} fallback={z.t('uv.selection.aire', { n: Math.round(aire((el() as Zone).points)) })}>
              <TexteMesure longueur={longueur((el() as Chemin).points)} echelle={props.carte.echelle as Echelle | null} />
            </Show>
          </p>
        </Show>

        <Show when={a_periode()}>
          <fieldset class="uv-periode">
            <legend>{z.t('uv.selection.epoque')}</legend>
            <label class="champ">
              <span>{z.t('uv.selection.depuis')}</span>
              <input inputmode="numeric" value={periode().de ?? ''} onChange={(e) => poser_periode('de', e.currentTarget.value)} />
            </label>
            <label class="champ">
              <span>{z.t('uv.selection.jusqu')}</span>
              <input inputmode="numeric" value={periode().a ?? ''} onChange={(e) => poser_periode('a', e.currentTarget.value)} />
            </label>
            <p class="aide">{z.t('uv.selection.toujours')}</p>
            <Refus message={erreur_periode()} />
          </fieldset>
        </Show>
        <button type="button" class="discret" onClick={() => props.retirer()}>
          {z.t('uv.selection.retirer')}
        </button>
      </aside>
    </Show>
  );
}
