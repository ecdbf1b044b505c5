// An emblem as drawn: the imported picture as an image source (only a data URL of an image), or
// the bank's symbol in its colour inside its frame and outline. Icons are 512 units wide.
import { createResource, Show } from 'solid-js';
import type { Cadre, Embleme } from '../api/pouvoir';
import { chemin_icone } from './banque';
import { image_sure } from './embleme';

const FORMES: Record<Exclude<Cadre, 'aucun'>, string> = {
  rond: 'M256 16a240 240 0 1 1 0 480a240 240 0 1 1 0-480z',
  carre: 'M40 40h432v432H40z',
  losange: 'M256 8L504 256L256 504L8 256z',
  hexagone: 'M256 12L467 134V378L256 500L45 378V134z',
  bouclier: 'M256 16L464 72V240C464 368 376 448 256 496C136 448 48 368 48 240V72z',
};

export function VueEmbleme(props: { embleme: Embleme; taille?: number; titre?: string }) {
  const [chemin] = createResource(() => props.embleme.symbole, chemin_icone);
  const couleur = () => props.embleme.couleur || 'currentColor';
  const taille = () => props.taille ?? 48;
  return (
    <Show
      when={!image_sure(props.embleme.image)}
      fallback={<img class="pv-embleme" src={props.embleme.image} width={taille()} height={taille()} alt={props.titre ?? ''} />}
    >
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
    </Show>
  );
}
