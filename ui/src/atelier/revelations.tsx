// Revelations and reversals: a text, its kind, its chapter and its strength, and their curve over
// the chapters.
import { createUniqueId, For } from 'solid-js';
import { enregistrer_revelation, type Revelation, type Tovik } from '../api/atelier';
import type { Chapitre } from '../api/scenes';
import { utiliser_zarn } from '../contexte';
import type { Id } from '../routes';
import { ChampGarde, ParId } from './composants';
import { Ajouter, CarteTovik, type PrendreTovik } from './liste_tovik';

type T = (cle: string, valeurs?: Record<string, string | number>) => string;

export const FORCES = [1, 2, 3] as const;

// The strength each chapter carries, in chapter order; reveals without a chapter are left out.
export function forces_par_chapitre(chapitres: readonly Chapitre[], revelations: readonly Revelation[]): number[] {
  return chapitres.map((c) => revelations.filter((r) => r.chapitre_id === c.id).reduce((s, r) => s + r.force, 0));
}

export function Revelations(props: { m: Id; tovik: Tovik; chapitres: Chapitre[]; prendre: PrendreTovik; t: T }) {
  const z = utiliser_zarn();
  return (
    <section class="at-revelations" aria-labelledby="at-revelations">
      <h2 id="at-revelations">{z.t('at.revelations')}</h2>
      <Courbe chapitres={props.chapitres} revelations={props.tovik.revelations} t={props.t} />
      <ul class="at-liste">
        <ParId each={props.tovik.revelations} id={(r) => r.id}>
          {(r, i) => (
            <CarteTovik
              m={props.m}
              genre="revelation"
              id={r().id}
              nom={r().texte}
              index={i()}
              total={props.tovik.revelations.length}
              prendre={props.prendre}
            >
              {(garder) => <CarteRevelation m={props.m} revelation={r()} chapitres={props.chapitres} garder={garder} t={props.t} />}
            </CarteTovik>
          )}
        </ParId>
      </ul>
      <Ajouter
        libelle={z.t('at.revelation.nouvelle')}
        brouillon="revelation-nouvelle"
        ajouter={async (texte) =>
          props.prendre(await enregistrer_revelation(props.m, { id: '0', texte, genre: 'revelation', chapitre_id: null, force: 2 }))
        }
      />
    </section>
  );
}

function CarteRevelation(props: {
  m: Id;
  revelation: Revelation;
  chapitres: Chapitre[];
  garder: (appel: ReturnType<typeof enregistrer_revelation>) => Promise<string | null>;
  t: T;
}) {
  const z = utiliser_zarn();
  const id_genre = createUniqueId();
  const id_chapitre = createUniqueId();
  const nom = createUniqueId();
  const changer = (c: Partial<Revelation>) => props.garder(enregistrer_revelation(props.m, { ...props.revelation, ...c }));
  return (
    <>
      <ChampGarde
        libelle={z.t('at.revelation.texte')}
        brouillon={`revelation-${props.revelation.id}-texte`}
        valeur={props.revelation.texte}
        lignes={2}
        garder={(texte) => changer({ texte })}
      />
      <div class="at-ligne">
        <div class="champ">
          <label for={id_genre}>{z.t('at.revelation.genre')}</label>
          <select id={id_genre} onChange={(e) => void changer({ genre: e.currentTarget.value as Revelation['genre'] })}>
            <For each={['revelation', 'retournement'] as const}>
              {(g) => (
                <option value={g} selected={g === props.revelation.genre}>
                  {z.t(`at.revelation.${g}`)}
                </option>
              )}
            </For>
          </select>
        </div>
        <div class="champ">
          <label for={id_chapitre}>{props.t('at.chapitre')}</label>
          <select id={id_chapitre} onChange={(e) => void changer({ chapitre_id: e.currentTarget.value || null })}>
            <option value="" selected={props.revelation.chapitre_id === null}>
              {props.t('at.sans_chapitre')}
            </option>
            <For each={props.chapitres}>
              {(c) => (
                <option value={c.id} selected={c.id === props.revelation.chapitre_id}>
                  {c.titre}
                </option>
              )}
            </For>
          </select>
        </div>
      </div>
      <fieldset class="reglage">
        <legend>{z.t('at.revelation.force')}</legend>
        <div class="reglage-choix">
          <For each={FORCES}>
            {(f) => (
              <label class="pastille">
                <input type="radio" name={nom} checked={f === props.revelation.force} onChange={() => void changer({ force: f })} />
                <span>{z.t(`at.revelation.force${f}`)}</span>
              </label>
            )}
          </For>
        </div>
      </fieldset>
    </>
  );
}

// The strength of the reveals chapter by chapter, drawn as a line.
function Courbe(props: { chapitres: Chapitre[]; revelations: Revelation[]; t: T }) {
  const L = 600;
  const H = 120;
  const forces = () => forces_par_chapitre(props.chapitres, props.revelations);
  const points = () => {
    const f = forces();
    const max = Math.max(3, ...f);
    const pas = f.length > 1 ? L / (f.length - 1) : 0;
    return f.map((v, i) => [f.length > 1 ? i * pas : L / 2, H - 8 - (v / max) * (H - 16)] as const);
  };
  return (
    <figure class="at-courbe">
      <svg viewBox={`0 0 ${L} ${H}`} role="img" aria-label={props.t('at.revelation.courbe', { n: props.chapitres.length })}>
        <line class="at-axe" x1="0" y1={H - 8} x2={L} y2={H - 8} />
        <polyline
          class="at-trace"
          points={points()
            .map((p) => p.join(','))
            .join(' ')}
        />
        <For each={points()}>{([x, y]) => <circle class="at-point" cx={x} cy={y} r="5" />}</For>
      </svg>
      <figcaption class="aide">{props.t('at.revelation.courbe', { n: props.chapitres.length })}</figcaption>
    </figure>
  );
}
