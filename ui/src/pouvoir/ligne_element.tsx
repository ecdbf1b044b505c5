// One element of a system in a list: its summary line, and its form opened in place to change it
// or remove it. Forms are built only when opened, so that a list of hundreds stays light.
import { createSignal, Show, type JSX } from 'solid-js';
import type { ErreurApi } from '../api/client';
import { utiliser_zarn } from '../contexte';
import { Refus } from '../coquille/refus';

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
