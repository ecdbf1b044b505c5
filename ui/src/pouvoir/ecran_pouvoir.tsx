// The power mode of a project: the author's overall vision, the systems with their progress and
// warnings, the start of a new system, and how the systems meet.
import { createMemo, createSignal, createUniqueId, For, Show } from 'solid-js';
import { creer_systeme, NATURES, type EtatPouvoir, type Nature } from '../api/pouvoir';
import { utiliser_zarn } from '../contexte';
import { ecrire_route, type RouteDe } from '../routes';
import { traduire_nombre } from '../traduction';
import { grouper_alertes } from './alertes';
import { CadrePouvoir, etat_pouvoir } from './etat';
import { lieu_pouvoir } from './lieu';
import { decrire_ecran } from '../coquille/lieu';
import { QUESTIONS, progression } from './guide';
import { Matrice } from './matrice';
import { AgentPouvoir, Propositions } from './propositions';
import { peser } from './schemas';
import { VueEmbleme } from './vue_embleme';
import { Refus } from '../coquille/refus';

export default function EcranPouvoir(props: { route: RouteDe<'Pouvoir'> }) {
  const z = utiliser_zarn();
  const m = () => props.route.m;
  const { lu, etat, ecrire, recharger } = etat_pouvoir(m);
  decrire_ecran(() => {
    const e = etat();
    return e ? lieu_pouvoir(e) : '';
  });
  return (
    <section class="pouvoir">
      <h1>{z.t('pv.titre')}</h1>
      <p class="sous-titre">{z.t('pv.accroche')}</p>
      <CadrePouvoir lu={lu} etat={etat} recharger={recharger}>
        {(e) => (
          <>
            <Vision m={m()} etat={e()} />
            <Systemes m={m()} etat={e()} />
            <NouveauSysteme m={m()} seul={e().vision.relation === 'meme' && e().systemes.length === 0} />
            <section class="boite" aria-labelledby="pv-rencontres">
              <h2 id="pv-rencontres">{z.t('pv.matrice.titre')}</h2>
              <Matrice m={m()} etat={e()} ecrire={ecrire} />
            </section>
            <Propositions m={m()} propositions={e().propositions.filter((p) => p.systeme_id === null)} ecrire={ecrire} />
            <AgentPouvoir m={m()} systeme_id={null} etape="pouvoir" recharger={recharger} />
          </>
        )}
      </CadrePouvoir>
    </section>
  );
}

function Vision(props: { m: string; etat: EtatPouvoir }) {
  const z = utiliser_zarn();
  const v = () => props.etat.vision;
  const lien = () => ecrire_route({ nom: 'Vision', m: props.m });
  return (
    <section class="boite pv-vision" aria-labelledby="pv-vision">
      <h2 id="pv-vision">{z.t('pv.vision.titre')}</h2>
      <Show
        when={v().fini}
        fallback={
          <a class="bouton" href={lien()}>
            {z.t('pv.vision.commencer')}
          </a>
        }
      >
        <dl class="pv-resume-vision">
          <dt>{z.t('pv.vision.relation_lue')}</dt>
          <dd>{z.t(`pv.relation.${v().relation}`)}</dd>
          <Show when={v().role}>
            <dt>{z.t('pv.vision.role_lu')}</dt>
            <dd>{v().role}</dd>
          </Show>
          <Show when={v().ton}>
            <dt>{z.t('pv.vision.ton_lu')}</dt>
            <dd>{v().ton}</dd>
          </Show>
          <Show when={v().theme}>
            <dt>{z.t('pv.vision.theme_lu')}</dt>
            <dd>{v().theme}</dd>
          </Show>
        </dl>
        <a class="bouton discret" href={lien()}>
          {z.t('pv.vision.changer')}
        </a>
      </Show>
    </section>
  );
}

function Systemes(props: { m: string; etat: EtatPouvoir }) {
  const z = utiliser_zarn();
  const alertes = createMemo(() => grouper_alertes(props.etat.alertes, props.etat.systemes).par_systeme);
  return (
    <section aria-labelledby="pv-systemes">
      <h2 id="pv-systemes">{z.t('pv.systemes.titre')}</h2>
      <Show when={props.etat.systemes.length > 0} fallback={<p class="boite vide">{z.t('pv.systemes.aucun')}</p>}>
        <ul class="pv-cartes">
          <For each={props.etat.systemes}>
            {(s) => {
              const n = () => alertes().get(s.id)?.length ?? 0;
              return (
                <li class="boite pv-carte" data-couleur={s.couleur % 6}>
                  <VueEmbleme embleme={s.embleme} taille={56} nom={s.nom} />
                  <div>
                    <h3>
                      <a href={ecrire_route({ nom: 'Systeme', m: props.m, id: s.id })}>{s.nom}</a>
                    </h3>
                    <p class="detail">{z.t(`pv.nature.${s.nature}`)}</p>
                    <p>{z.t('pv.progression', { n: progression(s), total: QUESTIONS.length })}</p>
                    <Show when={n() > 0}>
                      <p class="pv-alerte-compte">{traduire_nombre('pv.alertes.compte', n(), {}, z.langue())}</p>
                    </Show>
                    <Show when={peser(s, props.etat.techniques, props.etat.regles).verdict !== 'equilibre'}>
                      <p class="pv-penche">{z.t('pv.systemes.penche')}</p>
                    </Show>
                  </div>
                </li>
              );
            }}
          </For>
        </ul>
      </Show>
    </section>
  );
}

function NouveauSysteme(props: { m: string; seul: boolean }) {
  const z = utiliser_zarn();
  const id = createUniqueId();
  const [nature, poser_nature] = createSignal<Nature | null>(null);
  const [nom, poser_nom] = createSignal('');
  const [erreur, poser_erreur] = createSignal<string | null>(null);
  const [occupe, poser_occupe] = createSignal(false);
  const creer = async (e: SubmitEvent) => {
    e.preventDefault();
    const n = nature();
    if (!n) return poser_erreur(z.t('pv.nouveau.nature_requise'));
    poser_occupe(true);
    const r = await creer_systeme(props.m, nom(), n);
    poser_occupe(false);
    if (!r.ok) {
      poser_erreur(r.erreur.message);
      z.jouer_son(6);
      return;
    }
    z.jouer_son(5);
    // A new system starts on its guided path.
    z.aller({ nom: 'SystemeGuide', m: props.m, id: r.valeur.id });
  };
  return (
    <form class="boite pv-nouveau" onSubmit={(e) => void creer(e)} aria-labelledby={id}>
      <h2 id={id}>{z.t('pv.nouveau.titre')}</h2>
      <p class="detail">{z.t(props.seul ? 'pv.nouveau.aide_seul' : 'pv.nouveau.aide')}</p>
      <fieldset class="pv-natures">
        <legend>{z.t('pv.nouveau.nature')}</legend>
        <For each={NATURES}>
          {(n) => (
            <label class="pv-nature">
              <input type="radio" name={`${id}-nature`} value={n} checked={nature() === n} onChange={() => poser_nature(n)} />
              {z.t(`pv.nature.${n}`)}
            </label>
          )}
        </For>
      </fieldset>
      <div class="champ">
        <label for={`${id}-nom`}>{z.t('pv.nouveau.nom')}</label>
        <input
          id={`${id}-nom`}
          data-brouillon="systeme-nouveau-nom"
          value={nom()}
          maxLength={120}
          onInput={(e) => poser_nom(e.currentTarget.value)}
        />
      </div>
      <Refus message={erreur()} />
      <button type="submit" disabled={occupe()}>
        {z.t('pv.nouveau.creer')}
      </button>
    </form>
  );
}
