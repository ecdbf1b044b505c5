// Symbols: a name, what it means at the start and at the end, and the scenes where it comes back,
// each with what it says there. The symbol and its whole list of appearances are saved together.
import { createUniqueId, For, Index, Show } from 'solid-js';
import { enregistrer_symbole, type Apparition, type Symbole, type Tovik } from '../api/atelier';
import type { SommaireScene } from '../api/scenes';
import { utiliser_zarn } from '../contexte';
import type { Id } from '../routes';
import { ChampGarde, ParId } from './composants';
import { Ajouter, CarteTovik, type PrendreTovik } from './liste_tovik';

export function Symboles(props: { m: Id; tovik: Tovik; scenes: SommaireScene[]; prendre: PrendreTovik }) {
  const z = utiliser_zarn();
  return (
    <section class="at-symboles" aria-labelledby="at-symboles">
      <h2 id="at-symboles">{z.t('at.symboles')}</h2>
      <ul class="at-liste">
        <ParId each={props.tovik.symboles} id={(s) => s.id}>
          {(s, i) => (
            <CarteTovik
              m={props.m}
              genre="symbole"
              id={s().id}
              nom={s().nom}
              index={i()}
              total={props.tovik.symboles.length}
              prendre={props.prendre}
            >
              {(garder) => <CarteSymbole m={props.m} symbole={s()} scenes={props.scenes} garder={garder} />}
            </CarteTovik>
          )}
        </ParId>
      </ul>
      <Ajouter
        libelle={z.t('at.symbole.nouveau')}
        brouillon="symbole-nouveau"
        placeholder={z.t('at.symbole.exemple')}
        ajouter={async (nom) => props.prendre(await enregistrer_symbole(props.m, { id: '0', nom, debut: '', fin: '', apparitions: [] }))}
      />
    </section>
  );
}

function CarteSymbole(props: {
  m: Id;
  symbole: Symbole;
  scenes: SommaireScene[];
  garder: (appel: ReturnType<typeof enregistrer_symbole>) => Promise<string | null>;
}) {
  const z = utiliser_zarn();
  const id = createUniqueId();
  let choix!: HTMLSelectElement;
  const changer = (c: Partial<Symbole>) => props.garder(enregistrer_symbole(props.m, { ...props.symbole, ...c }));
  const apparitions = () => props.symbole.apparitions;
  const titre = (a: Apparition) => props.scenes.find((s) => s.id === a.scene_id)?.titre ?? '?';
  const libres = () => props.scenes.filter((s) => !apparitions().some((a) => a.scene_id === s.id));
  const avec = (liste: Apparition[]) => changer({ apparitions: liste });
  return (
    <>
      <h3>{props.symbole.nom}</h3>
      <ChampGarde
        libelle={z.t('at.symbole.nom')}
        brouillon={`symbole-${props.symbole.id}-nom`}
        valeur={props.symbole.nom}
        garder={(nom) => changer({ nom })}
      />
      <ChampGarde
        libelle={z.t('at.symbole.debut', { nom: props.symbole.nom })}
        brouillon={`symbole-${props.symbole.id}-debut`}
        valeur={props.symbole.debut}
        lignes={2}
        garder={(debut) => changer({ debut })}
      />
      <ChampGarde
        libelle={z.t('at.symbole.fin')}
        brouillon={`symbole-${props.symbole.id}-fin`}
        valeur={props.symbole.fin}
        lignes={2}
        garder={(fin) => changer({ fin })}
      />
      <h4>{z.t('at.symbole.apparitions')}</h4>
      <ul class="at-apparitions">
        <Index each={apparitions()}>
          {(a, i) => (
            <li>
              <ChampGarde
                libelle={z.t('at.symbole.sens', { titre: titre(a()) })}
                brouillon={`symbole-${props.symbole.id}-sens-${a().scene_id}`}
                valeur={a().sens}
                garder={(sens) => avec(apparitions().map((x, j) => (j === i ? { ...x, sens } : x)))}
              />
              <button
                type="button"
                class="discret"
                aria-label={z.t('at.retirer_nom', { nom: titre(a()) })}
                onClick={() => void avec(apparitions().filter((_, j) => j !== i))}
              >
                {z.t('at.retirer')}
              </button>
            </li>
          )}
        </Index>
      </ul>
      <Show
        when={libres().length > 0}
        fallback={<p class="aide">{z.t(props.scenes.length ? 'at.symbole.partout' : 'at.symbole.sans_scene')}</p>}
      >
        <div class="at-ligne">
          <label for={id}>{z.t('at.symbole.revient')}</label>
          <select ref={choix} id={id}>
            <For each={libres()}>{(s) => <option value={s.id}>{s.titre}</option>}</For>
          </select>
          <button type="button" class="discret" onClick={() => void avec([...apparitions(), { scene_id: choix.value, sens: '' }])}>
            {z.t('at.symbole.ajouter_apparition')}
          </button>
        </div>
      </Show>
    </>
  );
}
