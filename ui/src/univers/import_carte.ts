// Importing the author's own map picture: the checks the page can make before sending (kind and
// size, as the server checks them again) and the picture's size, read by decoding it.
export const TAILLE_MAX_IMPORT = 40 * 1024 * 1024;
export const TYPES_IMPORT = ['image/png', 'image/jpeg', 'image/webp', 'image/svg+xml'];

export type RefusImport = 'sorte' | 'poids';

export function verifier_import(f: { type: string; size: number; name: string }): RefusImport | null {
  const svg = f.type === '' && f.name.toLowerCase().endsWith('.svg');
  if (!TYPES_IMPORT.includes(f.type) && !svg) return 'sorte';
  if (f.size > TAILLE_MAX_IMPORT) return 'poids';
  return null;
}

// Width and height of a picture; an SVG without its own size takes the default map frame.
export async function taille_image(f: Blob): Promise<[number, number]> {
  const adresse = URL.createObjectURL(f);
  try {
    const img = new Image();
    img.src = adresse;
    await img.decode();
    const l = img.naturalWidth || 1000;
    const h = img.naturalHeight || 700;
    return [Math.min(40000, Math.max(10, l)), Math.min(40000, Math.max(10, h))];
  } finally {
    URL.revokeObjectURL(adresse);
  }
}
