import { createSignal, For, Show } from 'solid-js';
import { creer_fiche_lore, repondre_monde, type Univers } from '../api/univers';
import { annoncer } from '../annonce';
import { utiliser_zarn } from '../contexte';
import { Introuvable } from '../coquille/introuvable';
import type { RouteDe } from '../routes';
import { oublier_brouillons } from '../ponts';
import { AvecUnivers, SousMenu } from './composants';
import { ecrire_reglage_atlas } from './atlas';
import { charger_univers, type EtatUnivers } from './etat';
import { cle_fini, etat_etape, marquee_finie, reponses_etape } from './fiches';
import { ETAPES_MONDE, type EtapeMonde } from './vocabulaire';
import { Refus } from '../coquille/refus';
import { decrire_ecran } from '../coquille/lieu';
import { lieu_etape_monde } from './lieu';

// The world path: twelve steps of two questions each, answered through the world's answers.
export default function EcranEtapeMonde(props: { route: RouteDe<'EtapeMonde'> }) {
  const z = utiliser_zarn();
  const etat = charger_univers(() => props.route.m);
  return (
    <section class="univers uv-parcours">
      <SousMenu m={props.route.m} ici="EtapeMonde" />
      <h1>{z.t('uv.parcours.titre')}</h1>
      <AvecUnivers etat={etat}>
        {(u) => (
          <Show when={ETAPES_MONDE[props.route.etape - 1] && props.route.etape} keyed fallback={<Introuvable />}>
            {(n) => <Etape m={props.route.m} n={n} etape={ETAPES_MONDE[n - 1]} univers={u} etat={etat} />}
          </Show>
        )}
      </AvecUnivers>
    </section>
  );
}

