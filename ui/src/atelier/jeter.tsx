// Throwing an idea into the box: the form of the workshop's box, and the "+ Idée" dialog that the
// header opens on every project screen. A screen that shows the workshop's page takes the page a
// throw from the dialog answered.
import { createSignal, createUniqueId, Show } from 'solid-js';
import { jeter_idee, lire_atelier, type Atelier } from '../api/atelier';
import type { Reponse } from '../api/client';
import { utiliser_zarn } from '../contexte';
import { Dialogue } from '../coquille/dialogue';
import { Refus } from '../coquille/refus';
import { charger_page, type PageServeur } from '../page_serveur';
import { oublier_brouillons } from '../ponts';
import type { Id } from '../routes';
import { annoncer_jet, apres_jet } from './jets';

// The workshop's page of a screen, replaced by the throws of the dialog too.
export function charger_atelier(m: () => Id): PageServeur<Atelier> {
  const page = charger_page(m, lire_atelier);
  apres_jet(m, (atelier) => page.prendre({ ok: true, valeur: atelier }));
  return page;
}

// The throw form, on the hub and in the dialog, each with a draft of its own (both can be on the
// page at once).
export function Jeter(props: { m: Id; brouillon: string; prendre: (r: Reponse<Atelier>) => string | null; autofocus?: boolean }) {
  const z = utiliser_zarn();
  const id = createUniqueId();
  const [refus, poser_refus] = createSignal<string | null>(null);
  const [jetee, poser_jetee] = createSignal(false);
  const [occupe, poser_occupe] = createSignal(false);
  let formulaire!: HTMLFormElement;
  let champ!: HTMLTextAreaElement;
  const envoyer = async (e: SubmitEvent) => {
    e.preventDefault();
    poser_occupe(true);
    const r = await jeter_idee(props.m, champ.value);
    poser_occupe(false);
    const erreur = props.prendre(r);
    poser_refus(erreur);
    poser_jetee(erreur === null);
    if (erreur !== null) return;
    oublier_brouillons(formulaire);
    champ.value = '';
    champ.focus();
  };
  return (
    <form ref={formulaire} class="at-jeter" onSubmit={(e) => void envoyer(e)}>
      <label for={id}>{z.t('at.boite.ton_idee')}</label>
      <textarea
        ref={champ}
        id={id}
        data-brouillon={props.brouillon}
        rows={2}
        autofocus={props.autofocus}
        onInput={() => poser_jetee(false)}
      />
      <div class="actions">
        <button type="submit" class="pressable" disabled={occupe()}>
          {z.t('at.boite.jeter')}
        </button>
        <Show when={jetee()}>
          <span class="at-garde" role="status">
            {z.t('at.boite.jetee')}
          </span>
        </Show>
      </div>
      <Refus message={refus()} />
    </form>
  );
}

// The dialog of "+ Idée".
export function DialogueIdee(props: { m: Id; fermer: () => void }) {
  const z = utiliser_zarn();
  const titre = createUniqueId();
  const prendre = (r: Reponse<Atelier>): string | null => {
    if (!r.ok) return r.erreur.message;
    annoncer_jet(props.m, r.valeur);
    return null;
  };
  return (
    <Dialogue titre={titre} fermer={props.fermer}>
      <h2 id={titre}>{z.t('at.boite.titre')}</h2>
      <Jeter m={props.m} brouillon="boite-idee-plus" prendre={prendre} autofocus />
      <div class="actions">
        <button type="button" class="discret" onClick={() => props.fermer()}>
          {z.t('commun.fermer')}
        </button>
      </div>
    </Dialogue>
  );
}
