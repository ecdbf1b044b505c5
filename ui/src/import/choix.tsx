// The import's first step: files chosen with the button or dropped anywhere on the page, several
// at once. A file the server would refuse for its size is set aside at once, with its reason.
import { createSignal, For, onCleanup, onMount, Show } from 'solid-js';
import { utiliser_zarn } from '../contexte';
import { Refus } from '../coquille/refus';
import { taille_lisible } from './analyse';

// The server takes files of 1 byte to 60 MiB.
export const OCTETS_FICHIER_MAX = 60 * 1024 * 1024;
const FORMATS = '.txt,.md,.markdown,.html,.htm,.xhtml,.docx,.odt,.epub,.pdf,.png,.jpg,.jpeg,.webp';

export interface Choisi {
  fichier: File;
  cle: number;
}

let prochaine_cle = 1;

export function ChoixFichiers(props: { choisis: Choisi[]; poser: (c: Choisi[]) => void; lancer: () => void }) {
  const z = utiliser_zarn();
  const [refus, poser_refus] = createSignal<string | null>(null);
  const [ecartes, poser_ecartes] = createSignal<Array<{ nom: string; raison: string }>>([]);
  const [survol, poser_survol] = createSignal(false);
  let choix: HTMLInputElement | undefined;

  const ajouter = (liste: FileList | File[] | null | undefined) => {
    if (!liste) return;
    const pris: Choisi[] = [];
    const mis_de_cote: Array<{ nom: string; raison: string }> = [];
    // The same file chosen twice (same name, same size) would be analysed twice.
    const deja = (f: File) => [...props.choisis, ...pris].some((c) => c.fichier.name === f.name && c.fichier.size === f.size);
    for (const f of Array.from(liste)) {
      if (f.size === 0) mis_de_cote.push({ nom: f.name, raison: z.t('import.fichier_vide') });
      else if (f.size > OCTETS_FICHIER_MAX) mis_de_cote.push({ nom: f.name, raison: z.t('import.fichier_lourd') });
      else if (deja(f)) mis_de_cote.push({ nom: f.name, raison: z.t('import.fichier_double') });
      else pris.push({ fichier: f, cle: prochaine_cle++ });
    }
    poser_ecartes(mis_de_cote);
    if (pris.length > 0) {
      poser_refus(null);
      props.poser([...props.choisis, ...pris]);
      z.jouer_son(8);
    }
    if (mis_de_cote.length > 0) z.jouer_son(6);
  };

  // Files dropped anywhere on the page join the list; the browser never opens them itself.
  onMount(() => {
    const dessus = (e: DragEvent) => {
      if (!e.dataTransfer?.types.includes('Files')) return;
      e.preventDefault();
      e.dataTransfer.dropEffect = 'copy';
      poser_survol(true);
    };
    const quitte = (e: DragEvent) => {
      if (e.relatedTarget === null) poser_survol(false);
    };
    const depot = (e: DragEvent) => {
      if (!e.dataTransfer?.types.includes('Files')) return;
      e.preventDefault();
      poser_survol(false);
      ajouter(e.dataTransfer.files);
    };
    document.addEventListener('dragover', dessus);
    document.addEventListener('dragleave', quitte);
    document.addEventListener('drop', depot);
    onCleanup(() => {
      document.removeEventListener('dragover', dessus);
      document.removeEventListener('dragleave', quitte);
      document.removeEventListener('drop', depot);
    });
  });

  const analyser = () => {
    if (props.choisis.length === 0) {
      poser_refus(z.t('import.aucun_fichier'));
      z.jouer_son(6);
      return;
    }
    z.jouer_son(1);
    props.lancer();
  };

  const retirer = (c: Choisi, bouton: HTMLButtonElement) => {
    const i = props.choisis.indexOf(c);
    props.poser(props.choisis.filter((x) => x !== c));
    // The focus goes to the next file's button, or to the choice when none is left.
    queueMicrotask(() => {
      const boutons = [...(bouton.closest('ul')?.querySelectorAll<HTMLButtonElement>('.im-retirer') ?? [])];
      (boutons[Math.min(i, boutons.length - 1)] ?? document.querySelector<HTMLButtonElement>('.im-choisir'))?.focus();
    });
  };

  return (
    <div class="im-choix">
      <h2 class="im-tete-phase" tabindex="-1">
        {z.t('import.fichiers')}
      </h2>
      <div class="boite im-depot" classList={{ 'im-survol': survol() }}>
        <p>{z.t('import.depose')}</p>
        <input
          ref={choix}
          type="file"
          multiple
          accept={FORMATS}
          hidden
          onChange={(e) => {
            ajouter(e.currentTarget.files);
            e.currentTarget.value = '';
          }}
        />
        <button type="button" class="im-choisir" onClick={() => choix?.click()}>
          {z.t('import.choisir')}
        </button>
        <p class="aide">{z.t('import.formats')}</p>
      </div>
      <Show when={ecartes().length > 0}>
        {/* The alert wraps the list, which keeps its own role. */}
        <div role="alert">
          <ul class="im-ecartes">
            <For each={ecartes()}>
              {(e) => (
                <li class="erreur">
                  <span class="im-nom">{e.nom}</span> — {e.raison}
                </li>
              )}
            </For>
          </ul>
        </div>
      </Show>
      <Show when={props.choisis.length > 0}>
        <ul class="im-fichiers" aria-label={z.t('import.choisis')}>
          <For each={props.choisis}>
            {(c) => (
              <li class="im-fichier">
                <span class="im-nom">{c.fichier.name}</span>
                <span class="detail">{taille_lisible(c.fichier.size, z.langue(), z.t)}</span>
                <button
                  type="button"
                  class="discret im-retirer"
                  aria-label={z.t('import.retirer', { nom: c.fichier.name })}
                  onClick={(e) => retirer(c, e.currentTarget)}
                >
                  ✕
                </button>
              </li>
            )}
          </For>
        </ul>
      </Show>
      <Refus message={refus()} />
      <button type="button" class="im-analyser" onClick={analyser}>
        {z.t('import.analyser')}
      </button>
    </div>
  );
}
