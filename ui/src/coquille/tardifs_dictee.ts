// The dictation script in its own chunk, started after the first screen. Its shortcut (Ctrl+M)
// pressed before it is there is kept, and carried out once it knows which engines there are.
type Fen = Window & typeof globalThis;

let chargement: Promise<void> | undefined;

export function demarrer_dictee(fen: Fen = window): Promise<void> {
  chargement ??= import('../../scripts/dictee')
    .then((m) => m.installer(fen))
    .catch((e: unknown) => {
      chargement = undefined;
      console.error(e);
    });
  return chargement;
}

const raccourci = (e: KeyboardEvent) => (e.ctrlKey || e.metaKey) && !e.shiftKey && !e.altKey && e.key.toLowerCase() === 'm';

// Until the script answers its shortcut itself.
export function garder_raccourci_dictee(fen: Fen = window, demarrer: () => Promise<void> = () => demarrer_dictee(fen)): void {
  const garder = (e: KeyboardEvent) => {
    if (fen.zarnDictee) return fen.removeEventListener('keydown', garder, true);
    if (!raccourci(e)) return;
    e.preventDefault();
    void demarrer().then(() => fen.zarnDictee?.commencer());
  };
  fen.addEventListener('keydown', garder, true);
}
