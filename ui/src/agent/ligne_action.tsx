import { Match, Show, Switch } from 'solid-js';
import type { ActionAgent } from '../api/agent';
import { utiliser_zarn } from '../contexte';
import { traduire_si } from '../traduction';
import { ligne_resultat, question_suppression } from './actions';
import { lire_lien } from './liens';
import { TexteGras } from './texte_gras';

export interface GestesAction {
  occupe: boolean;
  confirmer: (a: ActionAgent) => void;
  annuler: (a: ActionAgent) => void;
  // The author is shown where direct mode is switched.
  montrer_mode_direct: () => void;
}

// One action of an exchange: its result line, where it applied, its state and note, and what the
// author can do with it (open it, undo it, confirm or refuse a deletion, do it by hand).
export function LigneAction(props: { action: ActionAgent; gestes: GestesAction }) {
  const z = utiliser_zarn();
  const si = (cle: string) => traduire_si(cle, z.langue());
  const a = () => props.action;
  const lien = () => lire_lien(a().lien);
  const ouvrir = () => {
    const l = lien();
    z.jouer_son(0);
    if (l.genre === 'ecran') z.aller(l.route);
    else if (l.genre === 'mode_direct') props.gestes.montrer_mode_direct();
  };
  const ouvrable = () => lien().genre === 'ecran' || lien().genre === 'mode_direct';
  return (
    <li class="action-agent" data-etat={a().etat}>
      <Switch
        fallback={
          <p class="action-agent-ligne">
            <TexteGras texte={ligne_resultat(a(), z.t, si)} />
          </p>
        }
      >
        <Match when={a().etat === 'a_confirmer'}>
          <p class="action-agent-ligne">
            <TexteGras texte={question_suppression(a(), z.t, si)} />
          </p>
        </Match>
      </Switch>
      <Show when={a().ou && a().etat !== 'a_confirmer'}>
        <p class="action-agent-ou">{z.t('ag.dans', { ou: a().ou ?? '' })}</p>
      </Show>
      <p class="action-agent-etat">
        <span class="pastille-etat">{z.t(`ag.etat.${a().etat}`)}</span>
        <Show when={a().note}>
          {(n) => (
            <span class="action-agent-note">
              <TexteGras texte={n()} />
            </span>
          )}
        </Show>
      </p>
      <div class="action-agent-gestes">
        <Switch>
          <Match when={a().etat === 'a_confirmer'}>
            <button type="button" class="pressable danger" disabled={props.gestes.occupe} onClick={() => props.gestes.confirmer(a())}>
              {z.t('ag.oui_supprimer')}
            </button>
            <button type="button" class="discret" disabled={props.gestes.occupe} onClick={() => props.gestes.annuler(a())}>
              {z.t('ag.non_garder')}
            </button>
          </Match>
          <Match when={(a().etat === 'refuse' || a().outil === 'faire_a_la_main') && lien().genre === 'ecran'}>
            <button type="button" class="discret" title={z.t('ag.a_la_main_titre')} onClick={ouvrir}>
              {z.t('ag.a_la_main')}
            </button>
          </Match>
          <Match when={a().etat !== 'refuse'}>
            {/* An undone action may point at what it made, which is gone now. */}
            <Show when={ouvrable() && a().etat !== 'annule'}>
              <button type="button" class="discret" onClick={ouvrir}>
                {z.t('ag.voir')}
              </button>
            </Show>
            <Show when={a().etat === 'fait' && lien().genre !== 'reglage' && lien().genre !== 'mode_direct'}>
              <button type="button" class="discret" disabled={props.gestes.occupe} onClick={() => props.gestes.annuler(a())}>
                {z.t('ag.annuler')}
              </button>
            </Show>
          </Match>
        </Switch>
      </div>
    </li>
  );
}
