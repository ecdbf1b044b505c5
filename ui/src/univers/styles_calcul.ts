// The computed styles, asked of the Worker (../rendu) so that the page stays responsive: the
// picture goes as an ImageBitmap at the size to compute, the PNG comes back.
import type { DemandeStyle, ReponseStyle } from '../../../rendu/travailleur';
import type { Peinture, PointPixel } from '../../../rendu/styles';
import type { CarteMonde } from '../api/univers';

// The longest side a style is computed at; the copy is shown stretched to the map's frame.
export const COTE_MAX = 4096;

let travailleur: Worker | null = null;
let numero = 0;
const attentes = new Map<number, (r: ReponseStyle) => void>();

function le_travailleur(): Worker {
  if (!travailleur) {
    travailleur = new Worker(new URL('../../../rendu/travailleur.ts', import.meta.url), { type: 'module' });
    travailleur.onmessage = (e: MessageEvent<ReponseStyle>) => {
      attentes.get(e.data.numero)?.(e.data);
      attentes.delete(e.data.numero);
    };
    // A Worker that cannot start or dies answers every waiting style with a failure.
    travailleur.onerror = () => {
      for (const [n, rendre] of attentes) rendre({ numero: n, erreur: 'travailleur' });
      attentes.clear();
      travailleur = null;
    };
  }
  return travailleur;
}

export function taille_calcul(largeur: number, hauteur: number): [number, number] {
  const k = Math.min(1, COTE_MAX / Math.max(largeur, hauteur));
  return [Math.max(1, Math.round(largeur * k)), Math.max(1, Math.round(hauteur * k))];
}

// The regions and painted landscape of the map, in the computed picture's pixels.
export function peinture_de(c: CarteMonde, largeur_px: number, hauteur_px: number): Peinture {
  const kx = largeur_px / c.largeur;
  const ky = hauteur_px / c.hauteur;
  const px = (p: [number, number]): PointPixel => [p[0] * kx, p[1] * ky];
  return {
    zones: c.zones.map((z) => ({ biome: z.biome, points: z.points.map(px) })),
    terrains: c.terrains.map((t) => ({ biome: t.biome, rayon: t.rayon * kx, points: t.points.map(px) })),
  };
}

export async function calculer_style(style: string, image: HTMLImageElement, carte: CarteMonde): Promise<Blob> {
  const [l, h] = taille_calcul(image.naturalWidth || carte.largeur, image.naturalHeight || carte.hauteur);
  const bitmap = await createImageBitmap(image, { resizeWidth: l, resizeHeight: h, resizeQuality: 'high' });
  const w = le_travailleur();
  const n = ++numero;
  const reponse = await new Promise<ReponseStyle>((ok) => {
    attentes.set(n, ok);
    const demande: DemandeStyle = { numero: n, style, image: bitmap, peinture: peinture_de(carte, l, h) };
    w.postMessage(demande, [bitmap]);
  });
  if ('erreur' in reponse) throw new Error(reponse.erreur);
  return reponse.png;
}

// A picture element once decoded (a raster: the server's drawing of an SVG, never the SVG); one
// without a size of its own gets the map's.
export async function charger_image(adresse: string, largeur: number, hauteur: number): Promise<HTMLImageElement> {
  const img = new Image();
  img.src = adresse;
  await img.decode();
  if (!img.naturalWidth) {
    img.width = largeur;
    img.height = hauteur;
  }
  return img;
}
