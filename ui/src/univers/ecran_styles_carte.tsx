import { createEffect, createResource, createSignal, For, onCleanup, Show } from 'solid-js';
import { STYLES_CALCULES } from '../../../rendu/styles';
import {
  adresse_rendu,
  COTE_TRAVAIL,
  choisir_modele_image,
  demander_directions,
  dessiner_style_ia,
  garder_style,
  lire_styles_ia,
  montrer_style,
  type Directions,
  type EtatStylesIa,
  type ImageLore,
  type Univers,
} from '../api/univers';
import { client, type Reponse } from '../api/client';
import { image_api, lire_image } from '../api/fichiers';
import { annoncer } from '../annonce';
import { utiliser_zarn } from '../contexte';
import type { RouteDe } from '../routes';
import { CartesDessinees } from './cartes_dessinees';
import { AvecUnivers, SousMenu } from './composants';
import { charger_univers, type EtatUnivers } from './etat';
import { calculer_style, charger_image } from './styles_calcul';
import { Refus } from '../coquille/refus';
import { decrire_ecran } from '../coquille/lieu';
import { lieu_styles } from './lieu';

// The drawing styles of the map: the eight computed on this device and the ones the author's
// model redraws, each compared with the imported drawing before it is kept.
export default function EcranStylesCarte(props: { route: RouteDe<'StylesCarte'> }) {
  const z = utiliser_zarn();
  const etat = charger_univers(() => props.route.m);
  // Read by the image model's box, which only shows with a map to style.
  const [ia, poser_ia] = createSignal<EtatStylesIa>();
  decrire_ecran(() => {
    const u = etat.univers();
    return u ? lieu_styles(u, ia()) : '';
  });
  return (
    <section class="univers uv-styles">
      <SousMenu m={props.route.m} ici="StylesCarte" />
      <h1>{z.t('uv.styles.titre')}</h1>
      <AvecUnivers etat={etat}>
        {(u) => (
          <Show
            when={u().carte.image}
            keyed
            fallback={
              <div class="boite">
                <p>{z.t('uv.styles.importe_d_abord')}</p>
                <button type="button" class="pressable" onClick={() => z.aller({ nom: 'Carte', m: props.route.m })}>
                  {z.t('uv.menu.carte')}
                </button>
              </div>
            }
          >
            {(source) => (
              <>
                <Styles m={props.route.m} source={source} univers={u} etat={etat} />
                <StylesIa m={props.route.m} source={source} univers={u} etat={etat} lue={poser_ia} />
                <CartesDessinees m={props.route.m} univers={u()} etat={etat} />
              </>
            )}
          </Show>
        )}
      </AvecUnivers>
    </section>
  );
}

// The original (the server's drawing of it, asked for only once a copy is to be compared) and a
// styled copy over it (an object URL); the slider shows more of one or the other.
function CoteACote(props: { m: string; source: string; style: string | null }) {
  const z = utiliser_zarn();
  const [part, poser_part] = createSignal(50);
  const original = image_api(() => adresse_rendu(props.m, props.source, COTE_TRAVAIL));
  return (
    <div class="uv-comparer">
      <div class="uv-comparer-images">
        <img src={original() ?? undefined} alt={z.t('uv.styles.original')} />
        <img src={props.style ?? undefined} alt={z.t('uv.styles.apercu')} style={{ 'clip-path': `inset(0 0 0 ${part()}%)` }} />
      </div>
      <label class="champ">
        <span>{z.t('uv.styles.cote_a_cote')}</span>
        <input type="range" min="0" max="100" value={part()} onInput={(e) => poser_part(Number(e.currentTarget.value))} />
      </label>
    </div>
  );
}

