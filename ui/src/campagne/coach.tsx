import { createSignal, For, Show, type Accessor } from 'solid-js';
import { demander_coach, lire_scenes_trous, type Campagne, type GenreCoach } from '../api/campagne';
import { confier_a_l_agent } from '../agent/confier';
import { utiliser_zarn } from '../contexte';
import type { Id } from '../routes';
import { traduire } from '../traduction';
import { relances } from './affichage';
import { cle_titre } from './catalogue';
import { chercher_trous, type Trouvaille } from './trous';
import { message_agent } from './vers_agent';

interface Conseil {
  entete: string; // text key of the box's first line
  lignes: string[];
}

// The local gap check over the campaign and the scenes (none when they cannot be read).
async function trous_locaux(m: Id, campagne: Campagne): Promise<Trouvaille[]> {
  const scenes = await lire_scenes_trous(m);
  return chercher_trous(campagne, scenes.ok ? scenes.valeur : []);
}

export interface DemandeCoach {
  m: Id;
  mission: string;
  // The text key of the question in view; none for a counted mission or a workshop tool.
  question: () => string | null;
  reponse: () => string;
  campagne: () => Campagne | undefined;
}

export interface CoachEnCours {
  en_cours: Accessor<boolean>;
  conseil: Accessor<Conseil | null>;
  demander: (genre: GenreCoach) => Promise<void>;
}

// The structure coach: the model through the author's own account when it answers; otherwise the
// local gap check for "Cherche les trous" and two written prompts for the other requests.
export function creer_coach(d: DemandeCoach): CoachEnCours {
  const z = utiliser_zarn();
  const [en_cours, poser_en_cours] = createSignal(false);
  const [conseil, poser_conseil] = createSignal<Conseil | null>(null);
  // Not kept: each visit starts with the first prompts.
  let compteur = 0;

  const sans_modele = async (genre: GenreCoach, campagne: Campagne): Promise<Conseil> => {
    if (genre === 'verifier') {
      const trous = await trous_locaux(d.m, campagne);
      return { entete: 'cp.coach.sans_ia', lignes: trous.map((t) => z.t(t.cle, t.valeurs)) };
    }
    const cles = relances(compteur);
    compteur += 2;
    return { entete: 'cp.coach.hors_ia', lignes: cles.map((c) => z.t(c)) };
  };

  const demander = async (genre: GenreCoach) => {
    const campagne = d.campagne();
    if (en_cours() || !campagne) return;
    poser_en_cours(true);
    poser_conseil(null);
    const r = await demander_coach(d.m, d.mission, genre, z.t(d.question() ?? cle_titre(d.mission)), d.reponse());
    let c: Conseil;
    if (r.ok) {
      const lignes = r.valeur.lignes.length ? r.valeur.lignes : [z.t('cp.rien_ne_manque')];
      c = { entete: r.valeur.par_l_ia ? 'cp.coach.ia' : 'cp.coach.sans_ia', lignes };
    } else {
      c = await sans_modele(genre, campagne);
    }
    poser_conseil(c);
    poser_en_cours(false);
  };

  return { en_cours, conseil, demander };
}

// The coach's answer, read out when it comes.
export function ConseilCoach(props: { coach: CoachEnCours }) {
  const z = utiliser_zarn();
  return (
    <div class="cp-coach-reponse" aria-live="polite">
      <Show when={props.coach.en_cours()}>
        <p class="ecran-attente">{z.t('cp.coach.reflechit')}</p>
      </Show>
      <Show when={props.coach.conseil()}>
        {(c) => (
          <>
            <p class="cp-coach-entete">{z.t(c().entete)}</p>
            <ul>
              <For each={c().lignes}>{(l) => <li>{l}</li>}</For>
            </ul>
          </>
        )}
      </Show>
    </div>
  );
}

const GENRES: GenreCoach[] = ['question', 'piste', 'verifier'];

export function Coach(props: DemandeCoach) {
  const z = utiliser_zarn();
  const coach = creer_coach(props);
  const [confie, poser_confie] = createSignal(false);

  // The same request, as the author's message in the agent's panel; the check goes with the
  // findings of the local one.
  const confier = async (genre: GenreCoach) => {
    const campagne = props.campagne();
    if (confie() || !campagne) return;
    poser_confie(true);
    const trous = genre === 'verifier' ? (await trous_locaux(props.m, campagne)).filter((t) => t.cle !== 'cp.rien_ne_manque') : [];
    const fr = (cle: string, valeurs?: Record<string, number>) => traduire(cle, valeurs, 'fr');
    const q = props.question();
    confier_a_l_agent(
      props.m,
      message_agent(genre, {
        titre: fr(cle_titre(props.mission)),
        question: q === null ? null : fr(q),
        trous: trous.map((t) => fr(t.cle, t.valeurs)),
      }),
    );
    poser_confie(false);
  };

  return (
    <aside class="boite cp-coach" aria-labelledby="cp-coach-titre">
      <h2 id="cp-coach-titre">{z.t('cp.coach.titre')}</h2>
      <p class="detail">{z.t('cp.coach.ligne')}</p>
      <div class="actions">
        <For each={GENRES}>
          {(genre) => (
            <button type="button" class="discret" disabled={coach.en_cours()} onClick={() => void coach.demander(genre)}>
              {z.t(`cp.coach.${genre}`)}
            </button>
          )}
        </For>
      </div>
      <ConseilCoach coach={coach} />
      <div class="cp-coach-agent" role="group" aria-labelledby="cp-coach-agent">
        <p id="cp-coach-agent" class="detail">
          {z.t('cp.coach.agent')}
        </p>
        <div class="actions">
          <For each={GENRES}>
            {(genre) => (
              <button type="button" class="discret" disabled={confie()} onClick={() => void confier(genre)}>
                {z.t(`cp.coach.agent.${genre}`)}
              </button>
            )}
          </For>
        </div>
      </div>
    </aside>
  );
}
