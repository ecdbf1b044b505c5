// The idea box's tabs, one screen each, and the path of an idea under them.
import { For } from 'solid-js';
import { utiliser_zarn } from '../contexte';
import { ecrire_route, type Id } from '../routes';

const ONGLETS = [
  ['Idees', 'idees.onglet.a_ranger'],
  ['Seance', 'idees.onglet.rafale'],
  ['IdeesRangees', 'idees.onglet.rangees'],
  ['Reserve', 'idees.onglet.reserve'],
] as const;
export type Onglet = (typeof ONGLETS)[number][0];

export function Onglets(props: { m: Id; courant: Onglet }) {
  const z = utiliser_zarn();
  return (
    <nav class="id-onglets" aria-label={z.t('idees.boite')}>
      <For each={ONGLETS}>
        {([nom, cle]) => (
          <a href={ecrire_route({ nom, m: props.m })} aria-current={props.courant === nom ? 'page' : undefined}>
            {z.t(cle)}
          </a>
        )}
      </For>
    </nav>
  );
}

export function Chemin() {
  const z = utiliser_zarn();
  return (
    <ol class="id-chemin" aria-label={z.t('idees.chemin')}>
      <li>{z.t('idees.chemin.jette')}</li>
      <li>{z.t('idees.chemin.propose')}</li>
      <li>{z.t('idees.chemin.range')}</li>
    </ol>
  );
}
