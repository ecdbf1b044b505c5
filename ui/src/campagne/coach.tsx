import { createSignal, For, Show } from 'solid-js';
import { demander_coach, lire_scenes_trous, type Campagne, type GenreCoach } from '../api/campagne';
import { utiliser_zarn } from '../contexte';
import { relances } from './affichage';
import { chercher_trous } from './trous';

interface Conseil {
  entete: string; // text key of the box's first line
  lignes: string[];
}

// The structure coach: the model through the author's own account when it answers; otherwise the
// local gap check for "Cherche les trous" and two written prompts for the other requests.
export function Coach(props: { m: string; mission: string; question: () => string; reponse: () => string; campagne: () => Campagne }) {
  const z = utiliser_zarn();
  const [en_cours, poser_en_cours] = createSignal(false);
  const [conseil, poser_conseil] = createSignal<Conseil | null>(null);
  // Not kept: each visit starts with the first prompts.
  let compteur = 0;

  const sans_modele = async (genre: GenreCoach): Promise<Conseil> => {
    if (genre === 'verifier') {
      const scenes = await lire_scenes_trous(props.m);
      const trous = chercher_trous(props.campagne(), scenes.ok ? scenes.valeur : []);
      return { entete: 'cp.coach.sans_ia', lignes: trous.map((t) => z.t(t.cle, t.valeurs)) };
    }
    const cles = relances(compteur);
    compteur += 2;
    return { entete: 'cp.coach.hors_ia', lignes: cles.map((c) => z.t(c)) };
  };

  const demander = async (genre: GenreCoach) => {
    if (en_cours()) return;
    poser_en_cours(true);
    poser_conseil(null);
    const r = await demander_coach(props.m, props.mission, genre, props.question(), props.reponse());
    let c: Conseil;
    if (r.ok) {
      const lignes = r.valeur.lignes.length ? r.valeur.lignes : [z.t('cp.rien_ne_manque')];
      c = { entete: r.valeur.par_l_ia ? 'cp.coach.ia' : 'cp.coach.sans_ia', lignes };
    } else {
      c = await sans_modele(genre);
    }
    poser_conseil(c);
    poser_en_cours(false);
  };

  const BOUTONS: Array<[GenreCoach, string]> = [
    ['question', 'cp.coach.question'],
    ['piste', 'cp.coach.piste'],
    ['verifier', 'cp.coach.verifier'],
  ];

  return (
    <aside class="boite cp-coach" aria-labelledby="cp-coach-titre">
      <h2 id="cp-coach-titre">{z.t('cp.coach.titre')}</h2>
      <p class="detail">{z.t('cp.coach.ligne')}</p>
      <div class="actions">
        <For each={BOUTONS}>
          {([genre, cle]) => (
            <button type="button" class="discret" disabled={en_cours()} onClick={() => void demander(genre)}>
              {z.t(cle)}
            </button>
          )}
        </For>
      </div>
      <div class="cp-coach-reponse" aria-live="polite">
        <Show when={en_cours()}>
          <p class="ecran-attente">{z.t('cp.coach.reflechit')}</p>
        </Show>
        <Show when={conseil()}>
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
    </aside>
  );
}
