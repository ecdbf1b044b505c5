// The reserve: accepted ideas that have no place yet, newest first, 40 at a time.
import { createSignal } from 'solid-js';
import { utiliser_zarn } from '../contexte';
import { decrire_ecran } from '../coquille/lieu';
import { utiliser_projets } from '../projets';
import { lieu_reserve } from './lieu';
import type { RouteDe } from '../routes';
import { Onglets } from './onglets';
import { ListePaginee } from './liste';

export default function EcranReserve(props: { route: RouteDe<'Reserve'> }) {
  const z = utiliser_zarn();
  const projets = utiliser_projets();
  const [total, poser_total] = createSignal<number | null>(null);
  decrire_ecran(() => {
    const n = total();
    return n === null ? '' : lieu_reserve(projets.titre(props.route.m) ?? '', n);
  });
  return (
    <section class="ecran-idees id-reserve">
      <h1>{z.t('reserve.titre')}</h1>
      <p class="detail">{z.t('reserve.intro')}</p>
      <Onglets m={props.route.m} courant="Reserve" />
      <ListePaginee m={props.route.m} liste={{ genre: 'reserve' }} vide={z.t('reserve.vide')} compter={poser_total} />
    </section>
  );
}
