// A length in words: real distance and travel times with a scale, map units without one.
import { Show } from 'solid-js';
import type { Echelle } from '../api/univers';
import { utiliser_zarn } from '../contexte';
import { mesurer } from './mesure';

const arrondi = (n: number) => (n >= 100 ? Math.round(n) : Math.round(n * 100) / 100);
const UNITES: Record<string, string> = { km: 'uv.unite.km', mi: 'uv.unite.mi', 'jours de marche': 'uv.unite.jours' };

export function TexteMesure(props: { longueur: number; echelle: Echelle | null }) {
  const z = utiliser_zarn();
  const m = () => mesurer(props.longueur, props.echelle);
  return (
    <Show
      when={(() => {
        const x = m();
        return x.sorte === 'reelle' ? x : null;
      })()}
      fallback={<span>{z.t('uv.mesure.unites', { n: arrondi(m().valeur) })}</span>}
    >
      {(r) => (
        <span class="uv-mesure">
          <span>
            {z.t('uv.mesure.distance', { n: arrondi(r().valeur), unite: UNITES[r().unite] ? z.t(UNITES[r().unite]) : r().unite })}
          </span>
          <Show when={r().km !== null && r().unite === 'mi'}>
            <span>{z.t('uv.mesure.km', { n: arrondi(r().km!) })}</span>
          </Show>
          <Show when={r().jours}>
            {(j) => (
              <>
                <span>{z.t('uv.mesure.pied', { jours: arrondi(j().pied) })}</span>
                <span>{z.t('uv.mesure.cheval', { jours: arrondi(j().cheval) })}</span>
                <span>{z.t('uv.mesure.bateau', { jours: arrondi(j().bateau) })}</span>
              </>
            )}
          </Show>
        </span>
      )}
    </Show>
  );
}