function Styles(props: { m: string; source: string; univers: () => Univers; etat: EtatUnivers }) {
  const z = utiliser_zarn();
  const [choisi, poser_choisi] = createSignal<string | null>(null);
  const [apercu, poser_apercu] = createSignal<{ style: string; png: Blob; url: string } | null>(null);
  const [calcul, poser_calcul] = createSignal(false);
  const [erreur, poser_erreur] = createSignal<string | null>(null);
  const [garde, poser_garde] = createSignal<ImageLore | null>(null);
  const image_source = () => props.univers().images.find((i) => i.id === props.source);
  onCleanup(() => {
    const a = apercu();
    if (a) URL.revokeObjectURL(a.url);
  });

  const essayer = async (style: string) => {
    poser_choisi(style);
    poser_garde(null);
    poser_erreur(null);
    poser_calcul(true);
    try {
      const c = props.univers().carte;
      // Its own copy: the one shown may not have come yet.
      const source = await lire_image(adresse_rendu(props.m, props.source, COTE_TRAVAIL));
      if (!source.ok) {
        poser_erreur(source.erreur.code === 'image_non_dessinee' ? source.erreur.message : z.t('uv.styles.illisible'));
        return;
      }
      let png: Blob;
      try {
        png = await calculer_style(style, await charger_image(source.valeur, c.largeur, c.hauteur), c);
      } finally {
        URL.revokeObjectURL(source.valeur);
      }
      if (choisi() !== style) return;
      const avant = apercu();
      if (avant) URL.revokeObjectURL(avant.url);
      poser_apercu({ style, png, url: URL.createObjectURL(png) });
    } catch {
      poser_erreur(z.t('uv.styles.illisible'));
    } finally {
      if (choisi() === style) poser_calcul(false);
    }
  };

  const garder = async () => {
    const a = apercu();
    const s = image_source();
    if (!a || !s) return;
    poser_calcul(true);
    const r = await garder_style(props.m, props.source, a.style, a.png, s.largeur, s.hauteur);
    poser_calcul(false);
    if (!r.ok) return poser_erreur(r.erreur.message);
    poser_garde(r.valeur);
    props.etat.recharger();
    annoncer(z.t('uv.styles.garde'));
  };

  const montrer = async (id: string) => {
    const refus = props.etat.prendre(await montrer_style(props.m, id));
    poser_erreur(refus);
    if (refus === null) annoncer(z.t('uv.styles.montre'));
  };

  return (
    <section class="boite uv-styles-zarn" aria-labelledby="uv-styles-zarn">
      <h2 id="uv-styles-zarn">{z.t('uv.styles.zarn')}</h2>
      <p class="aide">{z.t('uv.styles.zarn_aide')}</p>
      <div class="uv-styles-liste" role="group" aria-label={z.t('uv.styles.zarn')}>
        <For each={STYLES_CALCULES}>
          {(s) => (
            <button type="button" class="discret" aria-pressed={choisi() === s} disabled={calcul()} onClick={() => void essayer(s)}>
              {z.t(`uv.style.${s}`)}
            </button>
          )}
        </For>
      </div>
      <Show when={calcul()}>
        <p class="attente-points" role="status">
          {z.t('uv.styles.calcul')}
        </p>
      </Show>
      <Refus message={erreur()} />
      <Show when={apercu()}>
        {(a) => (
          <>
            <CoteACote m={props.m} source={props.source} style={a().url} />
            <div class="actions">
              <Show
                when={garde()}
                fallback={
                  <button type="button" class="pressable" disabled={calcul()} onClick={() => void garder()}>
                    {z.t('uv.styles.garder')}
                  </button>
                }
              >
                {(g) => (
                  <button type="button" class="pressable" onClick={() => void montrer(g().id)}>
                    {z.t('uv.styles.montrer')}
                  </button>
                )}
              </Show>
              <Show when={props.univers().carte.style !== null}>
                <button
                  type="button"
                  class="discret"
                  onClick={async () => poser_erreur(props.etat.prendre(await montrer_style(props.m, null)))}
                >
                  {z.t('uv.styles.garder_original')}
                </button>
              </Show>
            </div>
          </>
        )}
      </Show>
    </section>
  );
}

// A PNG or JPEG copy of the source for the model, from the picture as the server draws it: sent
// as it is when it already is one.
async function copie_pour_ia(adresse: string, largeur: number, hauteur: number): Promise<Reponse<Blob>> {
  const r = await client.fichier(adresse);
  if (!r.ok) return r;
  const b = r.valeur.octets;
  if (b.type === 'image/png' || b.type === 'image/jpeg') return { ok: true, valeur: b };
  const url = URL.createObjectURL(b);
  const img = await charger_image(url, largeur, hauteur).finally(() => URL.revokeObjectURL(url));
  const k = Math.min(1, 2048 / Math.max(largeur, hauteur));
  const toile = document.createElement('canvas');
  toile.width = Math.max(1, Math.round(largeur * k));
  toile.height = Math.max(1, Math.round(hauteur * k));
  const ctx = toile.getContext('2d')!;
  ctx.fillStyle = '#fff';
  ctx.fillRect(0, 0, toile.width, toile.height);
  ctx.drawImage(img, 0, 0, toile.width, toile.height);
  const png = await new Promise<Blob>((ok, ko) => toile.toBlob((x) => (x ? ok(x) : ko(new Error('toBlob'))), 'image/png'));
  return { ok: true, valeur: png };
}

