import { For } from 'solid-js';
import type { Fiche, Ton } from '../api/personnages';
import { ecrire_route, type Id } from '../routes';

const L = 420;
const H = 300;
const CENTRE = { x: L / 2, y: H / 2 };

// The portrait's small network: the character in the middle, each linked character around it,
// each line in its tone; a name leads to that character's portrait.
export function PetitReseau(props: { m: Id; nom: string; liens: Array<{ autre: Fiche; ton: Ton }> }) {
  const place = (k: number) => {
    const n = props.liens.length;
    const a = -Math.PI / 2 + (2 * Math.PI * k) / Math.max(1, n);
    return { x: CENTRE.x + Math.cos(a) * (L / 2 - 70), y: CENTRE.y + Math.sin(a) * (H / 2 - 40) };
  };
  return (
    <svg class="petit-reseau" viewBox={`0 0 ${L} ${H}`} role="group" aria-label={props.nom}>
      <For each={props.liens}>
        {(l, k) => <line class="trait-ton" data-ton={l.ton} x1={CENTRE.x} y1={CENTRE.y} x2={place(k()).x} y2={place(k()).y} />}
      </For>
      <For each={props.liens}>
        {(l, k) => (
          // The group makes the link an SVG one.
          <g>
            <a href={ecrire_route({ nom: 'Portrait', m: props.m, id: l.autre.id })}>
              <circle class="petit-noeud" cx={place(k()).x} cy={place(k()).y} r="12" />
              <text class="petit-nom" x={place(k()).x} y={place(k()).y + 28} text-anchor="middle">
                {l.autre.nom}
              </text>
            </a>
          </g>
        )}
      </For>
      <circle class="petit-noeud petit-centre" cx={CENTRE.x} cy={CENTRE.y} r="20" />
      <text class="petit-nom petit-nom-centre" x={CENTRE.x} y={CENTRE.y + 38} text-anchor="middle">
        {props.nom}
      </text>
    </svg>
  );
}
