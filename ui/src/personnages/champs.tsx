import { For, Show } from 'solid-js';
import { TONS, type Ton } from '../api/personnages';
import { utiliser_zarn } from '../contexte';
import type { Id } from '../routes';
import type { ChapitreFrise } from './chronologie';
import { Refus } from '../coquille/refus';
import { choix_tardifs } from '../coquille/choix_tardifs';

// The six tones as radio buttons, each with its colour.
export function ChoixTon(props: { nom: string; legende: string; choisi: Ton; choisir: (t: Ton) => void }) {
  const z = utiliser_zarn();
  return (
    <fieldset class="choix-ton">
      <legend>{props.legende}</legend>
      <div class="choix-ton-liste">
        <For each={TONS}>
          {(t) => (
            <label class="pastille-ton" data-ton={t}>
              <input type="radio" name={props.nom} value={t} checked={props.choisi === t} onChange={() => props.choisir(t)} />
              <span class="pastille-ton-couleur" aria-hidden="true" />
              <span>{z.t(`perso.ton.${t}`)}</span>
            </label>
          )}
        </For>
      </div>
    </fieldset>
  );
}

// A chapter of the story, or none: `aucun` names the empty choice ("Depuis le début", "Choisis…").
export function ChoixChapitre(props: {
  id: string;
  libelle: string;
  chapitres: ChapitreFrise[];
  choisi: Id | null;
  aucun: string;
  choisir: (c: Id | null) => void;
}) {
  const z = utiliser_zarn();
  const choix = choix_tardifs(
    () => props.chapitres,
    (c) => c.id === props.choisi,
  );
  return (
    <div class="champ">
      <label for={props.id}>{props.libelle}</label>
      <select
        id={props.id}
        value={props.choisi ?? ''}
        onFocusIn={choix.atteindre}
        onPointerDown={choix.atteindre}
        onChange={(e) => props.choisir(e.currentTarget.value || null)}
      >
        <option value="">{props.aucun}</option>
        <For each={choix.liste()}>
          {(c) => (
            <option value={c.id} selected={c.id === props.choisi}>
              {z.t('perso.frise.chapitre', { numero: c.numero, titre: c.titre })}
            </option>
          )}
        </For>
      </select>
    </div>
  );
}

// The tone legend: touching a tone hides or shows its links.
export function LegendeTons(props: { caches: ReadonlySet<Ton>; basculer: (t: Ton) => void }) {
  const z = utiliser_zarn();
  return (
    <div class="legende-tons" role="group" aria-label={z.t('perso.reseau.legende')}>
      <For each={TONS}>
        {(t) => (
          <button
            type="button"
            class="ton-legende discret"
            data-ton={t}
            aria-pressed={!props.caches.has(t)}
            onClick={() => {
              z.jouer_son(4);
              props.basculer(t);
            }}
          >
            <span class="pastille-ton-couleur" aria-hidden="true" />
            {z.t(`perso.ton.${t}`)}
          </button>
        )}
      </For>
    </div>
  );
}

// A labelled text field, one line or several.
export function ChampTexte(props: {
  id: string;
  libelle: string;
  valeur: string;
  changer: (v: string) => void;
  lignes?: number;
  exemple?: string;
  max?: number;
}) {
  return (
    <label class="champ">
      <span>{props.libelle}</span>
      {props.lignes ? (
        <textarea id={props.id} rows={props.lignes} value={props.valeur} onInput={(e) => props.changer(e.currentTarget.value)} />
      ) : (
        <input
          id={props.id}
          type="text"
          maxlength={props.max ?? 200}
          placeholder={props.exemple}
          value={props.valeur}
          onInput={(e) => props.changer(e.currentTarget.value)}
        />
      )}
    </label>
  );
}

// The end of a form: its refusal, then send and cancel.
export function PiedFormulaire(props: { erreur: string | null; occupe: boolean; envoyer: string; annuler: () => void }) {
  const z = utiliser_zarn();
  return (
    <>
      <Refus message={props.erreur} />
      <div class="actions">
        <button type="submit" disabled={props.occupe}>
          {props.envoyer}
        </button>
        <button type="button" class="discret" onClick={props.annuler}>
          {z.t('commun.annuler')}
        </button>
      </div>
    </>
  );
}
