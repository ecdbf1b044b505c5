// An idea sheet: what the author filed on it, 40 at a time, and the agent's summary of it.
import { createResource } from 'solid-js';
import { lire_fiche, type Fiche } from '../api/idees';
import { utiliser_zarn } from '../contexte';
import { AvecLecture } from '../coquille/lecture';
import type { Id, RouteDe } from '../routes';
import { decrire_ecran } from '../coquille/lieu';
import { lieu_fiche } from './lieu';
import { ListePaginee } from './liste';
import { ResumeAgent } from './resume_agent';

export default function EcranFiche(props: { route: RouteDe<'Fiche'> }) {
  const [lu, { refetch }] = createResource(
    () => [props.route.m, props.route.id] as const,
    ([m, f]) => lire_fiche(m, f),
  );
  decrire_ecran(() => {
    const r = lu();
    return r?.ok ? lieu_fiche(r.valeur) : '';
  });
  return (
    <section class="ecran-idees id-fiche">
      <AvecLecture lu={lu} recharger={() => void refetch()}>
        {(v) => <FicheIdees m={props.route.m} fiche={v().fiche} />}
      </AvecLecture>
    </section>
  );
}

function FicheIdees(props: { m: Id; fiche: Fiche }) {
  const z = utiliser_zarn();
  return (
    <>
      <p class="id-surtitre">{z.t(`fiche.surtitre.${props.fiche.genre}`)}</p>
      <h1>{props.fiche.nom}</h1>
      <p class="detail">{z.t('fiche.intro')}</p>
      <ResumeAgent m={props.m} sujet={{ genre: 'fiche', id: props.fiche.id }} />
      <ListePaginee m={props.m} liste={{ genre: 'fiche', fiche_id: props.fiche.id }} vide={z.t('fiche.vide')} />
    </>
  );
}
