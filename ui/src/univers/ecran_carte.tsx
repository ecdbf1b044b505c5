import { createSignal, For, onCleanup, onMount, Show } from 'solid-js';
import {
  adresse_fond,
  adresse_rendu,
  COTE_APERCU,
  creer_fiche_lore,
  decider_proposition,
  enregistrer_carte,
  importer_image,
  type CarteLue,
  type CarteMonde,
  type ImageLore,
  type Point,
  type Univers,
} from '../api/univers';
import { image_api_etat } from '../api/fichiers';
import { annoncer } from '../annonce';
import { utiliser_zarn } from '../contexte';
import { Dialogue } from '../coquille/dialogue';
import type { RouteDe } from '../routes';
import { ecrire_reglage_atlas, lire_reglage_atlas } from './atlas';
import { AvecUnivers, SousMenu } from './composants';
import { charger_univers, type EtatUnivers } from './etat';
import { ExportCarte } from './export_dialogue';
import { retirer, type Selection } from './geometrie';
import { annuler, historique_vide, noter, refaire } from './historique';
import { ImportCarte } from './import_bouton';
import { longueur } from './mesure';
import { TexteMesure } from './mesure_texte';
import { PanneauSelection } from './panneau_selection';
import { Propositions } from './propositions';
import { ToileCarte, type APoser, type OptionsOutils } from './toile_carte';
import type { SourceTuiles } from './tuiles_carte';
import { BarreOutils } from './barre_outils';
import { lettre_outil, outil_de_lettre, OUTILS, type Outil } from './vocabulaire';
import { centrer, lire_vue, tout_voir, type Vue } from './vue';
import { Refus } from '../coquille/refus';
import { dans_une_saisie } from '../coquille/raccourcis';
import { decrire_ecran } from '../coquille/lieu';
import { lieu_carte, phrase_non_dessinee } from './lieu';
import { CHANGE_AILLEURS } from '../page_serveur';
import { copie, reprendre_saisie } from '../saisie';

// The world map: the viewer, and the editor with its tools, history, selection panel, scale,
// agent proposals and export. Every change sends the whole map.
export default function EcranCarte(props: { route: RouteDe<'Carte'> }) {
  const z = utiliser_zarn();
  const etat = charger_univers(() => props.route.m);
  return (
    <section class="univers uv-carte-ecran">
      <SousMenu m={props.route.m} ici="Carte" />
      <h1>{z.t('uv.carte.titre')}</h1>
      <AvecUnivers etat={etat}>{(u) => <Carte m={props.route.m} univers={u} etat={etat} />}</AvecUnivers>
    </section>
  );
}

export const carte_vide = (c: CarteMonde) =>
  c.image === null &&
  c.fond === null &&
  [c.zones, c.chemins, c.reperes, c.etiquettes, c.notes, c.traits, c.brouillard, c.terrains, c.tampons].every((l) => l.length === 0);

// The picture the map shows: the kept style, else the imported drawing, else an older map. An
// SVG is drawn whole at COTE_APERCU (its tiles show closer in); `entiere`: at its own size, for an
// export.
export function image_de_carte(m: string, c: CarteMonde, entiere = false): string | null {
  const cote = entiere ? undefined : COTE_APERCU;
  if (c.style !== null) return adresse_rendu(m, c.style, cote);
  if (c.image !== null) return adresse_rendu(m, c.image, cote);
  if (c.fond !== null) return adresse_fond(m, c.fond);
  return null;
}

// The SVG the map's picture is drawn from, whose tiles show closer in (once its whole drawing has
// come: one that cannot be drawn whole is not asked for in parts); none for a raster.
export function source_tuiles(m: string, c: CarteMonde, images: ImageLore[]): SourceTuiles | null {
  const id = c.style ?? c.image;
  const image = id === null ? undefined : images.find((i) => i.id === id);
  if (!image || image.genre_image !== 'image/svg+xml') return null;
  return { m, id: image.id, largeur: image.largeur, hauteur: image.hauteur };
}

