// "Importer ma carte": a picture file checked on the page, its size read, then sent.
import { createSignal, onMount, Show } from 'solid-js';
import { utiliser_zarn } from '../contexte';
import { taille_image, TYPES_IMPORT, verifier_import } from './import_carte';
import { Refus } from '../coquille/refus';

export function ImportCarte(props: {
  importer: (f: File, nom: string, l: number, h: number) => Promise<string | null>;
  remplacer?: boolean;
  // Brought into view with the focus on it, for a screen opened to import.
  montrer?: boolean;
}) {
  const z = utiliser_zarn();
  let bouton: HTMLLabelElement | undefined;
  let fichier: HTMLInputElement | undefined;
  onMount(() => {
    if (!props.montrer) return;
    fichier?.focus({ preventScroll: true });
    bouton?.scrollIntoView({ block: 'center' });
  });
  const [erreur, poser_erreur] = createSignal<string | null>(null);
  const [occupe, poser_occupe] = createSignal(false);
  const choisir = async (e: Event & { currentTarget: HTMLInputElement }) => {
    const f = e.currentTarget.files?.[0];
    e.currentTarget.value = '';
    if (!f) return;
    const refus = verifier_import(f);
    if (refus) return poser_erreur(z.t(`uv.import.${refus}`));
    poser_occupe(true);
    let taille: [number, number];
    try {
      taille = await taille_image(f);
    } catch {
      poser_occupe(false);
      return poser_erreur(z.t('uv.import.illisible'));
    }
    const r = await props.importer(f, f.name.replace(/\.[^.]*$/, ''), taille[0], taille[1]);
    poser_occupe(false);
    poser_erreur(r);
    if (r === null) z.jouer_son(5);
  };
  return (
    <div class="uv-import">
      <label ref={bouton} class={props.remplacer ? 'bouton discret' : 'bouton pressable'} aria-disabled={occupe()}>
        {props.remplacer ? z.t('uv.import.remplacer') : z.t('uv.import.importer')}
        <input
          ref={fichier}
          type="file"
          class="sr-only"
          accept={[...TYPES_IMPORT, '.svg'].join(',')}
          disabled={occupe()}
          onChange={choisir}
        />
      </label>
      <Show when={!props.remplacer}>
        <p class="aide">{z.t('uv.import.aide')}</p>
      </Show>
      <Refus message={erreur()} />
    </div>
  );
}
