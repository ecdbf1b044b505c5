// The scenes of the project: the list with its plans, checks and rhythm.
import { createResource } from 'solid-js';
import { lire_chapitres, lire_scenes } from '../api/scenes';
import { charger_atelier } from '../atelier/jeter';
import { AvecLecture } from '../coquille/lecture';
import { avec_format } from '../atelier/format';
import { charger_page, lectures } from '../page_serveur';
import { utiliser_zarn } from '../contexte';
import type { RouteDe } from '../routes';
import { ListeScenes } from './liste';

export default function EcranScenes(props: { route: RouteDe<'Scenes'> }) {
  const z = utiliser_zarn();
  const m = () => props.route.m;
  const scenes = charger_page(m, lire_scenes);
  const atelier = charger_atelier(m);
  const [chapitres, { refetch }] = createResource(m, lire_chapitres);
  const liste_chapitres = () => {
    const c = chapitres();
    return c?.ok ? c.valeur : [];
  };
  const t = avec_format(z.t, () => atelier.valeur()?.reglage.format ?? 'manga');
  return (
    <section class="atelier">
      <h1>{z.t('ecran.cp_scenes')}</h1>
      <p class="sous-titre">
        <a href={`#/m/${m()}/atelier`}>{z.t('at.vers_atelier')}</a>
      </p>
      <AvecLecture
        lu={lectures(scenes.lu, atelier.lu, chapitres)}
        recharger={() => {
          scenes.recharger();
          atelier.recharger();
          void refetch();
        }}
      >
        {() => (
          <>
            <ListeScenes m={m()} page={scenes} chapitres={liste_chapitres()} t={t} />
          </>
        )}
      </AvecLecture>
    </section>
  );
}
