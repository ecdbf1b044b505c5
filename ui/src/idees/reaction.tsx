// The agent's reaction to the idea just noted, block by block: texts as texts, a track it offers
// to keep in the notebook, and small diagrams (steps, links, columns, before and after).
import { createSignal, For, Match, Show, Switch } from 'solid-js';
import type { BlocAgent } from '../api/idees';
import { utiliser_zarn } from '../contexte';
import { Refus } from '../coquille/refus';
import { partager_blocs, vue_bloc, type VueSchema } from './blocs';

export function Reaction(props: { blocs: BlocAgent[]; garder: (texte: string) => Promise<string | null> }) {
  const z = utiliser_zarn();
  const [ouvert, poser_ouvert] = createSignal(false);
  const parts = () => partager_blocs(props.blocs);
  return (
    <div class="id-reaction">
      <For each={parts().premiers}>{(b) => <Bloc bloc={b} garder={props.garder} />}</For>
      <Show when={ouvert()}>
        <div class="id-details apparait">
          <For each={parts().details}>{(b) => <Bloc bloc={b} garder={props.garder} />}</For>
        </div>
      </Show>
      <For each={parts().questions}>{(b) => <Bloc bloc={b} garder={props.garder} />}</For>
      <Show when={parts().details.length > 0}>
        <button type="button" class="discret" aria-expanded={ouvert()} onClick={() => poser_ouvert(!ouvert())}>
          {z.t(ouvert() ? 'seance.replier' : 'seance.plus')}
        </button>
      </Show>
    </div>
  );
}

function Bloc(props: { bloc: BlocAgent; garder: (texte: string) => Promise<string | null> }) {
  const z = utiliser_zarn();
  const vue = () => vue_bloc(props.bloc, z.t);
  return (
    <div class={`id-bloc ${vue().classe}`}>
      <For each={vue().lignes}>
        {(l) => (
          <p>
            <Show when={l.etiquette}>
              <strong>{l.etiquette}</strong>
            </Show>
            {l.texte}
          </p>
        )}
      </For>
      <Show when={vue().piste}>{(t) => <GarderPiste texte={t()} garder={props.garder} />}</Show>
      <Show when={vue().schema}>{(s) => <DessinSchema schema={s()} />}</Show>
    </div>
  );
}

function GarderPiste(props: { texte: string; garder: (texte: string) => Promise<string | null> }) {
  const z = utiliser_zarn();
  const [gardee, poser_gardee] = createSignal(false);
  const [occupe, poser_occupe] = createSignal(false);
  const [refus, poser_refus] = createSignal<string | null>(null);
  const garder = async () => {
    poser_occupe(true);
    const r = await props.garder(props.texte);
    poser_occupe(false);
    poser_refus(r);
    poser_gardee(r === null);
  };
  return (
    <>
      <Show
        when={!gardee()}
        fallback={
          <p class="id-gardee" role="status">
            {z.t('seance.piste.gardee')}
          </p>
        }
      >
        <button type="button" class="discret" disabled={occupe()} onClick={() => void garder()}>
          {z.t('seance.piste.garder')}
        </button>
      </Show>
      <Refus message={refus()} />
    </>
  );
}

export function DessinSchema(props: { schema: VueSchema }) {
  const z = utiliser_zarn();
  const en = <G extends VueSchema['genre']>(g: G) =>
    props.schema.genre === g ? (props.schema as Extract<VueSchema, { genre: G }>) : undefined;
  return (
    <Switch>
      <Match when={en('etapes')}>
        {(s) => (
          <ol class="id-schema id-etapes">
            <For each={s().etapes}>{(e) => <li>{e}</li>}</For>
          </ol>
        )}
      </Match>
      <Match when={en('liens')}>
        {(s) => (
          <figure class="id-schema id-liens">
            <figcaption>{z.t('seance.schema.liens')}</figcaption>
            <ul>
              <For each={s().fleches}>
                {(f) => (
                  <li>
                    <span class="id-noeud">{f.de}</span>
                    <span class="id-fleche">
                      <span class="id-nature">{f.nature}</span>
                      <span aria-hidden="true">→</span>
                    </span>
                    <span class="id-noeud">{f.vers}</span>
                  </li>
                )}
              </For>
              <For each={s().seuls}>
                {(n) => (
                  <li>
                    <span class="id-noeud">{n}</span>
                  </li>
                )}
              </For>
            </ul>
          </figure>
        )}
      </Match>
      <Match when={en('colonnes')}>
        {(s) => (
          <div class="id-schema id-colonnes">
            <For each={s().colonnes}>
              {(c) => (
                <section>
                  <h4>{c.titre}</h4>
                  <ul>
                    <For each={c.points}>{(p) => <li>{p}</li>}</For>
                  </ul>
                </section>
              )}
            </For>
          </div>
        )}
      </Match>
      <Match when={en('avant_apres')}>
        {(s) => (
          <div class="id-schema id-avant-apres">
            <section>
              <h4>{z.t('seance.schema.avant')}</h4>
              <p>{s().avant}</p>
            </section>
            <span class="id-fleche" aria-hidden="true">
              →
            </span>
            <section>
              <h4>{z.t('seance.schema.apres')}</h4>
              <p>{s().apres}</p>
            </section>
          </div>
        )}
      </Match>
    </Switch>
  );
}
