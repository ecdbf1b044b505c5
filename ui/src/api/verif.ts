// Run-time checks of reply bodies. Each check returns the typed value, or ECHEC when the value
// does not have the expected shape; members an object check does not name are ignored.

export const ECHEC: unique symbol = Symbol('échec');
export type Verif<T> = (v: unknown) => T | typeof ECHEC;
export type Type<V> = V extends Verif<infer T> ? T : never;

export const texte: Verif<string> = (v) => (typeof v === 'string' ? v : ECHEC);
export const booleen: Verif<boolean> = (v) => (typeof v === 'boolean' ? v : ECHEC);
export const nombre: Verif<number> = (v) => (typeof v === 'number' && Number.isFinite(v) ? v : ECHEC);
export const entier: Verif<number> = (v) => (typeof v === 'number' && Number.isSafeInteger(v) ? v : ECHEC);
export const rien: Verif<null> = (v) => (v === null ? null : ECHEC);

// A JSON integer id, kept as its decimal text (the routes and paths carry ids as text).
export const id: Verif<string> = (v) => (typeof v === 'number' && Number.isInteger(v) ? BigInt(v).toString() : ECHEC);

// One of a fixed set of texts.
export const parmi =
  <T extends string>(valeurs: readonly T[]): Verif<T> =>
  (v) =>
    typeof v === 'string' && (valeurs as readonly string[]).includes(v) ? (v as T) : ECHEC;

export function nul_ou<T>(f: Verif<T>): Verif<T | null> {
  return (v) => (v === null ? null : f(v));
}

export function liste<T>(f: Verif<T>): Verif<T[]> {
  return (v) => {
    if (!Array.isArray(v)) return ECHEC;
    const r: T[] = [];
    for (const x of v) {
      const y = f(x);
      if (y === ECHEC) return ECHEC;
      r.push(y);
    }
    return r;
  };
}

type Forme = Record<string, Verif<unknown>>;
export type Objet<F extends Forme> = { [K in keyof F]: Type<F[K]> };

// Every named member must be present (null counts as present for nul_ou checks).
// The members are listed once, not at each value: long replies check thousands of records.
export function objet<F extends Forme>(forme: F): Verif<Objet<F>> {
  const membres = Object.entries(forme);
  return (v) => {
    if (typeof v !== 'object' || v === null || Array.isArray(v)) return ECHEC;
    const r: Record<string, unknown> = {};
    for (const [cle, f] of membres) {
      if (!Object.prototype.hasOwnProperty.call(v, cle)) return ECHEC;
      const y = f((v as Record<string, unknown>)[cle]);
      if (y === ECHEC) return ECHEC;
      r[cle] = y;
    }
    return r as Objet<F>;
  };
}

export const quelconque: Verif<unknown> = (v) => v;
