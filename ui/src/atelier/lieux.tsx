// The places of the drama: the five roles, each asked by its question, each place linked to a
// sheet of the universe (one is made from its name when the author chooses none).
import { createUniqueId, For, Show } from 'solid-js';
import { enregistrer_lieu, type Lieu, type Tovik } from '../api/atelier';
import { utiliser_zarn } from '../contexte';
import type { Id } from '../routes';
import { ChampGarde, ParId } from './composants';
import type { QuestionGuide } from './guide';
import { Ajouter, CarteTovik, type PrendreTovik } from './liste_tovik';
import { ROLES_LIEU } from './progres';

type T = (cle: string, valeurs?: Record<string, string | number>) => string;

const nouveau = (nom: string, role: string): Omit<Lieu, 'version'> => ({
  id: '0',
  nom,
  role,
  reflet: '',
  changement: '',
  lore_id: null,
  lore_nom: '',
});

// The roles still without a place, for the guide.
export function questions_lieux(m: Id, t: Tovik, prendre: PrendreTovik, tr: T): QuestionGuide[] {
  const pris = new Set(t.lieux.map((l) => l.role));
  return ROLES_LIEU.filter((r) => !pris.has(r)).map((r) => ({
    cle: `lieu.${r}`,
    quoi: tr(`at.lieu.${r}`),
    question: tr(`at.lieu.${r}.q`),
    valeur: '',
    garder: async (nom: string) => prendre(await enregistrer_lieu(m, nouveau(nom, r))),
  }));
}

export function Lieux(props: { m: Id; tovik: Tovik; prendre: PrendreTovik }) {
  const z = utiliser_zarn();
  const du_role = (r: string) => props.tovik.lieux.find((l) => l.role === r);
  const autres = () => props.tovik.lieux.filter((l) => !(ROLES_LIEU as readonly string[]).includes(l.role));
  const index = (l: Lieu) => props.tovik.lieux.indexOf(l);
  return (
    <section class="at-lieux" aria-labelledby="at-lieux">
      <h2 id="at-lieux">{z.t('at.lieux')}</h2>
      <ul class="at-liste">
        <For each={ROLES_LIEU}>
          {(r) => (
            <Show
              when={du_role(r)}
              fallback={
                <li class="boite at-element">
                  <h3>{z.t(`at.lieu.${r}`)}</h3>
                  <Ajouter
                    libelle={z.t(`at.lieu.${r}.q`)}
                    brouillon={`lieu-nouveau-${r}`}
                    ajouter={async (nom) => props.prendre(await enregistrer_lieu(props.m, nouveau(nom, r)))}
                  />
                </li>
              }
            >
              {(l) => <CarteLieu m={props.m} lieu={l()} tovik={props.tovik} index={index(l())} prendre={props.prendre} />}
            </Show>
          )}
        </For>
        <ParId each={autres()} id={(l) => l.id}>
          {(l) => <CarteLieu m={props.m} lieu={l()} tovik={props.tovik} index={index(l())} prendre={props.prendre} />}
        </ParId>
      </ul>
    </section>
  );
}

function CarteLieu(props: { m: Id; lieu: Lieu; tovik: Tovik; index: number; prendre: PrendreTovik }) {
  const z = utiliser_zarn();
  const id = createUniqueId();
  return (
    <CarteTovik
      m={props.m}
      genre="lieu"
      id={props.lieu.id}
      nom={props.lieu.nom}
      index={props.index}
      total={props.tovik.lieux.length}
      prendre={props.prendre}
    >
      {(garder) => {
        const changer = (c: Partial<Lieu>) => garder(enregistrer_lieu(props.m, { ...props.lieu, ...c }));
        return (
          <>
            <h3>{props.lieu.role ? z.t(`at.lieu.${props.lieu.role}`) : z.t('at.lieu.autre')}</h3>
            <ChampGarde
              libelle={z.t('at.lieu.nom')}
              brouillon={`lieu-${props.lieu.id}-nom`}
              valeur={props.lieu.nom}
              garder={(nom) => changer({ nom })}
            />
            <div class="champ">
              <label for={id}>{z.t('at.lieu.fiche')}</label>
              <select id={id} onChange={(e) => void changer({ lore_id: e.currentTarget.value })}>
                <For each={props.tovik.fiches_lore}>
                  {([fid, nom]) => (
                    <option value={fid} selected={fid === props.lieu.lore_id}>
                      {nom}
                    </option>
                  )}
                </For>
              </select>
            </div>
            <ChampGarde
              libelle={z.t('at.lieu.reflet')}
              brouillon={`lieu-${props.lieu.id}-reflet`}
              valeur={props.lieu.reflet}
              lignes={2}
              garder={(reflet) => changer({ reflet })}
            />
            <ChampGarde
              libelle={z.t('at.lieu.changement')}
              brouillon={`lieu-${props.lieu.id}-changement`}
              valeur={props.lieu.changement}
              lignes={2}
              garder={(changement) => changer({ changement })}
            />
          </>
        );
      }}
    </CarteTovik>
  );
}
