// Voices and exchanges: per character the manner, words, tics and what it never says; per
// exchange its scene and what is said, wanted, hidden and understood.
import { createSignal, createUniqueId, For, Show } from 'solid-js';
import { enregistrer_echange, enregistrer_voix, type Echange, type Tovik, type Voix } from '../api/atelier';
import type { SommaireScene } from '../api/scenes';
import { utiliser_zarn } from '../contexte';
import type { Id } from '../routes';
import { ChampGarde, ParId } from './composants';
import { Ajouter, CarteTovik, type PrendreTovik } from './liste_tovik';
import { Refus } from '../coquille/refus';

const CHAMPS_VOIX = ['maniere', 'mots', 'tics', 'jamais'] as const;
const CHAMPS_ECHANGE = ['dit', 'veut', 'cache', 'entend'] as const;

export function Dialogue(props: { m: Id; tovik: Tovik; scenes: SommaireScene[]; prendre: PrendreTovik }) {
  const z = utiliser_zarn();
  return (
    <>
      <section class="at-voix" aria-labelledby="at-voix">
        <h2 id="at-voix">{z.t('at.voix')}</h2>
        <Show when={props.tovik.voix.length > 0} fallback={<p class="aide">{z.t('at.heros.aucun')}</p>}>
          <ul class="at-liste">
            <ParId each={props.tovik.voix} id={(v) => v.fiche_id}>
              {(v) => <CarteVoix m={props.m} voix={v()} prendre={props.prendre} />}
            </ParId>
          </ul>
        </Show>
      </section>
      <section class="at-echanges" aria-labelledby="at-echanges">
        <h2 id="at-echanges">{z.t('at.echanges')}</h2>
        <ul class="at-liste">
          <ParId each={props.tovik.echanges} id={(e) => e.id}>
            {(e, i) => (
              <CarteTovik
                m={props.m}
                genre="echange"
                id={e().id}
                nom={e().titre}
                index={i()}
                total={props.tovik.echanges.length}
                prendre={props.prendre}
              >
                {(garder) => <CarteEchange m={props.m} echange={e()} scenes={props.scenes} garder={garder} />}
              </CarteTovik>
            )}
          </ParId>
        </ul>
        <Ajouter
          libelle={z.t('at.echange.nouveau')}
          brouillon="echange-nouveau"
          placeholder={z.t('at.echange.exemple')}
          ajouter={async (titre) =>
            props.prendre(await enregistrer_echange(props.m, { id: '0', titre, scene_id: null, dit: '', veut: '', cache: '', entend: '' }))
          }
        />
      </section>
    </>
  );
}

function CarteVoix(props: { m: Id; voix: Voix; prendre: PrendreTovik }) {
  const z = utiliser_zarn();
  const [refus, poser_refus] = createSignal<string | null>(null);
  return (
    <li class="boite at-element">
      <h3>{props.voix.nom}</h3>
      <For each={CHAMPS_VOIX}>
        {(c) => (
          <ChampGarde
            libelle={z.t(`at.voix.${c}`)}
            brouillon={`voix-${props.voix.fiche_id}-${c}`}
            valeur={props.voix[c]}
            lignes={2}
            garder={async (texte) => {
              const r = props.prendre(await enregistrer_voix(props.m, { ...props.voix, [c]: texte }));
              poser_refus(r);
              return r;
            }}
          />
        )}
      </For>
      <Refus message={refus()} />
    </li>
  );
}

function CarteEchange(props: {
  m: Id;
  echange: Echange;
  scenes: SommaireScene[];
  garder: (appel: ReturnType<typeof enregistrer_echange>) => Promise<string | null>;
}) {
  const z = utiliser_zarn();
  const id = createUniqueId();
  const changer = (c: Partial<Echange>) => props.garder(enregistrer_echange(props.m, { ...props.echange, ...c }));
  return (
    <>
      <ChampGarde
        libelle={z.t('at.echange.titre')}
        brouillon={`echange-${props.echange.id}-titre`}
        valeur={props.echange.titre}
        garder={(titre) => changer({ titre })}
      />
      <div class="champ">
        <label for={id}>{z.t('at.echange.scene')}</label>
        <select id={id} onChange={(e) => void changer({ scene_id: e.currentTarget.value || null })}>
          <option value="" selected={props.echange.scene_id === null}>
            {z.t('at.echange.sans_scene')}
          </option>
          <For each={props.scenes}>
            {(s) => (
              <option value={s.id} selected={s.id === props.echange.scene_id}>
                {s.titre}
              </option>
            )}
          </For>
        </select>
      </div>
      <For each={CHAMPS_ECHANGE}>
        {(c) => (
          <ChampGarde
            libelle={z.t(`at.echange.${c}`)}
            brouillon={`echange-${props.echange.id}-${c}`}
            valeur={props.echange[c]}
            lignes={2}
            garder={(texte) => changer({ [c]: texte })}
          />
        )}
      </For>
    </>
  );
}
