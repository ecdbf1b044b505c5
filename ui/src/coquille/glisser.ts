// Dragging within one list of the page: armed when one of its elements starts a drag, disarmed
// when that drag ends (dropped, cancelled, Escape). A drop is taken only while armed and only when
// it carries the list's own data type, so that a file from the desktop or a drag from another
// tab or list never moves anything.
import { createSignal, onCleanup, type Accessor } from 'solid-js';

export interface Glissement<T> {
  // What this list is dragging now, or null.
  porte: Accessor<T | null>;
  // The handlers of a draggable element; `texte` is what a drop in a text field writes.
  source: (valeur: () => T, texte?: () => string) => { onDragStart: (e: DragEvent) => void; onDragEnd: () => void };
  // Whether a drag over a target is this list's own (the target then calls preventDefault).
  accepte: (e: DragEvent) => boolean;
  // At a drop: the dragged value when the drop is this list's own, else null; disarms either way.
  prendre: (e: DragEvent) => T | null;
}

// `type` is the list's data type, in lower case (the browser lower-cases the types it lists).
export function glissement<T>(type: string): Glissement<T> {
  const [porte, poser] = createSignal<T | null>(null);
  const desarmer = () => poser(null);
  const touche = (e: KeyboardEvent) => {
    if (e.key === 'Escape') desarmer();
  };
  document.addEventListener('keydown', touche, true);
  onCleanup(() => document.removeEventListener('keydown', touche, true));
  const accepte = (e: DragEvent) => porte() !== null && (e.dataTransfer?.types.includes(type) ?? false);
  return {
    porte,
    source: (valeur, texte) => ({
      onDragStart: (e: DragEvent) => {
        if (!e.dataTransfer) return;
        e.stopPropagation();
        const v = valeur();
        e.dataTransfer.setData(type, JSON.stringify(v));
        if (texte) e.dataTransfer.setData('text/plain', texte());
        e.dataTransfer.effectAllowed = 'move';
        poser(() => v);
      },
      onDragEnd: desarmer,
    }),
    accepte,
    prendre: (e) => {
      const v = accepte(e) ? porte() : null;
      desarmer();
      return v;
    },
  };
}
