// The command palette: one command of the catalogue, run without a language model. The typed
// sentence is ranked against the catalogue as the server does it; the author picks a command,
// fills its parameters and launches it. The catalogue comes with this module.
import catalogue from 'virtual:zarn-commandes';
import { createMemo, createSignal, For, Index, Match, Show, Switch } from 'solid-js';
import { annuler_action, confirmer_action, lancer_commande, type FilAgent } from '../api/agent';
import type { Reponse } from '../api/client';
import { utiliser_zarn } from '../contexte';
import { Refus } from '../coquille/refus';
import { suggererCommandes, type CommandeAgent, type ParamCommande, type VocabulaireCommandes } from '../commandes/suggestion';
import { ecrire_route, type Id } from '../routes';
import { traduire_si } from '../traduction';
import { derniere } from './actions';
import { libelle_commande, libelle_param, preparer_lancement } from './commande';
import { LigneAction, type GestesAction } from './ligne_action';
import { suivre_reponse } from './suite';
import { TetePanneau } from './tete_panneau';

const vocabulaire = catalogue as VocabulaireCommandes;
const PROPOSEES = 8;

export default function Palette(props: { m: Id; fermer: () => void }) {
  const z = utiliser_zarn();
  const si = (cle: string) => traduire_si(cle, z.langue());
  const [phrase, poser_phrase] = createSignal('');
  const [choisie, poser_choisie] = createSignal<CommandeAgent | null>(null);
  const [valeurs, poser_valeurs] = createSignal<Record<string, string>>({});
  const [confirme, poser_confirme] = createSignal(false);
  const [erreur, poser_erreur] = createSignal<string | null>(null);
  const [occupe, poser_occupe] = createSignal(false);
  const [resultat, poser_resultat] = createSignal<FilAgent | null>(null);
  let champ_phrase: HTMLInputElement | undefined;

  const proposees = createMemo(() =>
    phrase().trim() === '' ? [] : suggererCommandes(vocabulaire, phrase(), ecrire_route(z.route()), PROPOSEES),
  );

  const choisir = (c: CommandeAgent) => {
    z.jouer_son(0);
    poser_choisie(c);
    poser_valeurs({});
    poser_confirme(false);
    poser_erreur(null);
    poser_resultat(null);
  };
  const retour = () => {
    poser_choisie(null);
    poser_erreur(null);
    queueMicrotask(() => champ_phrase?.focus());
  };

  const lancer = async (c: CommandeAgent) => {
    const l = preparer_lancement(c, valeurs(), confirme());
    if (!l.ok) {
      poser_erreur(l.param ? z.t(l.refus, { champ: libelle_param(l.param, z.langue(), si) }) : z.t(l.refus));
      z.jouer_son(6);
      return;
    }
    poser_occupe(true);
    poser_erreur(null);
    const r = await lancer_commande(props.m, { commande: c.nom, params: l.params, ecran: ecrire_route(z.route()), confirme: l.confirme });
    poser_occupe(false);
    if (!r.ok) {
      poser_erreur(r.erreur.message);
      z.jouer_son(6);
      return;
    }
    recevoir(r.valeur);
    // The agent never switches direct mode, but this command is the author's own choice.
    const a = c.action;
    if (a.genre === 'reglage' && a.reglage === 'mode_direct' && echange()?.actions.some((x) => x.etat === 'navigation'))
      z.reglages.agent_direct[1](a.valeur === '1');
    z.jouer_son(5);
  };

  // Only the command's own exchange is new: what it changed follows as after an agent answer.
  const recevoir = (f: FilAgent) => {
    const avant = resultat() ?? { ...f, repliques: f.repliques.slice(0, -1) };
    poser_resultat(f);
    suivre_reponse(z, avant, f);
  };
  const decider = async (appel: Promise<Reponse<FilAgent>>) => {
    poser_occupe(true);
    const r = await appel;
    poser_occupe(false);
    if (r.ok) recevoir(r.valeur);
    else poser_erreur(r.erreur.message);
  };
  const gestes: GestesAction = {
    get occupe() {
      return occupe();
    },
    confirmer: (a) => void decider(confirmer_action(props.m, a.id)),
    annuler: (a) => void decider(annuler_action(props.m, a.id)),
    montrer_mode_direct: () => {},
  };
  // The command's exchange, also after a later decision on it (the newest thread's same id).
  const echange = () => {
    const f = resultat();
    return f ? derniere(f) : undefined;
  };

  const champ = (p: ParamCommande) => {
    const id = `palette-${p.cle}`;
    const valeur = () => valeurs()[p.cle] ?? '';
    const poser = (v: string) => poser_valeurs({ ...valeurs(), [p.cle]: v });
    const libelle = () => libelle_param(p, z.langue(), si) + (p.requis ? '' : ` ${z.t('pal.facultatif')}`);
    return (
      <div class="champ">
        <label for={id}>{libelle()}</label>
        <Switch fallback={<input id={id} type="text" value={valeur()} onInput={(e) => poser(e.currentTarget.value)} />}>
          <Match when={p.sorte.genre === 'texte_long'}>
            <textarea id={id} rows="3" value={valeur()} onInput={(e) => poser(e.currentTarget.value)} />
          </Match>
          <Match when={p.sorte.genre === 'nombre'}>
            <input id={id} type="text" inputmode="decimal" value={valeur()} onInput={(e) => poser(e.currentTarget.value)} />
          </Match>
          <Match when={p.sorte.genre === 'choix' && p.sorte}>
            {(s) => (
              <select id={id} value={valeur()} onChange={(e) => poser(e.currentTarget.value)}>
                <option value="">{z.t('pal.au_choix')}</option>
                <For each={(s() as { choix: string[] }).choix}>{(v) => <option value={v}>{v}</option>}</For>
              </select>
            )}
          </Match>
        </Switch>
      </div>
    );
  };

  return (
    <section class="panneau panneau-palette" aria-labelledby="palette-titre">
      <TetePanneau id="palette-titre" titre={z.t('pal.titre')} fermer={props.fermer} />
      <Show
        when={choisie()}
        fallback={
          <div class="panneau-fil">
            <div class="champ">
              <label for="palette-phrase">{z.t('pal.phrase')}</label>
              <input
                ref={champ_phrase}
                id="palette-phrase"
                type="text"
                autocomplete="off"
                placeholder={z.t('pal.exemple')}
                value={phrase()}
                onInput={(e) => poser_phrase(e.currentTarget.value)}
                onKeyDown={(e) => {
                  if (e.key === 'Enter' && proposees().length > 0) {
                    e.preventDefault();
                    choisir(proposees()[0]);
                  }
                }}
              />
            </div>
            <Show
              when={proposees().length > 0}
              fallback={<p class="aide">{phrase().trim() === '' ? z.t('pal.aide') : z.t('pal.aucune')}</p>}
            >
              <ul class="palette-liste">
                <Index each={proposees()}>
                  {(c) => (
                    <li>
                      <button type="button" class="palette-commande" onClick={() => choisir(c())}>
                        <span class="palette-libelle">{libelle_commande(c(), z.langue(), si)}</span>
                        <span class="palette-exemple">{c().exemple}</span>
                      </button>
                    </li>
                  )}
                </Index>
              </ul>
            </Show>
          </div>
        }
      >
        {(c) => (
          <form
            class="panneau-fil palette-formulaire"
            onSubmit={(e) => {
              e.preventDefault();
              void lancer(c());
            }}
          >
            <h3>{libelle_commande(c(), z.langue(), si)}</h3>
            <p class="aide">{z.t('pal.exemple_commande', { exemple: c().exemple })}</p>
            <For each={c().params}>{(p) => champ(p)}</For>
            <Show when={c().destructif}>
              <label class="interrupteur">
                <input type="checkbox" checked={confirme()} onChange={(e) => poser_confirme(e.currentTarget.checked)} />
                <span>{z.t('pal.confirmer')}</span>
              </label>
            </Show>
            <Refus message={erreur()} />
            <div class="actions">
              <button type="submit" class="pressable" disabled={occupe()}>
                {z.t('pal.lancer')}
              </button>
              <button type="button" class="discret" onClick={retour}>
                {z.t('pal.retour')}
              </button>
            </div>
            <Show when={echange()}>
              {(r) => (
                <div class="palette-resultat" aria-live="polite">
                  <ul class="actions-agent">
                    <For each={r().actions}>{(a) => <LigneAction action={a} gestes={gestes} />}</For>
                  </ul>
                </div>
              )}
            </Show>
          </form>
        )}
      </Show>
    </section>
  );
}
