// A form over a record that the page read earlier (its `version` included), in a page that other
// tabs, devices or the agent may change meanwhile. A write sends the record as this tab holds it
// now with the fields the author changed put over it, and names the version of what it holds: the
// server refuses it when the stored record has moved since ("change_ailleurs"). Nothing the author
// did not touch is sent back older than what this tab holds, and a field the author changed that
// changed elsewhere too is never written over without the author seeing it first.
import { createMemo, createSignal } from 'solid-js';

// Whether two values read from JSON hold the same thing.
export function egal(a: unknown, b: unknown): boolean {
  if (a === b) return true;
  if (typeof a !== 'object' || typeof b !== 'object' || a === null || b === null) return false;
  if (Array.isArray(a) !== Array.isArray(b)) return false;
  if (Array.isArray(a) && Array.isArray(b)) return a.length === b.length && a.every((x, i) => egal(x, b[i]));
  const ka = Object.keys(a);
  const kb = Object.keys(b);
  return ka.length === kb.length && ka.every((k) => Object.prototype.hasOwnProperty.call(b, k) && egal((a as never)[k], (b as never)[k]));
}

// A list of plain values (choices ticked, holders, ids): a set, whose changes on each side add up.
const ensemble = (v: unknown): v is Array<string | number> =>
  Array.isArray(v) && v.every((x) => typeof x === 'string' || typeof x === 'number');
// An object of texts (a sheet's answers by question): each key on its own.
const textes = (v: unknown): v is Record<string, string> =>
  typeof v === 'object' && v !== null && !Array.isArray(v) && Object.values(v).every((x) => typeof x === 'string');

// A copy that later changes of a store or a signal's value do not reach.
export function copie<T>(v: T): T {
  return v === undefined ? v : (JSON.parse(JSON.stringify(v)) as T);
}

export interface Reprise<T> {
  valeur: T;
  // The fields that both the author and someone else changed, each their own way.
  conflits: Array<keyof T>;
}

// The author's input over the record as it is now (`actuel`), from the record it was typed over
// (`base`): a field the author left takes the current value, one only the author changed keeps the
// input, a set takes both sides' additions and removals, and a field changed on both sides keeps
// the input and is named. The version is always the current record's.
export function reprendre_saisie<T extends object>(base: T, saisie: T, actuel: T): Reprise<T> {
  const valeur = { ...actuel } as Record<string, unknown>;
  const conflits: Array<keyof T> = [];
  const b = base as Record<string, unknown>;
  const s = saisie as Record<string, unknown>;
  for (const k of Object.keys(s)) {
    if (k === 'version' || egal(s[k], b[k])) continue;
    const a = valeur[k];
    if (egal(a, b[k]) || egal(a, s[k])) {
      valeur[k] = s[k];
    } else if (textes(b[k]) && textes(s[k]) && textes(a)) {
      const r = reprendre_saisie(b[k] as Record<string, string>, s[k] as Record<string, string>, a as Record<string, string>);
      // A key the author emptied (gone from the input) is emptied over what is stored now.
      for (const cle of Object.keys(b[k] as object)) if (!(cle in (s[k] as object))) delete r.valeur[cle];
      valeur[k] = r.valeur;
      if (r.conflits.length > 0) conflits.push(k as keyof T);
    } else if (ensemble(b[k]) && ensemble(s[k]) && ensemble(a)) {
      const avant = b[k] as Array<string | number>;
      const mien = s[k] as Array<string | number>;
      const ajoutes = mien.filter((x) => !avant.includes(x));
      const retires = avant.filter((x) => !mien.includes(x));
      valeur[k] = [
        ...(a as Array<string | number>).filter((x) => !retires.includes(x)),
        ...ajoutes.filter((x) => !(a as unknown[]).includes(x)),
      ];
    } else {
      valeur[k] = s[k];
      conflits.push(k as keyof T);
    }
  }
  return { valeur: valeur as T, conflits };
}

// The form's state: the record it was typed over, the author's input, and what the form shows:
// the record as the page holds it now (read again when the tab came back to the front, or after
// another write) under the fields the author changed.
export function formulaire<T extends object>(actuel: () => T) {
  const [base, poser_base] = createSignal<T>(copie(actuel()));
  const [saisie, poser_saisie] = createSignal<T>(copie(base()));
  const vue = createMemo(() => reprendre_saisie(base(), saisie(), actuel()).valeur);
  // A field set to what the form shows with the author's change: a set takes only that change (a
  // tick shown because another tab made it is not the author's).
  const entree = (s: T, cle: string, v: unknown): unknown => {
    const montre = (vue() as Record<string, unknown>)[cle];
    const mien = (s as Record<string, unknown>)[cle];
    if (!ensemble(v) || !ensemble(montre) || !ensemble(mien)) return v;
    const ajoutes = v.filter((x) => !montre.includes(x));
    const retires = montre.filter((x) => !v.includes(x));
    return [...mien.filter((x) => !retires.includes(x)), ...ajoutes.filter((x) => !mien.includes(x))];
  };
  const changer = <K extends keyof T>(cle: K, v: T[K]) => poser_saisie((s) => ({ ...s, [cle]: entree(s, cle as string, v) }));
  return {
    valeur: vue,
    // The fields of `v` that differ from what the form shows become the author's input.
    poser: (v: T) => {
      const montre = vue() as Record<string, unknown>;
      for (const [k, x] of Object.entries(v)) if (!egal(x, montre[k])) changer(k as keyof T, x as T[keyof T]);
    },
    changer,
    // What to send now; null when a field the author changed was changed elsewhere too: the form
    // then holds the record as it is now under the author's input, which the next write sends.
    a_envoyer: (): T | null => {
      const a = copie(actuel());
      const r = reprendre_saisie(base(), saisie(), a);
      if (r.conflits.length === 0) return r.valeur;
      poser_saisie(() => r.valeur);
      poser_base(() => a);
      return null;
    },
    // The page read the record again (a write refused because it changed elsewhere): the input
    // stays, over what is stored now.
    reprendre: () => {
      const a = copie(actuel());
      poser_saisie(() => reprendre_saisie(base(), saisie(), a).valeur);
      poser_base(() => a);
    },
    // A write went through: what the page holds now is what the input was typed over.
    enregistre: () => {
      const a = copie(actuel());
      poser_saisie(() => reprendre_saisie(base(), saisie(), a).valeur);
      poser_base(() => a);
    },
    // Starts again from a record (a new element's empty form, once added).
    remettre: (v: T) => {
      poser_base(() => copie(v));
      poser_saisie(() => copie(v));
    },
  };
}

export type Formulaire<T extends object> = ReturnType<typeof formulaire<T>>;
