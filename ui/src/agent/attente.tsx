import { utiliser_zarn } from '../contexte';

// A model request on its way: it shows that it works, and the author can stop it.
export function Attente(props: { texte: string; arreter: () => void }) {
  const z = utiliser_zarn();
  return (
    <p class="attente-agent" aria-busy="true">
      <span>{props.texte}</span>
      <span class="attente-points" aria-hidden="true">
        <span />
        <span />
        <span />
      </span>
      <button type="button" class="discret" onClick={() => props.arreter()}>
        {z.t('ag.arreter')}
      </button>
    </p>
  );
}
