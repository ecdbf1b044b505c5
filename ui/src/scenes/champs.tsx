// What the scene screens share: the list's context, the writes that answer one scene, and the
// chapter and step pickers.
import { For, Show } from 'solid-js';
import type { Reponse } from '../api/client';
import { changer_scene, type Chapitre, type SommaireScene } from '../api/scenes';
import type { PageServeur } from '../page_serveur';
import { ETAPES } from '../atelier/progres';
import { cle_titre } from '../campagne/catalogue';
import { utiliser_zarn } from '../contexte';
import type { Id } from '../routes';
import { traduire_nombre } from '../traduction';

// A long story's scenes are drawn a page at a time.
export const SCENES_PAR_PAGE = 40;

// "Show 40 more scenes", while some are not drawn.
export function SuiteScenes(props: { restent: number; plus: () => void }) {
  const z = utiliser_zarn();
  return (
    <Show when={props.restent > 0}>
      <button type="button" class="discret sc-suite" onClick={() => props.plus()}>
        {traduire_nombre('sc.suite', Math.min(SCENES_PAR_PAGE, props.restent), { restent: props.restent }, z.langue())}
      </button>
    </Show>
  );
}

type T = (cle: string, valeurs?: Record<string, string | number>) => string;

export interface Contexte {
  m: Id;
  page: PageServeur<SommaireScene[]>;
  chapitres: Chapitre[];
  t: T; // with the format's words
}

export const liste_de = (c: Contexte) => c.page.valeur() ?? [];

// A write answering one scene: it replaces that scene (or joins the list) on screen.
export function prendre_scene(c: Contexte, r: Reponse<SommaireScene>): string | null {
  if (!r.ok) return c.page.prendre(r);
  const s = r.valeur;
  const liste = liste_de(c);
  const nouvelle = liste.some((x) => x.id === s.id) ? liste.map((x) => (x.id === s.id ? s : x)) : [...liste, s];
  return c.page.prendre({ ok: true, valeur: nouvelle });
}

export function SelectChapitre(props: {
  id: string;
  chapitres: Chapitre[];
  choisi: Id | null;
  t: T;
  ref?: (e: HTMLSelectElement) => void;
  changer?: (c: Id | null) => void;
}) {
  return (
    <select ref={props.ref} id={props.id} onChange={(e) => props.changer?.(e.currentTarget.value || null)}>
      <option value="" selected={props.choisi === null}>
        {props.t('at.sans_chapitre')}
      </option>
      <For each={props.chapitres}>
        {(c) => (
          <option value={c.id} selected={c.id === props.choisi}>
            {c.titre}
          </option>
        )}
      </For>
    </select>
  );
}

export function SelectTrame(props: { id: string; choisie: string; changer: (t: string) => void }) {
  const z = utiliser_zarn();
  return (
    <select id={props.id} onChange={(e) => props.changer(e.currentTarget.value)}>
      <option value="" selected={props.choisie === ''}>
        {z.t('sc.pas_encore')}
      </option>
      <For each={ETAPES}>
        {(e) => (
          <option value={e} selected={e === props.choisie}>
            {z.t(cle_titre(e))}
          </option>
        )}
      </For>
    </select>
  );
}

// Saves one scene with a change, as the list shows it; the refusal goes to `refus`.
export const changer = (c: Contexte, s: SommaireScene, poser_refus: (r: string | null) => void) => async (ch: Partial<SommaireScene>) => {
  const r = prendre_scene(c, await changer_scene(c.m, { ...s, ...ch }));
  poser_refus(r);
  return r;
};