function StylesIa(props: { m: string; source: string; univers: () => Univers; etat: EtatUnivers; lue: (e: EtatStylesIa) => void }) {
  const z = utiliser_zarn();
  const [etat_ia, { refetch }] = createResource(() => props.m, lire_styles_ia);
  const [directions, poser_directions] = createSignal<Directions['directions']>([]);
  const [consigne, poser_consigne] = createSignal('');
  const [attente, poser_attente] = createSignal<'directions' | 'dessin' | null>(null);
  const [erreur, poser_erreur] = createSignal<string | null>(null);
  const [dessinee, poser_dessinee] = createSignal<ImageLore | null>(null);
  const ia = () => {
    const r = etat_ia();
    return r?.ok ? r.valeur : undefined;
  };
  createEffect(() => {
    const e = ia();
    if (e) props.lue(e);
  });

  const idees = async () => {
    poser_attente('directions');
    poser_erreur(null);
    const r = await demander_directions(props.m);
    poser_attente(null);
    if (!r.ok) return poser_erreur(r.erreur.message);
    poser_directions(r.valeur.directions);
  };

  const dessiner = async (texte: string) => {
    const s = props.univers().images.find((i) => i.id === props.source);
    if (!s || !texte.trim()) return;
    poser_attente('dessin');
    poser_erreur(null);
    try {
      const copie = await copie_pour_ia(adresse_rendu(props.m, props.source, COTE_TRAVAIL), s.largeur, s.hauteur);
      if (!copie.ok) return poser_erreur(copie.erreur.code === 'image_non_dessinee' ? copie.erreur.message : z.t('uv.styles.illisible'));
      const r = await dessiner_style_ia(props.m, props.source, texte.trim(), copie.valeur);
      if (!r.ok) return poser_erreur(r.erreur.message);
      poser_dessinee(r.valeur);
      props.etat.recharger();
      z.jouer_son(5);
    } catch {
      poser_erreur(z.t('uv.styles.illisible'));
    } finally {
      poser_attente(null);
    }
  };

  return (
    <section class="boite uv-styles-ia" aria-labelledby="uv-styles-ia">
      <h2 id="uv-styles-ia">{z.t('uv.styles.ia')}</h2>
      <Show when={ia()} fallback={<p class="ecran-attente">{z.t('commun.chargement')}</p>}>
        {(e) => (
          <Show
            when={e().connecte}
            fallback={
              <>
                <p class="aide">{z.t('uv.styles.ia_brancher')}</p>
                <button type="button" class="discret" onClick={() => z.aller({ nom: 'Reglages', section: 'ia' })}>
                  {z.t('uv.styles.ia_reglages')}
                </button>
              </>
            }
          >
            <Show when={e().sait_images} fallback={<ChoixModele etat={e()} choisi={() => void refetch()} />}>
              <p class="aide">{z.t('uv.styles.ia_modele', { modele: e().modele_image ?? '' })}</p>
              <button type="button" class="discret" disabled={attente() !== null} onClick={() => void idees()}>
                {z.t('uv.styles.ia_idees')}
              </button>
              <Show when={directions().length > 0}>
                <ul class="uv-directions">
                  <For each={directions()}>
                    {(d) => (
                      <li>
                        <strong>{d.titre}</strong>
                        <p>{d.consigne}</p>
                        <button type="button" class="pressable" disabled={attente() !== null} onClick={() => void dessiner(d.consigne)}>
                          {z.t('uv.styles.ia_dessiner_celui')}
                        </button>
                      </li>
                    )}
                  </For>
                </ul>
              </Show>
              <form
                onSubmit={(ev) => {
                  ev.preventDefault();
                  void dessiner(consigne());
                }}
              >
                <label class="champ">
                  <span>{z.t('uv.styles.ia_decris')}</span>
                  <textarea
                    rows="2"
                    maxlength="600"
                    data-brouillon="style-consigne"
                    value={consigne()}
                    onInput={(ev) => poser_consigne(ev.currentTarget.value)}
                  />
                </label>
                <button type="submit" class="pressable" disabled={attente() !== null || !consigne().trim()}>
                  {z.t('uv.styles.ia_dessiner')}
                </button>
              </form>
            </Show>
            <Show when={attente() === 'dessin'}>
              <p class="attente-points" role="status">
                {z.t('uv.styles.ia_travaille')}
              </p>
            </Show>
            <Show when={attente() === 'directions'}>
              <p class="attente-points" role="status">
                {z.t('uv.styles.ia_reflechit')}
              </p>
            </Show>
            <Show when={dessinee()}>
              {(d) => {
                const dessin = image_api(() => adresse_rendu(props.m, d().id));
                return (
                  <>
                    <CoteACote m={props.m} source={props.source} style={dessin()} />
                    <button
                      type="button"
                      class="pressable"
                      onClick={async () => {
                        const refus = props.etat.prendre(await montrer_style(props.m, d().id));
                        poser_erreur(refus);
                        if (refus === null) annoncer(z.t('uv.styles.montre'));
                      }}
                    >
                      {z.t('uv.styles.montrer')}
                    </button>
                  </>
                );
              }}
            </Show>
          </Show>
        )}
      </Show>
      <Refus message={erreur() ?? (etat_ia()?.ok === false ? (etat_ia() as { erreur: { message: string } }).erreur.message : null)} />
    </section>
  );
}

function ChoixModele(props: { etat: { modeles_images: Array<{ id: string; nom: string }>; erreur: string | null }; choisi: () => void }) {
  const z = utiliser_zarn();
  return (
    <>
      <p class="aide">{z.t(props.etat.modeles_images.length ? 'uv.styles.ia_choisir' : 'uv.styles.ia_aucun')}</p>
      <Show when={props.etat.erreur}>
        <p class="erreur">{z.t(`uv.styles.ia_erreur.${props.etat.erreur}`)}</p>
      </Show>
      <ul class="uv-modeles">
        <For each={props.etat.modeles_images}>
          {(m) => (
            <li>
              <button
                type="button"
                class="discret"
                onClick={async () => {
                  await choisir_modele_image(m.id);
                  props.choisi();
                }}
              >
                {m.nom}
              </button>
            </li>
          )}
        </For>
      </ul>
    </>
  );
}
