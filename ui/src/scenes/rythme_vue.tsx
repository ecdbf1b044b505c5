// "Le rythme": each scene's step and charge, the curve of the hero's fortune, the run of neutral
// scenes that may put the reader to sleep, and the steps no scene serves.
import { createSignal, createUniqueId, For, Show } from 'solid-js';
import type { SommaireScene } from '../api/scenes';
import { cle_titre } from '../campagne/catalogue';
import { utiliser_zarn } from '../contexte';
import { ParId } from '../atelier/composants';
import { ETAPES } from '../atelier/progres';
import { changer, SCENES_PAR_PAGE, SelectTrame, SuiteScenes, type Contexte } from './champs';
import { alerte_rythme, courbe_charges, etapes_sans_scene } from './rythme';
import { Refus } from '../coquille/refus';

const CHARGES = [1, 0, -1] as const;
// Past this many scenes the curve is a line without a mark per scene: they would overlap.
const POINTS_MAX = 200;
const nom_charge = (c: number) => (c > 0 ? 'positive' : c < 0 ? 'negative' : 'neutre');

export function Rythme(props: { ctx: Contexte }) {
  const z = utiliser_zarn();
  const scenes = () => props.ctx.page.valeur() ?? [];
  const [montrees, poser_montrees] = createSignal(SCENES_PAR_PAGE);
  const charges = () => scenes().map((s) => s.charge);
  const alerte = () => alerte_rythme(charges());
  const manquantes = () => etapes_sans_scene(ETAPES, scenes());
  const liste = (l: readonly string[]) => new Intl.ListFormat(z.langue(), { type: 'conjunction' }).format(l);
  return (
    <section class="boite sc-rythme" aria-labelledby="sc-rythme">
      <h2 id="sc-rythme">{z.t('sc.rythme')}</h2>
      <p class="aide">{z.t('sc.rythme.aide')}</p>
      <Courbe charges={charges()} titres={scenes().map((s) => s.titre)} />
      <Show when={alerte()}>{(n) => <p class="sc-alerte">{z.t('sc.rythme.neutres', { n: n() })}</p>}</Show>
      <p>
        {manquantes().length > 0
          ? z.t('sc.rythme.etapes_sans', { liste: liste(manquantes().map((e) => z.t(cle_titre(e)))) })
          : z.t('sc.rythme.etapes_toutes')}
      </p>
      <table class="sc-etiquettes">
        <thead>
          <tr>
            <th scope="col">{z.t('sc.titre')}</th>
            <th scope="col">{z.t('sc.etape_servie')}</th>
            <th scope="col">{z.t('sc.charge')}</th>
          </tr>
        </thead>
        <tbody>
          <ParId each={scenes().slice(0, montrees())} id={(s) => s.id}>
            {(s) => <Etiquettes ctx={props.ctx} scene={s()} />}
          </ParId>
        </tbody>
      </table>
      <SuiteScenes restent={scenes().length - montrees()} plus={() => poser_montrees(montrees() + SCENES_PAR_PAGE)} />
    </section>
  );
}

function Etiquettes(props: { ctx: Contexte; scene: SommaireScene }) {
  const z = utiliser_zarn();
  const [refus, poser_refus] = createSignal<string | null>(null);
  const id_trame = createUniqueId();
  const id_charge = createUniqueId();
  const ch = () => changer(props.ctx, props.scene, poser_refus);
  return (
    <tr>
      <th scope="row">
        {props.scene.titre}
        <Refus message={refus()} />
      </th>
      <td>
        <label class="sr-only" for={id_trame}>
          {z.t('sc.etape_de', { titre: props.scene.titre })}
        </label>
        <SelectTrame id={id_trame} choisie={props.scene.trame} changer={(trame) => void ch()({ trame })} />
      </td>
      <td>
        <label class="sr-only" for={id_charge}>
          {z.t('sc.charge_de', { titre: props.scene.titre })}
        </label>
        <select id={id_charge} onChange={(e) => void ch()({ charge: Number(e.currentTarget.value) })}>
          <For each={CHARGES}>
            {(c) => (
              <option value={c} selected={Math.sign(props.scene.charge) === c}>
                {z.t(`sc.charge.${nom_charge(c)}`)}
              </option>
            )}
          </For>
        </select>
      </td>
    </tr>
  );
}

// One point per scene, up when things go better for the hero, down when worse.
function Courbe(props: { charges: number[]; titres: string[] }) {
  const z = utiliser_zarn();
  const L = 600;
  const H = 140;
  const points = () => {
    const niveaux = courbe_charges(props.charges);
    const amplitude = Math.max(2, ...niveaux.map(Math.abs));
    const pas = niveaux.length > 1 ? (L - 24) / (niveaux.length - 1) : 0;
    return niveaux.map((v, i) => [12 + (niveaux.length > 1 ? i * pas : (L - 24) / 2), H / 2 - (v / amplitude) * (H / 2 - 12)] as const);
  };
  return (
    <figure class="at-courbe">
      <svg viewBox={`0 0 ${L} ${H}`} role="img" aria-label={z.t('sc.rythme.courbe')}>
        <line class="at-axe" x1="0" y1={H / 2} x2={L} y2={H / 2} />
        <polyline
          class="at-trace"
          points={points()
            .map((p) => p.join(','))
            .join(' ')}
        />
        <For each={points().length <= POINTS_MAX ? points() : []}>
          {([x, y], i) => (
            <circle class="at-point" cx={x} cy={y} r="5">
              <title>{props.titres[i()]}</title>
            </circle>
          )}
        </For>
      </svg>
    </figure>
  );
}
