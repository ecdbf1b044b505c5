// A length in words: real distance and travel times with a scale, map units without one.
import { Show } from 'solid-js';
import type { Echelle } from '../api/univers';
import { utiliser_zarn } from '../contexte';
import { mesurer } from './mesure';

// Two decimals at most, written the way the interface language writes numbers.
const arrondi = (n: number, langue: string) => new Intl.NumberFormat(langue, { maximumFractionDigits: n >= 100 ? 0 : 2 }).format(n);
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
      fallback={<span>{z.t('uv.mesure.unites', { n: arrondi(m().valeur, z.langue()) })}</span>}
    >
      {(r) => (
        <span class="uv-mesure">
          <span>
            {z.t('uv.mesure.distance', {
              n: arrondi(r().valeur, z.langue()),
              unite: UNITES[r().unite] ? z.t(UNITES[r().unite]) : r().unite,
            })}
          </span>
          <Show when={r().km !== null && r().unite === 'mi'}>
            <span>{z.t('uv.mesure.km', { n: arrondi(r().km!, z.langue()) })}</span>
          </Show>
          <Show when={r().jours}>
            {(j) => (
              <>
                <span>{z.t('uv.mesure.pied', { jours: arrondi(j().pied, z.langue()) })}</span>
                <span>{z.t('uv.mesure.cheval', { jours: arrondi(j().cheval, z.langue()) })}</span>
                <span>{z.t('uv.mesure.bateau', { jours: arrondi(j().bateau, z.langue()) })}</span>
              </>
            )}
          </Show>
        </span>
      )}
    </Show>
  );
}
