// Root context: one signal per local setting, the language and the project file asked for by
// the address. Built once at start and provided to every component.
import { createContext, createSignal, useContext, type Accessor, type Setter } from 'solid-js';
import { choisir_langue, garder_choix_langue, langue_courante, sur_changement_langue, type LangueInterface } from './langue';
import { CLES, ecrire_cle, lire_reglages, stockage_local, texte_reglage, type Reglages } from './reglages/locaux';
import { creer_routeur, type Routeur } from './routeur';
import type { Route } from './routes';
import { jouer_son, type EvenementSon } from './sons';
import { charger_langue, traduire } from './traduction';

export type Signaux = { [K in keyof Reglages]: [Accessor<Reglages[K]>, Setter<Reglages[K]>] };

export interface Zarn {
  reglages: Signaux;
  langue: Accessor<LangueInterface>;
  // Keeps the choice, loads the language's dictionary, then switches every text to it.
  choisir_langue: (l: LangueInterface) => Promise<void>;
  t: (cle: string, valeurs?: Record<string, string | number>) => string;
  fichier_a_ouvrir: Accessor<string | null>;
  set_fichier_a_ouvrir: Setter<string | null>;
  jouer_son: (evenement: EvenementSon) => void;
  route: Accessor<Route>;
  aller: (r: Route) => void;
  remplacer: (r: Route) => void;
  retenir: Routeur['retenir'];
}

export const ContexteZarn = createContext<Zarn>();

export function utiliser_zarn(): Zarn {
  const z = useContext(ContexteZarn);
  if (!z) throw new Error('Zarn expected context of type Zarn to be present');
  return z;
}

const PREFIXE_OUVRIR = '#/ouvrir-zarn?f=';

// "#/ouvrir-zarn?f=<path>" names a project file to open; a malformed escape names nothing.
export function fichier_depuis_adresse(hash: string): string | null {
  if (!hash.startsWith(PREFIXE_OUVRIR) || hash.length <= PREFIXE_OUVRIR.length) return null;
  try {
    return decodeURIComponent(hash.slice(PREFIXE_OUVRIR.length));
  } catch {
    return null;
  }
}

export function creer_zarn(
  hash: string,
  routeur: Routeur = creer_routeur(),
  charger: (l: LangueInterface) => Promise<void> = charger_langue,
): Zarn {
  const lus = lire_reglages(stockage_local());
  const reglages = {} as Record<string, unknown>;
  for (const cle of Object.keys(lus) as Array<keyof Reglages>) {
    const [lire, poser] = createSignal(lus[cle] as never);
    // The setter also writes the key back.
    const ecrire = ((v: unknown) => {
      const r = poser(v as never);
      ecrire_cle(stockage_local(), CLES[cle], texte_reglage(cle, r as Reglages[typeof cle]));
      return r;
    }) as Setter<never>;
    reglages[cle] = [lire, ecrire];
  }
  const signaux = reglages as Signaux;
  const [langue, poser_langue] = createSignal(langue_courante());
  sur_changement_langue(poser_langue);
  const [fichier_a_ouvrir, set_fichier_a_ouvrir] = createSignal(fichier_depuis_adresse(hash));
  // The author's latest choice: an earlier one whose texts come later switches nothing.
  let dernier_choix = 0;
  return {
    reglages: signaux,
    langue,
    // The choice is kept before its texts load, so that a page reloaded meanwhile opens in it;
    // texts that do not load leave the shown language kept, as it was.
    choisir_langue: async (l) => {
      const choix = ++dernier_choix;
      const montree = langue();
      garder_choix_langue(l);
      try {
        await charger(l);
      } catch (e) {
        if (choix !== dernier_choix) return;
        garder_choix_langue(montree);
        throw e;
      }
      if (choix === dernier_choix) choisir_langue(l);
    },
    t: (cle, valeurs) => traduire(cle, valeurs, langue()),
    fichier_a_ouvrir,
    set_fichier_a_ouvrir,
    jouer_son: (e) => jouer_son(e, signaux.son[0](), signaux.volume[0](), signaux.sons_choix[0]()),
    route: routeur.route,
    aller: routeur.aller,
    remplacer: routeur.remplacer,
    retenir: routeur.retenir,
  };
}
