// A wait the author can read: the turning mark and what is being done.
export function Attente(props: { texte: string }) {
  return (
    <p class="id-attente" role="status">
      <span class="attente-roue" aria-hidden="true" />
      {props.texte}
    </p>
  );
}