function Carte(props: { m: string; univers: () => Univers; etat: EtatUnivers }) {
  const z = utiliser_zarn();
  const [carte, poser_carte_locale] = createSignal<CarteMonde>(props.univers().carte);
  // The map as stored that the editor's changes are made over, with its version: the editor saves
  // over it, never over a map read since (another tab's, back at the front) that it did not show.
  let base: CarteLue = copie(props.univers().carte);
  const [vierge, poser_vierge] = createSignal(false);
  const a_une_carte = () => vierge() || !carte_vide(carte());

  // A world-path step sent here: its tool in hand in the editor, or the import offered. Asked once.
  const etape = lire_reglage_atlas('etape');
  if (etape !== null) ecrire_reglage_atlas('etape', null);
  const outil_etape = OUTILS.find(([o]) => o === etape)?.[0];
  if (outil_etape) ecrire_reglage_atlas('outil', outil_etape);
  const outil_garde = lire_reglage_atlas('outil');
  const [outil, poser_outil] = createSignal<Outil>(OUTILS.some(([o]) => o === outil_garde) ? (outil_garde as Outil) : 'choisir');
  const [modifier, poser_modifier] = createSignal(outil_etape !== undefined);
  decrire_ecran(() => lieu_carte(carte(), outil()));
  const [selection, selectionner] = createSignal<Selection | null>(null);
  const [points, poser_points] = createSignal<Point[]>([]);
  const [mesure, poser_mesure] = createSignal<Point[]>([]);
  const [echelle_demandee, poser_echelle_demandee] = createSignal<[Point, Point] | null>(null);
  const [options, poser_options] = createSignal<OptionsOutils>({
    symbole: 'interet',
    genre_chemin: 'route',
    biome: 'foret',
    tampon: 'montagne',
    rayon: 24,
    taille_tampon: 28,
    couleur: 0,
  });
  const [historique, poser_historique] = createSignal(historique_vide<CarteMonde>());
  const [statut, poser_statut] = createSignal<'rien' | 'envoi' | 'garde'>('rien');
  const [erreur, poser_erreur] = createSignal<string | null>(null);
  const [exporter, poser_exporter] = createSignal(false);
  const [premiers_pas, poser_premiers_pas] = createSignal(lire_reglage_atlas('premiers_pas') !== '1');

  // A sheet sent here to be placed.
  const id_a_poser = lire_reglage_atlas('poser');
  const fiche_a_poser = props.univers().fiches.find((f) => f.id === id_a_poser);
  const [a_poser, poser_a_poser] = createSignal<APoser | null>(
    fiche_a_poser ? { fiche_id: fiche_a_poser.id, nom: fiche_a_poser.nom, genre: fiche_a_poser.genre } : null,
  );
  if (id_a_poser && !fiche_a_poser) ecrire_reglage_atlas('poser', null);
  if (fiche_a_poser) {
    poser_modifier(true);
    poser_outil('punaise');
    poser_vierge(true);
  }

  let cadre: HTMLDivElement | undefined;
  const taille_cadre = (): [number, number] => {
    const r = cadre?.getBoundingClientRect();
    return [r?.width || 800, r?.height || 500];
  };
  // The last view of this project's map; one that showed the whole map shows it again whatever
  // the window's size.
  const vue_gardee = (() => {
    const brut = lire_reglage_atlas('voir');
    const v = lire_vue(brut);
    const autre = v && (JSON.parse(brut!) as { m?: string; tout?: boolean });
    return v && autre?.m === props.m && !autre.tout ? v : null;
  })();
  const [vue, poser_vue_signal] = createSignal<Vue>(vue_gardee ?? { zoom: 1, x: 0, y: 0 });
  let garde_vue: number | undefined;
  let toute_la_carte = false;
  const poser_vue = (v: Vue, tout = false) => {
    toute_la_carte = tout;
    poser_vue_signal(v);
    clearTimeout(garde_vue);
    garde_vue = window.setTimeout(() => ecrire_reglage_atlas('voir', JSON.stringify({ ...v, m: props.m, tout })), 300);
  };
  const voir_tout = () => {
    const [l, h] = taille_cadre();
    poser_vue(tout_voir(carte().largeur, carte().hauteur, l, h), true);
  };
  onMount(() => {
    if (!vue_gardee) requestAnimationFrame(voir_tout);
  });
  // The frame shows once there is a map; a whole-map view follows its size.
  const garder_cadre = (el: HTMLDivElement) => {
    cadre = el;
    const ro = new ResizeObserver(() => toute_la_carte && voir_tout());
    ro.observe(el);
    onCleanup(() => ro.disconnect());
  };
  onCleanup(() => clearTimeout(garde_vue));

  // Saving: one request at a time, always the newest map; a failure keeps the map on screen
  // and the next change tries again.
  let version = 0;
  let minuterie: number | undefined;
  let chaine: Promise<void> = Promise.resolve();
  const envoyer = () => {
    clearTimeout(minuterie);
    minuterie = undefined;
    chaine = chaine.then(async () => {
      const v = version;
      poser_statut('envoi');
      const r = await enregistrer_carte(props.m, carte(), base.version);
      if (!r.ok) {
        poser_statut('rien');
        poser_erreur(r.erreur.message);
        z.jouer_son(6);
        if (r.erreur.code === CHANGE_AILLEURS) await reprendre_carte();
        return;
      }
      poser_erreur(null);
      base = copie(r.valeur);
      props.etat.poser_carte(r.valeur);
      if (v === version) {
        poser_carte_locale(r.valeur);
        poser_statut('garde');
      }
    });
    return chaine;
  };
  const vider = () => (minuterie !== undefined ? envoyer() : chaine);
  // The map changed elsewhere since the editor read it: read again, the author's changes go over
  // it list by list (saisie.ts). When the author and the other change touched different lists,
  // both are kept and saved; when they touched the same one, the author's stays on screen, said,
  // and goes with the next change.
  const reprendre_carte = async () => {
    await props.etat.relire();
    const frais = copie(props.univers()?.carte ?? base);
    const r = reprendre_saisie<CarteMonde & { version?: string }>(base, carte(), frais);
    base = frais;
    poser_carte_locale(r.valeur);
    version++;
    if (r.conflits.length === 0) minuterie = window.setTimeout(() => void envoyer(), 0);
  };
  onCleanup(() => {
    if (minuterie !== undefined) void envoyer();
  });

  const changer = (c: CarteMonde) => {
    poser_historique(noter(historique(), carte()));
    prendre(c);
  };
  const prendre = (c: CarteMonde) => {
    poser_carte_locale(c);
    version++;
    poser_statut('envoi');
    clearTimeout(minuterie);
    minuterie = window.setTimeout(() => void envoyer(), 350);
  };
  const defaire = () => {
    const r = annuler(historique(), carte());
    if (!r) return;
    poser_historique(r[0]);
    selectionner(null);
    prendre(r[1]);
  };
  const redo = () => {
    const r = refaire(historique(), carte());
    if (!r) return;
    poser_historique(r[0]);
    selectionner(null);
    prendre(r[1]);
  };
  const retirer_selection = () => {
    const s = selection();
    if (!s) return;
    selectionner(null);
    changer(retirer(carte(), s));
  };

  const choisir_outil = (o: Outil) => {
    poser_outil(o);
    poser_points([]);
    poser_mesure([]);
    ecrire_reglage_atlas('outil', o);
  };

  // A tool's letter chooses it wherever the keyboard is on the map screen (the surface, a tool,
  // the page itself), except in a field or a dialog, where the letter is typed.
  const lettre = (e: KeyboardEvent) => {
    if (e.defaultPrevented || !modifier() || e.ctrlKey || e.metaKey || e.altKey || e.key.length !== 1) return;
    const ecran = document.getElementById('ecran');
    const ici = document.activeElement;
    if (!ecran || !(ici === document.body || ecran.contains(ici))) return;
    if (dans_une_saisie(e.target) || document.querySelector('[aria-modal="true"]')) return;
    const o = outil_de_lettre(e.key);
    if (!o) return;
    e.preventDefault();
    choisir_outil(o);
  };
  document.addEventListener('keydown', lettre);
  onCleanup(() => document.removeEventListener('keydown', lettre));

  let finir: () => void = () => {};

  const creer_fiche = async (genre: string, nom: string): Promise<string | null> => {
    const r = await creer_fiche_lore(props.m, genre, nom);
    if (!r.ok) {
      poser_erreur(r.erreur.message);
      return null;
    }
    props.etat.recharger();
    return r.valeur.id;
  };

  const importer = async (f: File, nom: string, l: number, h: number) => {
    await vider();
    const r = await importer_image(props.m, f, nom, l, h);
    const refus = props.etat.prendre(r);
    if (refus !== null) return refus;
    if (r.ok) {
      base = copie(r.valeur.carte);
      poser_carte_locale(r.valeur.carte);
      poser_historique(historique_vide<CarteMonde>());
      requestAnimationFrame(voir_tout);
    }
    return null;
  };

  const decider = async (rang: number, decision: 'oui' | 'non') => {
    await vider();
    const r = await decider_proposition(props.m, rang, decision);
    const refus = props.etat.prendre(r);
    if (refus !== null) return refus;
    if (r.ok) {
      base = copie(r.valeur.carte);
      poser_carte_locale(r.valeur.carte);
    }
    if (decision === 'oui') annoncer(z.t('uv.propositions.posee'));
    return null;
  };

  const mini_clic = (e: MouseEvent) => {
    const r = (e.currentTarget as HTMLElement).getBoundingClientRect();
    const p: Point = [((e.clientX - r.left) / r.width) * carte().largeur, ((e.clientY - r.top) / r.height) * carte().hauteur];
    const [l, h] = taille_cadre();
    poser_vue(centrer(vue(), p, l, h));
  };
  const rectangle_vue = () => {
    const [l, h] = taille_cadre();
    const v = vue();
    const c = carte();
    const pct = (n: number, total: number) => `${Math.max(0, Math.min(100, (n / total) * 100))}%`;
    const x0 = -v.x / v.zoom;
    const y0 = -v.y / v.zoom;
    return {
      left: pct(x0, c.largeur),
      top: pct(y0, c.hauteur),
      width: pct(Math.min(c.largeur - Math.max(0, x0), l / v.zoom + Math.min(0, x0)), c.largeur),
      height: pct(Math.min(c.hauteur - Math.max(0, y0), h / v.zoom + Math.min(0, y0)), c.hauteur),
    };
  };

  // Fetched with the session and shown from an object URL; in place of a picture Zarn could not
  // draw, its frame and name (or, not drawn this time, the sentence that says to come back).
  const rendu = image_api_etat(() => image_de_carte(props.m, carte()));
  const image = rendu.url;
  const non_dessinee = () => {
    const e = rendu.erreur();
    // Not drawn this time: the sentence says to come back.
    if (e?.code === 'dessin_interrompu') return e.message;
    if (e?.code !== 'image_non_dessinee') return null;
    const id = carte().style ?? carte().image;
    return phrase_non_dessinee(
      props.univers().images.find((i) => i.id === id),
      z.langue(),
    );
  };

  return (
    <Show
      when={a_une_carte()}
      fallback={
        <div class="boite uv-sans-carte">
          <p>{z.t('uv.carte.aucune')}</p>
          <ImportCarte importer={importer} montrer={etape === 'importer'} />
          <button
            type="button"
            class="discret"
            onClick={() => {
              poser_vierge(true);
              poser_modifier(true);
              requestAnimationFrame(voir_tout);
            }}
          >
            {z.t('uv.carte.vierge')}
          </button>
        </div>
      }
    >
      <div class="uv-carte-barre">
        <button
          type="button"
          class={modifier() ? 'discret' : 'pressable'}
          aria-pressed={modifier()}
          onClick={() => poser_modifier(!modifier())}
        >
          {modifier() ? z.t('uv.carte.fin_modifier') : z.t('uv.carte.modifier')}
        </button>
        <button type="button" class="discret" onClick={voir_tout}>
          {z.t('uv.carte.tout_voir')}
        </button>
        <button type="button" class="discret" onClick={() => poser_exporter(true)}>
          {z.t('uv.export.titre')}
        </button>
        <span class="uv-statut" role="status">
          {statut() === 'envoi' ? z.t('uv.carte.enregistrement') : statut() === 'garde' ? z.t('uv.carte.enregistre') : ''}
        </span>
      </div>
      <Refus message={erreur()} />
      <Show when={a_poser()}>
        {(p) => (
          <div class="boite uv-a-poser" role="status">
            <p>{z.t('uv.carte.poser', { nom: p().nom })}</p>
            <button
              type="button"
              class="discret"
              onClick={() => {
                poser_a_poser(null);
                ecrire_reglage_atlas('poser', null);
              }}
            >
              {z.t('uv.carte.abandonner')}
            </button>
          </div>
        )}
      </Show>
      {/* The tools beside the map (above it on a phone), so that the map fills the first view. */}
      <div class="uv-carte-corps" classList={{ 'uv-avec-outils': modifier() }}>
        <Show when={modifier()}>
          <BarreOutils
            outil={outil()}
            choisir={choisir_outil}
            options={options()}
            poser_options={poser_options}
            caches={carte().caches}
            poser_caches={(caches) => changer({ ...carte(), caches })}
            annuler={defaire}
            refaire={redo}
            peut_annuler={historique().passe.length > 0}
            peut_refaire={historique().futur.length > 0}
          />
        </Show>
        <div class="uv-cadre" ref={garder_cadre}>
          <ToileCarte
            carte={carte}
            changer={changer}
            image={image}
            tuiles={() => (image() ? source_tuiles(props.m, carte(), props.univers().images) : null)}
            non_dessinee={non_dessinee}
            modifier={modifier}
            outil={outil}
            choisir_outil={choisir_outil}
            options={options}
            selection={selection}
            selectionner={selectionner}
            ouvrir_fiche={(id) => z.aller({ nom: 'FicheLore', m: props.m, id })}
            a_poser={a_poser}
            pose_faite={() => {
              poser_a_poser(null);
              ecrire_reglage_atlas('poser', null);
              z.jouer_son(5);
            }}
            vue={vue}
            poser_vue={poser_vue}
            points={points}
            poser_points={poser_points}
            mesure={poser_mesure}
            demander_echelle={(a, b) => poser_echelle_demandee([a, b])}
            annuler={defaire}
            refaire={redo}
            retirer_selection={retirer_selection}
            refuser={(m) => {
              poser_erreur(m);
              z.jouer_son(6);
            }}
            textes={{
              nouvelle_region: z.t('uv.nouveau.region'),
              nouveau_lieu: z.t('uv.nouveau.lieu'),
              nom_du_lieu: z.t('uv.nouveau.nom_lieu'),
            }}
            terminer={(f) => (finir = f)}
          />
          <div class="uv-mini" aria-hidden="true" style={{ 'aspect-ratio': `${carte().largeur} / ${carte().hauteur}` }} onClick={mini_clic}>
            <Show when={image()}>{(src) => <img src={src()} alt="" draggable={false} />}</Show>
            <span class="uv-mini-vue" style={rectangle_vue()} />
          </div>
        </div>
        {/* What is being drawn: beside the map, which never moves while the author draws. */}
        <div class="uv-etat-trace">
          <Show when={modifier() && premiers_pas()}>
            <div class="boite uv-premiers-pas">
              <p>{z.t('uv.carte.premiers_pas', { lettre: lettre_outil('punaise').toUpperCase() })}</p>
              <button
                type="button"
                class="discret"
                onClick={() => {
                  poser_premiers_pas(false);
                  ecrire_reglage_atlas('premiers_pas', '1');
                }}
              >
                {z.t('uv.carte.compris')}
              </button>
            </div>
          </Show>
          <Show when={points().length > 0}>
            <div class="uv-en-cours" role="status">
              <span>{z.t(points().length === 1 ? 'uv.trace.un' : 'uv.trace.plusieurs', { n: points().length })}</span>
              <Show when={outil() !== 'mesurer'}>
                <button type="button" class="pressable" onClick={() => finir()}>
                  {z.t('uv.trace.terminer')}
                </button>
              </Show>
              <button type="button" class="discret" onClick={() => poser_points(points().slice(0, -1))}>
                {z.t('uv.trace.retirer_dernier')}
              </button>
              <button
                type="button"
                class="discret"
                onClick={() => {
                  poser_points([]);
                  poser_mesure([]);
                }}
              >
                {z.t('uv.trace.abandonner')}
              </button>
            </div>
          </Show>
          <Show when={outil() === 'mesurer' && modifier() && mesure().length > 1}>
            <p class="boite uv-mesure-boite" role="status">
              <TexteMesure longueur={longueur(mesure())} echelle={carte().echelle} />
            </p>
          </Show>
        </div>
        <Show when={selection()}>
          {(s) => (
            <PanneauSelection
              carte={carte()}
              selection={s()}
              changer={changer}
              fiches={props.univers().fiches}
              creer_fiche={creer_fiche}
              ouvrir_fiche={(id) => z.aller({ nom: 'FicheLore', m: props.m, id })}
              retirer={retirer_selection}
              fermer={() => selectionner(null)}
            />
          )}
        </Show>
      </div>
      <details class="uv-lieux">
        <summary>{z.t('uv.carte.lieux', { n: carte().reperes.length + carte().zones.length })}</summary>
        <ul>
          <For each={carte().zones}>
            {(x, i) => (
              <li>
                <button type="button" class="uv-lien" onClick={() => selectionner({ sorte: 'zone', index: i() })}>
                  {x.nom || z.t('uv.element.zone')}
                </button>
              </li>
            )}
          </For>
          <For each={carte().reperes}>
            {(x, i) => (
              <li>
                <button type="button" class="uv-lien" onClick={() => selectionner({ sorte: 'repere', index: i() })}>
                  {x.nom || z.t('uv.element.repere')}
                </button>
              </li>
            )}
          </For>
        </ul>
      </details>
      <Propositions carte={carte()} decider={decider} />
      <ImportCarte importer={importer} remplacer montrer={etape === 'importer'} />
      <Show when={exporter()}>
        <ExportCarte
          carte={carte()}
          images={[image_de_carte(props.m, carte(), true), image_de_carte(props.m, carte())].filter((a): a is string => a !== null)}
          fermer={() => poser_exporter(false)}
          avant={vider}
        />
      </Show>
      <Show when={echelle_demandee()}>
        {(ab) => (
          <DialogueEchelle
            fermer={() => poser_echelle_demandee(null)}
            garder={(distance, unite) => {
              changer({ ...carte(), echelle: { a: ab()[0], b: ab()[1], distance, unite } });
              poser_echelle_demandee(null);
            }}
          />
        )}
      </Show>
    </Show>
  );
}

