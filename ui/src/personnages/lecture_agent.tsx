import { createSignal, Match, Switch } from 'solid-js';
import type { Reponse } from '../api/client';
import { utiliser_zarn } from '../contexte';

type Etat = { etape: 'repos' } | { etape: 'attente' } | { etape: 'lu'; texte: string } | { etape: 'erreur'; message: string };

// One reading by the agent: the button, its waiting line, then the answer under its label, or the
// agent's error (no agent, quota) in its place. The answer is the model's text, shown as text.
export function LectureAgent(props: {
  bouton: string;
  attente: string;
  titre: string;
  demander: () => Promise<Reponse<{ texte: string }>>;
}) {
  const z = utiliser_zarn();
  const [etat, poser] = createSignal<Etat>({ etape: 'repos' });
  const demander = async () => {
    poser({ etape: 'attente' });
    z.jouer_son(8);
    const r = await props.demander();
    if (r.ok) {
      poser({ etape: 'lu', texte: r.valeur.texte });
      z.jouer_son(5);
    } else {
      poser({ etape: 'erreur', message: r.erreur.message });
      z.jouer_son(6);
    }
  };
  return (
    <div class="lecture-agent">
      <button type="button" class="discret" disabled={etat().etape === 'attente'} onClick={() => void demander()}>
        {props.bouton}
      </button>
      <div aria-live="polite">
        <Switch>
          <Match when={etat().etape === 'attente'}>
            <p class="ecran-attente attente-agent" aria-busy="true">
              {props.attente}
            </p>
          </Match>
          <Match when={etat().etape === 'lu' && (etat() as { texte: string })}>
            {(lu) => (
              <div class="bulle-agent apparait">
                <p class="bulle-agent-titre">{props.titre}</p>
                <p class="bulle-agent-texte">{lu().texte}</p>
              </div>
            )}
          </Match>
          <Match when={etat().etape === 'erreur' && (etat() as { message: string })}>
            {(e) => (
              <p class="erreur" role="alert">
                {e().message}
              </p>
            )}
          </Match>
        </Switch>
      </div>
    </div>
  );
}
