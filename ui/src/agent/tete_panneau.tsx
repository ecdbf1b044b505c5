import { utiliser_zarn } from '../contexte';

// The title of a corner panel and its close button.
export function TetePanneau(props: { id: string; titre: string; fermer: () => void }) {
  const z = utiliser_zarn();
  return (
    <header class="panneau-tete">
      <h2 id={props.id}>{props.titre}</h2>
      <button type="button" class="discret panneau-fermer" aria-label={z.t('ag.fermer')} title={z.t('ag.fermer')} onClick={props.fermer}>
        ✕
      </button>
    </header>
  );
}
