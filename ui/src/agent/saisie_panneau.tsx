// The field at the foot of the agent and help panels: Enter sends, Shift+Enter goes to the next
// line, and the button sends too.
export function SaisiePanneau(props: {
  id: string;
  libelle: string;
  bouton: string;
  valeur: string;
  changer: (v: string) => void;
  envoyer: () => void;
  bloque: boolean;
  champ?: (e: HTMLTextAreaElement) => void;
  // A dictation that ends with text sends the form (talking to the agent).
  envoi_dicte?: boolean;
}) {
  return (
    <form
      class="panneau-saisie"
      onSubmit={(e) => {
        e.preventDefault();
        props.envoyer();
      }}
    >
      <label class="sr-only" for={props.id}>
        {props.libelle}
      </label>
      <textarea
        ref={(e) => props.champ?.(e)}
        id={props.id}
        data-dictee-envoi={props.envoi_dicte ? '' : undefined}
        rows="2"
        placeholder={props.libelle}
        value={props.valeur}
        onInput={(e) => props.changer(e.currentTarget.value)}
        onKeyDown={(e) => {
          if (e.key === 'Enter' && !e.shiftKey && !e.isComposing) {
            e.preventDefault();
            props.envoyer();
          }
        }}
      />
      <button type="submit" disabled={props.bloque || props.valeur.trim() === ''}>
        {props.bouton}
      </button>
    </form>
  );
}
