import { createSignal, For, Show } from 'solid-js';
import { regler_but, type Campagne, type GenreBut, type Jour } from '../api/campagne';
import type { Reponse } from '../api/client';
import { annoncer } from '../annonce';
import { utiliser_zarn } from '../contexte';
import { Dialogue } from '../coquille/dialogue';
import { GroupeRadio } from '../reglages/groupe_radio';
import { compte_but, fait_du_jour, lignes_jour, pourcentage_but } from './affichage';
import { Barre } from './composants';
import { jour_local } from './jour';
import { Refus } from '../coquille/refus';

const GENRES: GenreBut[] = ['missions', 'mots'];

// A whole number of at least 1, as typed; anything else is refused before sending.
export function lire_valeur_but(texte: string): number | null {
  const t = texte.trim();
  if (!/^[0-9]+$/.test(t)) return null;
  const n = Number(t);
  return n >= 1 && n <= 0xffffffff ? n : null;
}

// "But du jour": the count, its bar, the streak, and the form that sets the goal.
export function CarteBut(props: { m: string; jour: Jour; prendre: (r: Reponse<Campagne>) => string | null }) {
  const z = utiliser_zarn();
  const [ouvert, poser_ouvert] = createSignal(false);
  return (
    <div class="boite cp-but">
      <h2>{z.t('cp.but.titre')}</h2>
      <p class="cp-but-compte">{compte_but(props.jour, z.langue())}</p>
      <Barre
        valeur={fait_du_jour(props.jour)}
        max={props.jour.but.valeur}
        pourcent={pourcentage_but(props.jour)}
        nom={z.t('cp.but.titre')}
      />
      <For each={lignes_jour(props.jour, z.langue())}>{(l) => <p class="detail">{l}</p>}</For>
      <button type="button" class="discret" onClick={() => poser_ouvert(true)}>
        {z.t('cp.but.regler')}
      </button>
      <Show when={ouvert()}>
        <FormulaireBut m={props.m} jour={props.jour} prendre={props.prendre} fermer={() => poser_ouvert(false)} />
      </Show>
    </div>
  );
}

function FormulaireBut(props: { m: string; jour: Jour; prendre: (r: Reponse<Campagne>) => string | null; fermer: () => void }) {
  const z = utiliser_zarn();
  const [genre, poser_genre] = createSignal<GenreBut>(props.jour.but.genre);
  const [valeur, poser_valeur] = createSignal(String(props.jour.but.valeur));
  const [erreur, poser_erreur] = createSignal<string | null>(null);
  const [occupe, poser_occupe] = createSignal(false);

  const garder = async () => {
    const n = lire_valeur_but(valeur());
    if (n === null) {
      poser_erreur(z.t('cp.but.nombre'));
      z.jouer_son(6);
      return;
    }
    poser_erreur(null);
    poser_occupe(true);
    const r = await regler_but(props.m, { genre: genre(), valeur: n }, jour_local());
    poser_occupe(false);
    const refus = props.prendre(r);
    if (refus !== null) {
      poser_erreur(refus);
      z.jouer_son(6);
      return;
    }
    annoncer(z.t('cp.but.garde'));
    z.jouer_son(5);
    props.fermer();
  };

  return (
    <Dialogue titre="cp-but-titre" fermer={() => !occupe() && props.fermer()}>
      <h2 id="cp-but-titre">{z.t('cp.but.titre')}</h2>
      <form
        class="cp-but-form"
        novalidate
        onSubmit={(e) => {
          e.preventDefault();
          void garder();
        }}
      >
        <GroupeRadio
          nom="cp-but-genre"
          legende={z.t('cp.but.compte_en')}
          valeurs={GENRES}
          libelle={(g) => z.t(`cp.but.genre.${g}`)}
          choisie={genre()}
          choisir={poser_genre}
        />
        <label class="champ">
          <span>{z.t('cp.but.combien')}</span>
          <input
            id="cp-but-valeur"
            type="number"
            inputmode="numeric"
            min="1"
            step="1"
            value={valeur()}
            onInput={(e) => poser_valeur(e.currentTarget.value)}
          />
        </label>
        <Refus message={erreur()} />
        <div class="actions">
          <button type="submit" disabled={occupe()}>
            {z.t('cp.but.garder')}
          </button>
          <button type="button" class="discret" disabled={occupe()} onClick={() => props.fermer()}>
            {z.t('commun.annuler')}
          </button>
        </div>
      </form>
    </Dialogue>
  );
}
