// The search over the whole project: results come as the author types (a short pause after the
// last key, and a late reply never replaces a newer one); ↑ and ↓ move between them and Enter
// opens the chosen one, or the first (of the reply still to come, when it is pressed while waiting).
import { createSignal, createUniqueId, For, Match, onCleanup, Show, Switch } from 'solid-js';
import { chercher, type Recherche, type Trouve } from '../api/bible';
import { utiliser_zarn } from '../contexte';
import { Dialogue } from '../coquille/dialogue';
import { lire_route, type Id } from '../routes';
import { traduire_nombre, traduire_si } from '../traduction';
import { montrer_cible } from './cible';
import { Extrait } from './extrait';
import { fermer_recherche } from './ouverture';

// Long enough to skip the keys of a word typed in one go, short enough to answer while typing.
const PAUSE_FRAPPE_MS = 40;

// Whole milliseconds, with one decimal under ten so that a fast search does not read "0 ms".
export function duree_lisible(ms: number, langue: string): string {
  return new Intl.NumberFormat(langue, { maximumFractionDigits: ms < 10 ? 1 : 0 }).format(ms);
}

type Etat =
  | { sorte: 'vide' }
  | { sorte: 'attente'; avant: Recherche | null; q: string }
  | { sorte: 'fini'; r: Recherche; q: string }
  | { sorte: 'erreur'; message: string };

export default function RechercheProjet(props: { m: Id }) {
  const z = utiliser_zarn();
  const id = createUniqueId();
  const [etat, poser_etat] = createSignal<Etat>({ sorte: 'vide' });
  const [choisi, poser_choisi] = createSignal(0);
  let numero = 0;
  // Enter pressed before the reply of the last word: the reply's first hit opens as it comes.
  let ouvrir_a_l_arrivee = false;
  let minuterie: ReturnType<typeof setTimeout> | undefined;
  onCleanup(() => clearTimeout(minuterie));

  const montres = (): Recherche | null => {
    const e = etat();
    return e.sorte === 'fini' ? e.r : e.sorte === 'attente' ? e.avant : null;
  };
  const trouves = () => montres()?.trouves ?? [];

  const lancer = (q: string) => {
    clearTimeout(minuterie);
    ouvrir_a_l_arrivee = false;
    const n = ++numero;
    if (q.trim() === '') {
      poser_etat({ sorte: 'vide' });
      return;
    }
    poser_etat({ sorte: 'attente', avant: montres(), q });
    minuterie = setTimeout(async () => {
      const r = await chercher(props.m, q);
      if (n !== numero) return;
      poser_choisi(0);
      poser_etat(r.ok ? { sorte: 'fini', r: r.valeur, q } : { sorte: 'erreur', message: r.erreur.message });
      const premier = r.ok ? r.valeur.trouves[0] : undefined;
      if (ouvrir_a_l_arrivee && premier) ouvrir(premier);
    }, PAUSE_FRAPPE_MS);
  };

  const ouvrir = (t: Trouve) => {
    // The server gives screen addresses; anything else is not followed.
    if (!t.aller.startsWith('#/')) return;
    fermer_recherche();
    z.jouer_son(0);
    z.aller(lire_route(t.aller));
    if (t.cible) montrer_cible(t.cible);
  };

  const touche = (e: KeyboardEvent) => {
    const n = trouves().length;
    if (e.key === 'ArrowDown' || e.key === 'ArrowUp') {
      e.preventDefault();
      if (n > 0) poser_choisi((i) => (i + (e.key === 'ArrowDown' ? 1 : n - 1)) % n);
      document.getElementById(`${id}-${choisi()}`)?.scrollIntoView({ block: 'nearest' });
    } else if (e.key === 'Enter' && !e.isComposing) {
      e.preventDefault();
      // The hits shown still belong to an earlier word.
      if (etat().sorte === 'attente') {
        ouvrir_a_l_arrivee = true;
        return;
      }
      const t = trouves()[Math.min(choisi(), n - 1)];
      if (t) ouvrir(t);
    }
  };

  const genre = (g: string) => traduire_si(`bi.trouve.${g}`, z.langue()) ?? g;

  return (
    <Dialogue titre={`${id}-titre`} fermer={fermer_recherche}>
      <div class="bi-recherche">
        <div class="bi-recherche-tete">
          <h2 id={`${id}-titre`}>{z.t('bi.ch.titre')}</h2>
          <button type="button" class="discret" onClick={fermer_recherche}>
            {z.t('commun.fermer')}
          </button>
        </div>
        <input
          type="search"
          ref={(e) => queueMicrotask(() => e.focus())}
          role="combobox"
          aria-labelledby={`${id}-titre`}
          aria-describedby={`${id}-aide`}
          aria-expanded={trouves().length > 0}
          aria-controls={`${id}-liste`}
          aria-autocomplete="list"
          aria-activedescendant={trouves().length > 0 ? `${id}-${choisi()}` : undefined}
          placeholder={z.t('bi.ch.champ')}
          autocomplete="off"
          spellcheck={false}
          onInput={(e) => lancer(e.currentTarget.value)}
          onKeyDown={touche}
        />
        <div id={`${id}-aide`} class="aide">
          <p>{z.t('bi.ch.aide')}</p>
          <p>{z.t('bi.ch.accents')}</p>
        </div>
        <p class="bi-recherche-etat" role="status">
          <Switch>
            <Match when={etat().sorte === 'attente'}>{z.t('bi.ch.attente')}</Match>
            <Match when={etat().sorte === 'erreur' && etat()}>
              {(e) => <span class="erreur">{(e() as { message: string }).message}</span>}
            </Match>
            <Match when={etat().sorte === 'fini' && (etat() as Extract<Etat, { sorte: 'fini' }>)}>
              {(e) =>
                e().r.trouves.length === 0
                  ? z.t('bi.ch.rien', { texte: e().q.trim() })
                  : traduire_nombre('bi.ch.nombre', e().r.trouves.length, { ms: duree_lisible(e().r.ms, z.langue()) }, z.langue())
              }
            </Match>
          </Switch>
        </p>
        {/* An option holds no link of its own: the field keeps the keyboard (↑, ↓, Enter), and a
            press on an option opens it. */}
        <ul id={`${id}-liste`} role="listbox" class="bi-trouves" aria-labelledby={`${id}-titre`}>
          <For each={trouves()}>
            {(t, i) => (
              <li id={`${id}-${i()}`} role="option" aria-selected={i() === choisi()} class="bi-trouve" onClick={() => ouvrir(t)}>
                <span class="bi-trouve-ou">
                  <span class="bi-trouve-genre">{genre(t.genre)}</span> · {t.origine}
                </span>
                <span class="bi-trouve-extrait">
                  <Extrait texte={t.extrait} />
                </span>
              </li>
            )}
          </For>
        </ul>
      </div>
    </Dialogue>
  );
}