function DialogueEchelle(props: { fermer: () => void; garder: (distance: number, unite: string) => void }) {
  const z = utiliser_zarn();
  const [distance, poser_distance] = createSignal('');
  const [unite, poser_unite] = createSignal('km');
  const [erreur, poser_erreur] = createSignal(false);
  return (
    <Dialogue fermer={props.fermer} titre="uv-echelle-titre">
      <form
        onSubmit={(e) => {
          e.preventDefault();
          const d = Number(distance().replace(',', '.'));
          if (!(d > 0) || !Number.isFinite(d)) return poser_erreur(true);
          props.garder(d, unite());
        }}
      >
        <h2 id="uv-echelle-titre">{z.t('uv.echelle.titre')}</h2>
        <p class="aide">{z.t('uv.echelle.aide')}</p>
        <label class="champ">
          <span>{z.t('uv.echelle.distance')}</span>
          <input
            inputmode="decimal"
            data-brouillon="echelle-distance"
            value={distance()}
            onInput={(e) => poser_distance(e.currentTarget.value)}
          />
        </label>
        <label class="champ">
          <span>{z.t('uv.echelle.unite')}</span>
          <select value={unite()} onChange={(e) => poser_unite(e.currentTarget.value)}>
            <option value="km">{z.t('uv.unite.km')}</option>
            <option value="mi">{z.t('uv.unite.mi')}</option>
            <option value="jours de marche">{z.t('uv.unite.jours')}</option>
          </select>
        </label>
        <Show when={erreur()}>
          <p class="erreur" role="alert">
            {z.t('uv.echelle.invalide')}
          </p>
        </Show>
        <div class="actions">
          <button type="submit" class="pressable">
            {z.t('uv.echelle.garder')}
          </button>
          <button type="button" class="discret" onClick={props.fermer}>
            {z.t('commun.annuler')}
          </button>
        </div>
      </form>
    </Dialogue>
  );
}