function Etape(props: { m: string; n: number; etape: EtapeMonde; univers: () => Univers; etat: EtatUnivers }) {
  const z = utiliser_zarn();
  const cle = props.etape.cle;
  const stockee = (i: number) => props.univers().monde[`${cle}.${i}`] ?? '';
  const [textes, poser_textes] = createSignal<Record<number, string>>({});
  const texte = (i: number) => textes()[i] ?? stockee(i);
  decrire_ecran(() => lieu_etape_monde(props.n, texte(1), texte(2)));
  const [erreur, poser_erreur] = createSignal<string | null>(null);
  const [occupe, poser_occupe] = createSignal(false);
  let zone: HTMLFormElement | undefined;

  // Each changed answer goes on its own; a refusal keeps the text on screen.
  const garder = async (): Promise<boolean> => {
    for (const i of [1, 2]) {
      if (texte(i).trim() === stockee(i).trim()) continue;
      poser_occupe(true);
      const r = await repondre_monde(props.m, `${cle}.${i}`, texte(i));
      poser_occupe(false);
      const refus = props.etat.prendre(r);
      poser_erreur(refus);
      if (refus !== null) return false;
      poser_textes(({ [i]: _, ...reste }) => reste);
    }
    oublier_brouillons(zone);
    return true;
  };

  const aller = async (n: number) => {
    if (await garder()) z.aller({ nom: 'EtapeMonde', m: props.m, etape: n });
  };

  const action = async () => {
    if (!(await garder())) return;
    const a = props.etape.action;
    if (!a) return;
    if (a.sorte === 'carte') {
      ecrire_reglage_atlas('etape', a.outil);
      z.aller({ nom: 'Carte', m: props.m });
    } else if (a.sorte === 'chronologie') z.aller({ nom: 'Chronologie', m: props.m });
    else {
      const r = await creer_fiche_lore(props.m, a.genre, z.t(`uv.genre.${a.genre}`));
      if (r.ok) z.aller({ nom: 'FicheLore', m: props.m, id: r.valeur.id });
      else poser_erreur(r.erreur.message);
    }
  };

  const libelle_action = (a: NonNullable<EtapeMonde['action']>) =>
    a.sorte === 'fiche'
      ? z.t('uv.parcours.creer_fiche', { sorte: z.t(`uv.genre.${a.genre}`) })
      : a.sorte === 'carte'
        ? z.t(`uv.parcours.carte.${a.outil}`)
        : z.t('uv.parcours.vers_chronologie');

  // The author may call a step done with fewer than two answers; the mark goes after the answers.
  // While they are kept the box shows what the author asked for, not the world as it was.
  const [voulue, poser_voulue] = createSignal<boolean | null>(null);
  const case_cochee = () => voulue() ?? marquee_finie(props.univers().monde, cle);
  const marquer = async (champ: HTMLInputElement) => {
    const fait = champ.checked;
    poser_voulue(fait);
    if (await garder()) {
      poser_occupe(true);
      const r = await repondre_monde(props.m, cle_fini(cle), fait ? 'oui' : '');
      poser_occupe(false);
      const refus = props.etat.prendre(r);
      poser_erreur(refus);
      if (refus === null && fait) z.jouer_son(5);
    }
    poser_voulue(null);
    champ.checked = case_cochee();
  };

  const toutes_faites = () => ETAPES_MONDE.every((s) => etat_etape(props.univers().monde, s.cle) === 'faite');

  return (
    <>
      <ol class="uv-etapes">
        <For each={ETAPES_MONDE}>
          {(s, k) => {
            const e = () => etat_etape(props.univers().monde, s.cle);
            return (
              <li>
                <button
                  type="button"
                  class={`uv-etape-pastille uv-etape-${e()}`}
                  aria-current={k() + 1 === props.n ? 'step' : undefined}
                  aria-label={z.t('uv.parcours.pastille', {
                    n: k() + 1,
                    titre: z.t(`uv.etape.${s.cle}.titre`),
                    etat: z.t(`uv.parcours.${e()}`),
                  })}
                  onClick={() => void aller(k() + 1)}
                >
                  {s.glyphe}
                </button>
              </li>
            );
          }}
        </For>
      </ol>
      <Show when={toutes_faites()}>
        <p class="boite uv-bravo" role="status">
          {z.t('uv.parcours.fini')}
        </p>
      </Show>
      <form
        ref={zone}
        class="boite uv-etape"
        onSubmit={async (e) => {
          e.preventDefault();
          if (await garder()) {
            annoncer(z.t('uv.fiche.gardee'));
            if (props.n < 12) z.aller({ nom: 'EtapeMonde', m: props.m, etape: props.n + 1 });
          }
        }}
      >
        <p class="uv-surtitre">
          <span class="uv-glyphe" aria-hidden="true">
            {props.etape.glyphe}
          </span>
          {z.t('uv.etape.n_sur_12', { n: props.n })}
        </p>
        <h2>{z.t(`uv.etape.${cle}.titre`)}</h2>
        <p class="aide">{z.t(`uv.parcours.${etat_etape(props.univers().monde, cle)}`)}</p>
        <For each={[1, 2]}>
          {(i) => (
            <label class="champ">
              <span>{z.t(`uv.etape.${cle}.q${i}`)}</span>
              <textarea
                id={`uv-monde-${cle}-${i}`}
                rows="3"
                maxlength="4000"
                value={texte(i)}
                onInput={(e) => poser_textes({ ...textes(), [i]: e.currentTarget.value })}
              />
            </label>
          )}
        </For>
        <Show when={reponses_etape(props.univers().monde, cle) < 2}>
          <label class="uv-case">
            <input type="checkbox" checked={case_cochee()} disabled={occupe()} onChange={(e) => void marquer(e.currentTarget)} />
            {z.t('uv.parcours.marquer')}
          </label>
        </Show>
        <Refus message={erreur()} />
        <div class="actions">
          <button type="submit" class="pressable" disabled={occupe()}>
            {props.n < 12 ? z.t('uv.parcours.garder_suite') : z.t('uv.fiche.garder')}
          </button>
          <Show when={props.etape.action}>
            {(a) => (
              <button type="button" class="discret" onClick={() => void action()}>
                {libelle_action(a())}
              </button>
            )}
          </Show>
          <Show when={props.n > 1}>
            <button type="button" class="discret" onClick={() => void aller(props.n - 1)}>
              {z.t('uv.parcours.precedente')}
            </button>
          </Show>
        </div>
      </form>
    </>
  );
}
