// One power system: its sheet and emblem, its six diagrams, the points to check, the agent's
// proposals, its branches, techniques, rules and users, and its free tree.
import { createMemo, createSignal, createUniqueId, For, Show } from 'solid-js';
import { DURETES, enregistrer_systeme, NATURES, retirer_systeme, type EtatPouvoir, type Systeme } from '../api/pouvoir';
import { utiliser_zarn } from '../contexte';
import { decrire_ecran } from '../coquille/lieu';
import { Introuvable } from '../coquille/introuvable';
import { ecrire_route, type RouteDe } from '../routes';
import { grouper_alertes, type AlerteLue } from './alertes';
import { ArbreLibre } from './arbre_libre';
import { Diagrammes, type Vue } from './diagrammes';
import { EditeurEmbleme } from './editeur_embleme';
import { Branches, Regles, Techniques } from './elements';
import { CadrePouvoir, etat_pouvoir, type EcrirePouvoir } from './etat';
import { progression, QUESTIONS } from './guide';
import { lieu_systeme } from './lieu';
import { envoi_formulaire, envoi_saisie } from './ligne_element';
import { AgentPouvoir, Propositions } from './propositions';
import { Utilisateurs } from './utilisateurs';
import { VueEmbleme } from './vue_embleme';
import { Refus } from '../coquille/refus';

export default function EcranSysteme(props: { route: RouteDe<'Systeme'> }) {
  const z = utiliser_zarn();
  const m = () => props.route.m;
  const { lu, etat, ecrire, recharger } = etat_pouvoir(m);
  return (
    <section class="pouvoir">
      <CadrePouvoir lu={lu} etat={etat} recharger={recharger}>
        {(e) => (
          <Show when={e().systemes.find((s) => s.id === props.route.id)} fallback={<Introuvable />}>
            {(s) => {
              const [vue, poser_vue] = createSignal<Vue>(s().schema);
              decrire_ecran(() => lieu_systeme(e(), s(), vue()));
              const contexte = {
                get m() {
                  return m();
                },
                get etat() {
                  return e();
                },
                get systeme() {
                  return s();
                },
                ecrire,
              };
              return (
                <>
                  <Entete m={m()} systeme={s()} ecrire={ecrire} />
                  <Diagrammes m={m()} etat={e()} systeme={s()} ecrire={ecrire} vue={vue} poser_vue={poser_vue} />
                  <Alertes etat={e()} systeme={s()} />
                  <Propositions m={m()} propositions={e().propositions.filter((p) => p.systeme_id === s().id)} ecrire={ecrire} />
                  <AgentPouvoir m={m()} systeme_id={s().id} etape="systeme" recharger={recharger} />
                  <Fiche m={m()} etat={e()} systeme={s()} ecrire={ecrire} />
                  <Branches {...contexte} />
                  <Techniques {...contexte} />
                  <Regles {...contexte} />
                  <Utilisateurs {...contexte} />
                  <ArbreLibre m={m()} etat={e()} systeme={s()} ecrire={ecrire} />
                </>
              );
            }}
          </Show>
        )}
      </CadrePouvoir>
    </section>
  );
}

function Entete(props: { m: string; systeme: Systeme; ecrire: EcrirePouvoir }) {
  const z = utiliser_zarn();
  const [embleme, ouvrir_embleme] = createSignal(false);
  return (
    <header class="pv-entete">
      <button type="button" class="discret pv-bouton-embleme" onClick={() => ouvrir_embleme(true)}>
        <VueEmbleme embleme={props.systeme.embleme} taille={72} nom={props.systeme.nom} />
        <span class="sr-only">{z.t('emb.changer')}</span>
      </button>
      <div>
        <h1>{props.systeme.nom}</h1>
        <p class="sous-titre">
          {z.t(`pv.nature.${props.systeme.nature}`)} · {z.t('pv.progression', { n: progression(props.systeme), total: QUESTIONS.length })}
        </p>
        <div class="actions">
          <a class="bouton" href={ecrire_route({ nom: 'SystemeGuide', m: props.m, id: props.systeme.id })}>
            {z.t(props.systeme.guide_fini ? 'pv.guide.revoir' : 'pv.guide.ouvrir')}
          </a>
          <button type="button" class="discret" onClick={() => ouvrir_embleme(true)}>
            {z.t('emb.changer')}
          </button>
        </div>
      </div>
      <Show when={embleme()}>
        <EditeurEmbleme
          embleme={props.systeme.embleme}
          nature={props.systeme.nature}
          fermer={() => ouvrir_embleme(false)}
          enregistrer={(e) => props.ecrire(() => enregistrer_systeme(props.m, { ...props.systeme, embleme: e }), z.t('emb.enregistre'))}
        />
      </Show>
    </header>
  );
}

