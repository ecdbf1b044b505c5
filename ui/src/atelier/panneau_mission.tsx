// The path panel of the mission under way, when the campaign opened this tool: its title and help,
// the coach's check, the way on to the next mission and back to this one.
import { Show } from 'solid-js';
import { mission_suivante } from '../campagne/affichage';
import { cle_aide, cle_titre, ouvrir_mission, type MissionCatalogue } from '../campagne/catalogue';
import { ConseilCoach, creer_coach } from '../campagne/coach';
import type { EtatEcran } from '../campagne/etat';
import { utiliser_zarn } from '../contexte';
import type { Id } from '../routes';

export function PanneauMission(props: { m: Id; mission: MissionCatalogue; campagne: EtatEcran; t: (cle: string) => string }) {
  const z = utiliser_zarn();
  const cle = props.mission.cle;
  const coach = creer_coach({ m: props.m, mission: cle, question: () => null, reponse: () => '', campagne: props.campagne.campagne });
  const suivante = () => {
    const c = props.campagne.campagne();
    return c ? mission_suivante(c, cle) : null;
  };
  return (
    <aside class="boite at-mission-en-cours" aria-labelledby="at-mission-en-cours">
      <h2 id="at-mission-en-cours">{z.t('at.mission_en_cours', { titre: z.t(cle_titre(cle)) })}</h2>
      <p class="aide">{props.t(cle_aide(cle))}</p>
      <div class="actions">
        <button
          type="button"
          class="discret"
          disabled={coach.en_cours() || !props.campagne.campagne()}
          onClick={() => void coach.demander('verifier')}
        >
          {z.t('cp.coach.verifier')}
        </button>
        <Show when={suivante()}>
          {(s) => (
            <button type="button" onClick={() => ouvrir_mission(z.aller, props.m, s())}>
              {z.t('cp.mission_suivante')}
            </button>
          )}
        </Show>
        <a class="bouton discret" href={`#/m/${props.m}/histoire/mission/${props.mission.numero}`}>
          {z.t('at.vers_mission')}
        </a>
      </div>
      <ConseilCoach coach={coach} />
    </aside>
  );
}
