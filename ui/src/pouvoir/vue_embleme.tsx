// An emblem as drawn: the imported picture (only a data URL of an image; an SVG one as the server
// draws it, a neutral badge when it could not), or the bank's symbol in its colour inside its
// frame and outline. Icons are 512 units wide.
import { createEffect, createResource, createSignal, Match, onCleanup, Show, Switch } from 'solid-js';
import type { Cadre, Embleme } from '../api/pouvoir';
import { utiliser_zarn } from '../contexte';
import { chemin_icone } from './banque';
import { image_sure } from './embleme';
import { est_svg_donnees, prendre_rendu, type RenduEmbleme } from './rendu_embleme';

const FORMES: Record<Exclude<Cadre, 'aucun'>, string> = {
  rond: 'M256 16a240 240 0 1 1 0 480a240 240 0 1 1 0-480z',
  carre: 'M40 40h432v432H40z',
  losange: 'M256 8L504 256L256 504L8 256z',
  hexagone: 'M256 12L467 134V378L256 500L45 378V134z',
  bouclier: 'M256 16L464 72V240C464 368 376 448 256 496C136 448 48 368 48 240V72z',
};

// The picture of an SVG emblem once the server has answered: null while it is awaited.
function rendu_de(image: () => string): () => RenduEmbleme | null {
  const [rendu, poser] = createSignal<RenduEmbleme | null>(null);
  createEffect(() => {
    const src = image();
    poser(null);
    if (!src || !est_svg_donnees(src)) return;
    const prise = prendre_rendu(src);
    let vivante = true;
    onCleanup(() => {
      vivante = false;
      prise.rendre();
    });
    void prise.promesse.then((r) => vivante && poser(r));
  });
  return rendu;
}

// In place of a picture Zarn could not draw: a plain round badge with the owner's initial, saying so.
function Badge(props: { taille: number; nom?: string }) {
  const z = utiliser_zarn();
  const phrase = () => (props.nom?.trim() ? z.t('emb.non_dessinee', { nom: props.nom.trim() }) : z.t('emb.non_dessinee_sans_nom'));
  return (
    <svg
      class="pv-embleme pv-embleme-badge"
      viewBox="0 0 512 512"
      width={props.taille}
      height={props.taille}
      role="img"
      aria-label={phrase()}
    >
      <title>{phrase()}</title>
      <path d={FORMES.rond} class="pv-embleme-fond" stroke="currentColor" stroke-width="16" stroke-dasharray="40 28" />
      <text x="256" y="256" text-anchor="middle" dominant-baseline="central" font-size="240" fill="currentColor">
        {[...(props.nom?.trim() || '?')][0].toUpperCase()}
      </text>
    </svg>
  );
}

// `nom` names the emblem's owner in the badge shown for a picture Zarn could not draw.
export function VueEmbleme(props: { embleme: Embleme; taille?: number; titre?: string; nom?: string }) {
  const [chemin] = createResource(() => props.embleme.symbole, chemin_icone);
  const couleur = () => props.embleme.couleur || 'currentColor';
  const taille = () => props.taille ?? 48;
  const image = () => (image_sure(props.embleme.image) ? props.embleme.image : '');
  const rendu = rendu_de(image);
  const Image = (p: { src: string }) => <img class="pv-embleme" src={p.src} width={taille()} height={taille()} alt={props.titre ?? ''} />;
  return (
    <Switch
      fallback={
        <svg
          class="pv-embleme"
          viewBox="0 0 512 512"
          width={taille()}
          height={taille()}
          role={props.titre ? 'img' : undefined}
          aria-label={props.titre}
          aria-hidden={props.titre ? undefined : 'true'}
        >
          <Show when={props.embleme.cadre !== 'aucun' && FORMES[props.embleme.cadre as Exclude<Cadre, 'aucun'>]}>
            {(d) => (
              <>
                <path d={d()} class="pv-embleme-fond" />
                <Show when={props.embleme.contour !== 'aucun'}>
                  <path
                    d={d()}
                    fill="none"
                    stroke={couleur()}
                    stroke-width={props.embleme.contour === 'double' ? 10 : 18}
                    stroke-dasharray={props.embleme.contour === 'pointille' ? '36 24' : undefined}
                  />
                  <Show when={props.embleme.contour === 'double'}>
                    <path d={d()} fill="none" stroke={couleur()} stroke-width="8" transform="translate(48 48) scale(0.8125)" />
                  </Show>
                </Show>
              </>
            )}
          </Show>
          <Show when={chemin()}>
            {(d) => (
              <g transform={props.embleme.cadre === 'aucun' ? undefined : 'translate(112 112) scale(0.5625)'}>
                <path d={d()} fill={couleur()} />
              </g>
            )}
          </Show>
        </svg>
      }
    >
      <Match when={image() && !est_svg_donnees(image())}>
        <Image src={image()} />
      </Match>
      <Match when={image()}>
        {/* Until the server has answered, an empty place of the emblem's size. */}
        <Show when={rendu()} fallback={<svg class="pv-embleme pv-embleme-attente" width={taille()} height={taille()} aria-hidden="true" />}>
          {(r) => {
            const fait = r();
            return fait.ok ? <Image src={fait.url} /> : <Badge taille={taille()} nom={props.nom} />;
          }}
        </Show>
      </Match>
    </Switch>
  );
}
