// The reserve: accepted ideas that have no place yet, newest first, 40 at a time.
import { utiliser_zarn } from '../contexte';
import type { RouteDe } from '../ecrans';
import { Onglets } from './onglets';
import { ListePaginee } from './liste';

export default function EcranReserve(props: { route: RouteDe<'Reserve'> }) {
  const z = utiliser_zarn();
  return (
    <section class="ecran-idees id-reserve">
      <h1>{z.t('reserve.titre')}</h1>
      <p class="detail">{z.t('reserve.intro')}</p>
      <Onglets m={props.route.m} courant="Reserve" />
      <ListePaginee m={props.route.m} liste={{ genre: 'reserve' }} vide={z.t('reserve.vide')} />
    </section>
  );
}
