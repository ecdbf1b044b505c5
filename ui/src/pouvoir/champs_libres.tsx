// The fields every power sheet of a system shows: their names, kinds, order and, for a choice,
// its options (one per line).
import { createSignal, createUniqueId, For, Index, Show } from 'solid-js';
import { SORTES_CHAMP, type Champ, type EtatPouvoir, type OpLibre, type SorteChamp, type Systeme } from '../api/pouvoir';
import { utiliser_zarn } from '../contexte';
import { egal } from '../saisie';
import { envoi_formulaire } from './ligne_element';
import { Refus } from '../coquille/refus';

export function ChampsLibres(props: { m: string; etat: EtatPouvoir; systeme: Systeme; operer: (op: OpLibre) => Promise<string | null> }) {
  const z = utiliser_zarn();
  const id = createUniqueId();
  const champs = () => props.etat.champs.filter((c) => c.systeme_id === props.systeme.id);
  return (
    <details class="pv-champs">
      <summary>
        <h3 id={id}>{z.t('pvl.champs')}</h3>
      </summary>
      <ul aria-labelledby={id}>
        <Index each={champs()}>
          {(c, i) => (
            <li class="pv-champ">
              <FormChamp champ={c()} operer={props.operer} />
              <div class="actions">
                <button
                  type="button"
                  class="discret"
                  disabled={i === 0}
                  aria-label={z.t('pvl.monter', { nom: c().nom })}
                  onClick={() => void props.operer({ op: 'deplacer_champ', id: Number(c().id), position: i - 1 })}
                >
                  ↑
                </button>
                <button
                  type="button"
                  class="discret"
                  disabled={i === champs().length - 1}
                  aria-label={z.t('pvl.descendre', { nom: c().nom })}
                  onClick={() => void props.operer({ op: 'deplacer_champ', id: Number(c().id), position: i + 1 })}
                >
                  ↓
                </button>
                <button
                  type="button"
                  class="discret"
                  aria-label={z.t('pv.retirer_nom', { nom: c().nom })}
                  onClick={() => void props.operer({ op: 'retirer_champ', id: Number(c().id) })}
                >
                  ✕
                </button>
              </div>
            </li>
          )}
        </Index>
      </ul>
      <FormChamp champ={null} systeme_id={props.systeme.id} operer={props.operer} />
    </details>
  );
}

function FormChamp(props: { champ: Champ | null; systeme_id?: string; operer: (op: OpLibre) => Promise<string | null> }) {
  const z = utiliser_zarn();
  const id = createUniqueId();
  const [nom, poser_nom] = createSignal(props.champ?.nom ?? '');
  const [sorte, poser_sorte] = createSignal<SorteChamp>(props.champ?.sorte ?? 'texte');
  const [options, poser_options] = createSignal((props.champ?.options ?? []).join('\n'));
  const f = envoi_formulaire();
  const liste = () =>
    options()
      .split('\n')
      .map((o) => o.trim())
      .filter(Boolean);
  const envoyer = async (e: SubmitEvent) => {
    e.preventDefault();
    // A change sends only what the author changed: another tab's change of the rest stays.
    const c = props.champ;
    const op: OpLibre = c
      ? {
          op: 'changer_champ',
          id: Number(c.id),
          ...(nom() !== c.nom ? { nom: nom() } : {}),
          ...(sorte() !== c.sorte ? { sorte: sorte() } : {}),
          ...(!egal(liste(), c.options) ? { options: liste() } : {}),
        }
      : { op: 'ajouter_champ', systeme_id: Number(props.systeme_id), nom: nom(), sorte: sorte(), options: liste() };
    const ok = await f.envoyer(async () => {
      const m = await props.operer(op);
      return m === null ? null : { code: 'refuse', message: m };
    });
    if (ok && !props.champ) {
      poser_nom('');
      poser_options('');
    }
  };
  return (
    <form class="pv-form-champ" onSubmit={(e) => void envoyer(e)}>
      <Show when={!props.champ}>
        <h4>{z.t('pvl.nouveau_champ')}</h4>
      </Show>
      <div class="pv-deux">
        <div class="champ">
          <label for={`${id}-n`}>{z.t('pvl.nom_champ')}</label>
          <input
            id={`${id}-n`}
            data-brouillon={`champ-${props.champ?.id ?? 'nouveau'}-nom`}
            value={nom()}
            onInput={(e) => poser_nom(e.currentTarget.value)}
          />
        </div>
        <div class="champ">
          <label for={`${id}-s`}>{z.t('pvl.sorte')}</label>
          <select id={`${id}-s`} onChange={(e) => poser_sorte(e.currentTarget.value as SorteChamp)}>
            <For each={SORTES_CHAMP}>
              {(s) => (
                <option value={s} selected={sorte() === s}>
                  {z.t(`pvl.sorte.${s}`)}
                </option>
              )}
            </For>
          </select>
        </div>
      </div>
      <Show when={sorte() === 'choix'}>
        <div class="champ">
          <label for={`${id}-o`}>{z.t('pvl.options')}</label>
          <textarea
            id={`${id}-o`}
            data-brouillon={`champ-${props.champ?.id ?? 'nouveau'}-options`}
            rows="3"
            value={options()}
            onInput={(e) => poser_options(e.currentTarget.value)}
          />
        </div>
      </Show>
      <Refus message={f.erreur()} />
      <button type="submit" class={props.champ ? 'discret' : ''} disabled={f.occupe()}>
        {props.champ ? z.t('pv.enregistrer') : z.t('pvl.ajouter_champ')}
      </button>
    </form>
  );
}
