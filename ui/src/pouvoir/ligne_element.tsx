// One element of a system in a list: its summary line, and its form opened in place to change it
// or remove it. Forms are built only when opened, so that a list of hundreds stays light.
import { createSignal, Show, type JSX } from 'solid-js';
import type { ErreurApi } from '../api/client';
import { utiliser_zarn } from '../contexte';
import { Refus } from '../coquille/refus';
import { CHANGE_AILLEURS } from '../page_serveur';
import { formulaire } from '../saisie';

export function LigneElement(props: {
  id: string;
  resume: JSX.Element;
  libelle: string; // the element's name, for the buttons' labels
  formulaire: (fermer: () => void) => JSX.Element;
  retirer: () => Promise<ErreurApi | null>;
}) {
  const z = utiliser_zarn();
  const [ouvert, ouvrir] = createSignal(false);
  const [erreur, poser_erreur] = createSignal<string | null>(null);
  const retirer = async () => {
    const e = await props.retirer();
    poser_erreur(e?.message ?? null);
  };
  return (
    <li class="pv-element" id={props.id} tabindex="-1">
      <div class="pv-element-ligne">
        <div class="pv-element-resume">{props.resume}</div>
        <button type="button" class="discret" aria-expanded={ouvert()} onClick={() => ouvrir(!ouvert())}>
          {z.t('pv.modifier')}
          <span class="sr-only"> {props.libelle}</span>
        </button>
        <button type="button" class="discret" aria-label={z.t('pv.retirer_nom', { nom: props.libelle })} onClick={() => void retirer()}>
          ✕
        </button>
      </div>
      <Refus message={erreur()} />
      <Show when={ouvert()}>{props.formulaire(() => ouvrir(false))}</Show>
    </li>
  );
}

// The state of an element's form: its refusal and the sending.
export function envoi_formulaire() {
  const [erreur, poser_erreur] = createSignal<string | null>(null);
  const [occupe, poser_occupe] = createSignal(false);
  const envoyer = async (appel: () => Promise<ErreurApi | null>) => {
    poser_occupe(true);
    const e = await appel();
    poser_occupe(false);
    poser_erreur(e?.message ?? null);
    return e === null;
  };
  return { erreur, occupe, envoyer };
}

// The same for a form over a record the page read (saisie.ts): each write sends the record as the
// page holds it now under the author's input. When what it writes over changed elsewhere (said by
// the server, or seen here on a field the author changed too), nothing is written: the form keeps
// the input over the record as stored now and says so, and the next write sends it.
export function envoi_saisie<T extends object>(actuel: () => T) {
  const z = utiliser_zarn();
  const f = envoi_formulaire();
  const saisie = formulaire(actuel);
  const [ailleurs, poser_ailleurs] = createSignal<string | null>(null);
  const envoyer = (appel: (corps: T) => Promise<ErreurApi | null>) => {
    const corps = saisie.a_envoyer();
    if (corps === null) {
      poser_ailleurs(z.t(`erreur.${CHANGE_AILLEURS}`));
      return Promise.resolve(false);
    }
    poser_ailleurs(null);
    return f.envoyer(async () => {
      const e = await appel(corps);
      if (e?.code === CHANGE_AILLEURS) saisie.reprendre();
      else if (e === null) saisie.enregistre();
      return e;
    });
  };
  return {
    ...saisie,
    envoyer,
    erreur: () => ailleurs() ?? f.erreur(),
    occupe: f.occupe,
  };
}
