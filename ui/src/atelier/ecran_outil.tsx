// One workshop tool: its line and example, "Guide-moi", the mission under way when the campaign
// opened it, the tool's own lists and the campaign questions it shares with the guided path.
import { createMemo, createResource, Match, Show, Switch } from 'solid-js';
import { lire_tovik, type Atelier, type Tovik } from '../api/atelier';
import type { Reponse } from '../api/client';
import { lire_chapitres, lire_scenes } from '../api/scenes';
import { mission_par_cle, outil_de } from '../campagne/catalogue';
import { charger_campagne } from '../campagne/etat';
import { mission_en_cours } from '../campagne/mission_en_cours';
import { utiliser_zarn } from '../contexte';
import type { Id, OutilAtelier, RouteDe } from '../routes';
import { ListeScenes } from '../scenes/liste';
import { AvecLecture } from '../coquille/lecture';
import { decrire_ecran } from '../coquille/lieu';
import { Dialogue } from './dialogue';
import { avec_format } from './format';
import { Guide, type QuestionGuide } from './guide';
import { charger_atelier } from './jeter';
import { FicheHeros, questions_heros } from './heros';
import { lieu_outil } from './lieu';
import { Lieux, questions_lieux } from './lieux';
import { questions_missions, QuestionsMissions } from './missions';
import { PanneauMission } from './panneau_mission';
import { charger_page, lectures } from '../page_serveur';
import { Revelations } from './revelations';
import { Symboles } from './symboles';

export default function EcranOutil(props: { route: RouteDe<'AtelierOutil'> }) {
  const z = utiliser_zarn();
  const m = () => props.route.m;
  const outil = () => props.route.outil;
  const campagne = charger_campagne(m);
  const atelier = charger_atelier(m);
  const tovik = charger_page(m, lire_tovik);
  const scenes = charger_page(m, lire_scenes);
  const [chapitres, { refetch }] = createResource(m, lire_chapitres);
  const t = avec_format(z.t, () => atelier.valeur()?.reglage.format ?? 'manga');
  decrire_ecran(() => lieu_outil(outil()));
  // A heart write may change campaign answers (the hero's): they are read again.
  const prendre_atelier = (r: Reponse<Atelier>) => {
    const refus = atelier.prendre(r);
    if (refus === null) campagne.recharger();
    return refus;
  };
  const prendre_tovik = (r: Reponse<Tovik>) => tovik.prendre(r);

  const questions = (): QuestionGuide[] => {
    const a = atelier.valeur();
    const tv = tovik.valeur();
    const propres =
      outil() === 'reseau' && a
        ? questions_heros(m(), a, prendre_atelier, t)
        : outil() === 'monde' && tv
          ? questions_lieux(m(), tv, prendre_tovik, t)
          : [];
    return [...propres, ...questions_missions(m(), outil(), campagne, t)];
  };

  const mission = createMemo(() => {
    const e = mission_en_cours();
    return e && e.m === m() && outil_de(e.cle) === outil() ? mission_par_cle(e.cle) : undefined;
  });
  const liste_chapitres = () => {
    const c = chapitres();
    return c?.ok ? c.valeur : [];
  };

  return (
    <section class="atelier at-outil">
      <h1>{z.t(`at.o.${outil()}.nom`)}</h1>
      <p class="sous-titre">{t(`at.o.${outil()}.ligne`)}</p>
      <p class="at-exemple">{t(`at.o.${outil()}.exemple`)}</p>
      <p>
        <a href={`#/m/${m()}/atelier`}>{z.t('at.vers_atelier')}</a>
      </p>
      <Show when={mission()} keyed>
        {(mi) => <PanneauMission m={m()} mission={mi} campagne={campagne} t={t} />}
      </Show>
      <AvecLecture
        lu={lectures(atelier.lu, tovik.lu, scenes.lu, chapitres)}
        recharger={() => {
          for (const p of [atelier, tovik, scenes, campagne]) p.recharger();
          void refetch();
        }}
      >
        {() => (
          <>
            <Guide questions={questions} />
            <Corps
              m={m()}
              outil={outil()}
              atelier={atelier.valeur()!}
              tovik={tovik.valeur()!}
              prendre_atelier={prendre_atelier}
              prendre_tovik={prendre_tovik}
              scenes={scenes}
              chapitres={liste_chapitres()}
              t={t}
            />
            <QuestionsMissions m={m()} outil={outil()} campagne={campagne} t={t} />
          </>
        )}
      </AvecLecture>
    </section>
  );
}

function Corps(props: {
  m: Id;
  outil: OutilAtelier;
  atelier: Atelier;
  tovik: Tovik;
  prendre_atelier: (r: Reponse<Atelier>) => string | null;
  prendre_tovik: (r: Reponse<Tovik>) => string | null;
  scenes: ReturnType<typeof charger_page<import('../api/scenes').SommaireScene[]>>;
  chapitres: import('../api/scenes').Chapitre[];
  t: (cle: string, valeurs?: Record<string, string | number>) => string;
}) {
  const liste_scenes = () => props.scenes.valeur() ?? [];
  return (
    <Switch>
      <Match when={props.outil === 'reseau'}>
        <FicheHeros m={props.m} atelier={props.atelier} prendre={props.prendre_atelier} />
      </Match>
      <Match when={props.outil === 'monde'}>
        <Lieux m={props.m} tovik={props.tovik} prendre={props.prendre_tovik} />
      </Match>
      <Match when={props.outil === 'symboles'}>
        <Symboles m={props.m} tovik={props.tovik} scenes={liste_scenes()} prendre={props.prendre_tovik} />
      </Match>
      <Match when={props.outil === 'intrigue'}>
        <Revelations m={props.m} tovik={props.tovik} chapitres={props.chapitres} prendre={props.prendre_tovik} t={props.t} />
      </Match>
      <Match when={props.outil === 'scenes'}>
        <ListeScenes m={props.m} page={props.scenes} chapitres={props.chapitres} t={props.t} />
      </Match>
      <Match when={props.outil === 'dialogue'}>
        <Dialogue m={props.m} tovik={props.tovik} scenes={liste_scenes()} prendre={props.prendre_tovik} />
      </Match>
    </Switch>
  );
}
