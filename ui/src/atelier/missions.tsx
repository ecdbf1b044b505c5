// The campaign questions a tool answers, shared with the guided path: the same answers, saved as
// campaign answers with the author's day.
import { For } from 'solid-js';
import { repondre_mission } from '../api/campagne';
import { cle_aide, cle_question, cle_titre } from '../campagne/catalogue';
import { etat_mission } from '../campagne/affichage';
import type { EtatEcran } from '../campagne/etat';
import { jour_local } from '../campagne/jour';
import { utiliser_zarn } from '../contexte';
import type { Id, OutilAtelier } from '../routes';
import { ChampGarde } from './composants';
import type { QuestionGuide } from './guide';
import { missions_outil } from './progres';

type T = (cle: string, valeurs?: Record<string, string | number>) => string;

const reponse = (c: EtatEcran, cle: string, i: number) => etat_mission(c.campagne() ?? null, cle)?.reponses[i] ?? '';
const garder = (m: Id, c: EtatEcran, cle: string, i: number) => async (texte: string) =>
  c.prendre(await repondre_mission(m, cle, i, texte, jour_local()));

export function questions_missions(m: Id, o: OutilAtelier, c: EtatEcran, t: T): QuestionGuide[] {
  return missions_outil(o).flatMap((mi) =>
    Array.from({ length: mi.questions }, (_, i) => ({
      cle: `${mi.cle}.${i}`,
      quoi: t(cle_titre(mi.cle)),
      question: t(cle_question(mi.cle, i)),
      valeur: reponse(c, mi.cle, i),
      garder: garder(m, c, mi.cle, i),
    })),
  );
}

export function QuestionsMissions(props: { m: Id; outil: OutilAtelier; campagne: EtatEcran; t: T }) {
  const z = utiliser_zarn();
  return (
    <For each={missions_outil(props.outil)}>
      {(mi) => (
        <section class="boite at-mission" aria-labelledby={`at-m-${mi.numero}`}>
          <h2 id={`at-m-${mi.numero}`}>{z.t(cle_titre(mi.cle))}</h2>
          <p class="aide">{props.t(cle_aide(mi.cle))}</p>
          <For each={Array.from({ length: mi.questions }, (_, i) => i)}>
            {(i) => (
              <ChampGarde
                libelle={props.t(cle_question(mi.cle, i))}
                brouillon={`mission-${mi.cle}-${i}`}
                valeur={reponse(props.campagne, mi.cle, i)}
                lignes={2}
                garder={garder(props.m, props.campagne, mi.cle, i)}
              />
            )}
          </For>
        </section>
      )}
    </For>
  );
}