function Alertes(props: { etat: EtatPouvoir; systeme: Systeme }) {
  const z = utiliser_zarn();
  const id = createUniqueId();
  const alertes = createMemo(() => grouper_alertes(props.etat.alertes, props.etat.systemes).par_systeme.get(props.systeme.id) ?? []);
  const regarder = (a: AlerteLue) => {
    const cible = document.getElementById(a.cible);
    if (!cible) return;
    cible.scrollIntoView({ block: 'center' });
    cible.focus({ preventScroll: true });
  };
  return (
    <section class="boite pv-alertes" aria-labelledby={id}>
      <h2 id={id}>{z.t('pv.alertes.titre')}</h2>
      <Show when={alertes().length > 0} fallback={<p class="detail">{z.t('pv.alertes.aucune')}</p>}>
        <ul>
          <For each={alertes()}>
            {(a) => (
              <li>
                <span>{z.t(a.cle, a.valeurs)}</span>
                <button type="button" class="discret" onClick={() => regarder(a)}>
                  {z.t('pv.alertes.regarder')}
                </button>
              </li>
            )}
          </For>
        </ul>
      </Show>
    </section>
  );
}

// The system's sheet: name, nature, hardness and the texts of the guided path.
function Fiche(props: { m: string; etat: EtatPouvoir; systeme: Systeme; ecrire: EcrirePouvoir }) {
  const z = utiliser_zarn();
  const id = createUniqueId();
  // Name, nature and hardness over the system as this tab holds it.
  const f = envoi_saisie<Systeme>(() => props.systeme);
  const [s, poser] = [f.valeur, f.poser];
  const retrait = envoi_formulaire();
  const envoyer = async (e: SubmitEvent) => {
    e.preventDefault();
    await f.envoyer((v) => props.ecrire(() => enregistrer_systeme(props.m, v), z.t('pv.enregistre')));
  };
  const retirer = async () => {
    if (!window.confirm(z.t('pv.systeme.retirer_confirmer', { nom: props.systeme.nom }))) return;
    if (await retrait.envoyer(() => props.ecrire(() => retirer_systeme(props.m, props.systeme.id))))
      z.aller({ nom: 'Pouvoir', m: props.m });
  };
  return (
    <form class="boite pv-fiche-systeme" id="pv-fiche" tabindex="-1" onSubmit={(e) => void envoyer(e)} aria-labelledby={id}>
      <h2 id={id}>{z.t('pv.systeme.fiche')}</h2>
      <div class="pv-trois">
        <div class="champ">
          <label for={`${id}-n`}>{z.t('pv.nom')}</label>
          <input
            id={`${id}-n`}
            data-brouillon="systeme-nom"
            value={s().nom}
            onInput={(e) => poser({ ...s(), nom: e.currentTarget.value })}
          />
        </div>
        <div class="champ">
          <label for={`${id}-na`}>{z.t('pv.systeme.nature')}</label>
          <select id={`${id}-na`} onChange={(e) => poser({ ...s(), nature: e.currentTarget.value as Systeme['nature'] })}>
            <For each={NATURES}>
              {(n) => (
                <option value={n} selected={s().nature === n}>
                  {z.t(`pv.nature.${n}`)}
                </option>
              )}
            </For>
          </select>
        </div>
        <div class="champ">
          <label for={`${id}-d`}>{z.t('pv.systeme.durete')}</label>
          <select id={`${id}-d`} onChange={(e) => poser({ ...s(), durete: e.currentTarget.value as Systeme['durete'] })}>
            <For each={DURETES}>
              {(d) => (
                <option value={d} selected={s().durete === d}>
                  {z.t(`pv.durete.${d}`)}
                </option>
              )}
            </For>
          </select>
        </div>
      </div>
      <Show when={props.systeme.acces.length > 0}>
        <p>
          <strong>{z.t('pv.systeme.acces')}</strong> {props.systeme.acces.map((a) => z.t(`pv.acces.${a}`)).join(', ')}
        </p>
      </Show>
      <dl class="pv-textes">
        <For each={QUESTIONS.filter((q) => q.cle !== 'acces' && props.systeme[q.cle].trim() !== '')}>
          {(q) => (
            <>
              <dt>{z.t(`pv.champ.${q.cle}`)}</dt>
              <dd>{props.systeme[q.cle as 'source']}</dd>
            </>
          )}
        </For>
      </dl>
      <Refus message={f.erreur() ?? retrait.erreur()} />
      <div class="actions">
        <button type="submit" disabled={f.occupe()}>
          {z.t('pv.enregistrer')}
        </button>
        <button type="button" class="discret" onClick={() => void retirer()}>
          {z.t('pv.systeme.retirer')}
        </button>
      </div>
    </form>
  );
}
