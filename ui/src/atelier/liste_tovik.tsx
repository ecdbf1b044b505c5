// What every structure list shares: a write that replaces the page or shows its refusal, the
// item's order buttons, and the one-line form that adds an item.
import { createSignal, createUniqueId, type JSX } from 'solid-js';
import { deplacer_tovik, retirer_tovik, type GenreTovik, type Tovik } from '../api/atelier';
import type { Reponse } from '../api/client';
import { utiliser_zarn } from '../contexte';
import { oublier_brouillons } from '../ponts';
import type { Id } from '../routes';
import { BoutonsOrdre } from './composants';
import { Refus } from '../coquille/refus';

export type PrendreTovik = (r: Reponse<Tovik>) => string | null;

// One item's card: its fields, then its order buttons; the refusal of any of its writes below.
export function CarteTovik(props: {
  m: Id;
  genre: GenreTovik;
  id: Id;
  nom: string;
  index: number;
  total: number;
  prendre: PrendreTovik;
  children: (garder: (appel: Promise<Reponse<Tovik>>) => Promise<string | null>) => JSX.Element;
}) {
  const [refus, poser_refus] = createSignal<string | null>(null);
  const garder = async (appel: Promise<Reponse<Tovik>>) => {
    const r = props.prendre(await appel);
    poser_refus(r);
    return r;
  };
  return (
    <li class="boite at-element">
      {props.children(garder)}
      <BoutonsOrdre
        nom={props.nom}
        premier={props.index === 0}
        dernier={props.index === props.total - 1}
        deplacer={(sens) => void garder(deplacer_tovik(props.m, props.genre, props.id, sens))}
        retirer={() => void garder(retirer_tovik(props.m, props.genre, props.id))}
      />
      <Refus message={refus()} />
    </li>
  );
}

// A name (or a text) and "Ajouter".
// `brouillon` names the field on its page, so that its draft comes back with it.
export function Ajouter(props: {
  libelle: string;
  brouillon: string;
  placeholder?: string;
  ajouter: (texte: string) => Promise<string | null>;
}) {
  const z = utiliser_zarn();
  const id = createUniqueId();
  const [refus, poser_refus] = createSignal<string | null>(null);
  let formulaire!: HTMLFormElement;
  let champ!: HTMLInputElement;
  const envoyer = async (e: SubmitEvent) => {
    e.preventDefault();
    const r = await props.ajouter(champ.value);
    poser_refus(r);
    if (r !== null) return;
    oublier_brouillons(formulaire);
    champ.value = '';
  };
  return (
    <form ref={formulaire} class="at-ajouter" onSubmit={(e) => void envoyer(e)}>
      <label for={id}>{props.libelle}</label>
      <div class="at-ligne">
        <input ref={champ} id={id} type="text" data-brouillon={props.brouillon} placeholder={props.placeholder} />
        <button type="submit" class="pressable">
          {z.t('at.ajouter')}
        </button>
      </div>
      <Refus message={refus()} />
    </form>
  );
}
