// Name ideas beside the name field of a new sheet: a few role names at once, and more from the
// agent on demand. A chosen name only fills the field: nothing is sent until the form is saved.
import { createSignal, For, onCleanup, Show } from 'solid-js';
import { proposer_noms } from '../api/agent';
import { utiliser_zarn } from '../contexte';
import { Refus } from '../coquille/refus';
import type { Id } from '../routes';
import { Attente } from './attente';
import { situation } from './demande';

export type GenreFicheNoms = 'personnage' | 'univers';

// The roles offered for each kind of sheet: keys "noms.g.<role>".
export const ROLES: Record<GenreFicheNoms, string[]> = {
  personnage: ['heros', 'adversaire', 'mentor', 'allie', 'rival'],
  univers: ['capitale', 'royaume', 'ordre', 'relique'],
};

// The model reads a text to name; a sheet without one yet is named from its kind.
const TEXTE_SANS_CONTENU: Record<GenreFicheNoms, string> = {
  personnage: "Un nouveau personnage de l'histoire, encore sans description.",
  univers: "Un nouvel élément de l'univers, encore sans description.",
};

export function IdeesNoms(props: { m: Id; genre: GenreFicheNoms; texte?: () => string; choisir: (nom: string) => void }) {
  const z = utiliser_zarn();
  const [noms, poser_noms] = createSignal<string[]>([]);
  const [erreur, poser_erreur] = createSignal<string | null>(null);
  const [arret, poser_arret] = createSignal<AbortController | null>(null);
  onCleanup(() => arret()?.abort());

  const choisir = (nom: string) => {
    z.jouer_son(0);
    props.choisir(nom);
  };

  const demander = async () => {
    const controle = new AbortController();
    poser_arret(controle);
    poser_erreur(null);
    z.jouer_son(8);
    const texte = props.texte?.().trim() || TEXTE_SANS_CONTENU[props.genre];
    const { lieu } = await situation(z.route());
    const r = await proposer_noms(props.m, { texte, genre: props.genre, lieu }, controle.signal);
    poser_arret(null);
    if (r.ok) poser_noms(r.valeur.noms);
    else if (r.erreur.code !== 'abandon') {
      poser_erreur(r.erreur.message);
      z.jouer_son(6);
    }
  };

  return (
    <div class="idees-noms">
      <div class="idees-noms-ligne" role="group" aria-label={z.t('noms.titre')}>
        <span class="idees-noms-titre">{z.t('noms.titre')}</span>
        <For each={ROLES[props.genre]}>
          {(role) => (
            <button type="button" class="etiquette" onClick={() => choisir(z.t(`noms.g.${role}`))}>
              {z.t(`noms.g.${role}`)}
            </button>
          )}
        </For>
      </div>
      <Show
        when={arret()}
        fallback={
          <button type="button" class="discret" onClick={() => void demander()}>
            {z.t('noms.agent')}
          </button>
        }
      >
        <Attente texte={z.t('noms.attente')} arreter={() => arret()?.abort()} />
      </Show>
      <Refus message={erreur()} />
      <Show when={noms().length > 0}>
        <div class="idees-noms-agent" role="group" aria-label={z.t('noms.proposes')}>
          <p class="idees-noms-titre">{z.t('noms.proposes')}</p>
          <For each={noms()}>
            {(nom) => (
              <button type="button" class="etiquette" onClick={() => choisir(nom)}>
                {nom}
              </button>
            )}
          </For>
        </div>
      </Show>
    </div>
  );
}
