// The Worker that computes a style: the picture arrives as an ImageBitmap already at the size to
// compute, is drawn on white (a transparent SVG reads as paper), styled, and sent back as PNG.
import { appliquer_style, est_style_calcule, type Peinture } from './styles';

export interface DemandeStyle {
  numero: number;
  style: string;
  image: ImageBitmap;
  peinture: Peinture;
}
export type ReponseStyle = { numero: number; png: Blob } | { numero: number; erreur: string };

const portee = self as unknown as {
  onmessage: ((e: MessageEvent<DemandeStyle>) => void) | null;
  postMessage: (m: ReponseStyle) => void;
};

portee.onmessage = async (e) => {
  const { numero, style, image, peinture } = e.data;
  try {
    if (!est_style_calcule(style)) throw new Error(`style inconnu : ${style}`);
    const toile = new OffscreenCanvas(image.width, image.height);
    const ctx = toile.getContext('2d', { willReadFrequently: true });
    if (!ctx) throw new Error('pas de contexte 2D');
    ctx.fillStyle = '#fff';
    ctx.fillRect(0, 0, image.width, image.height);
    ctx.drawImage(image, 0, 0);
    image.close();
    const pixels = ctx.getImageData(0, 0, toile.width, toile.height);
    appliquer_style(style, pixels, peinture);
    ctx.putImageData(pixels, 0, 0);
    portee.postMessage({ numero, png: await toile.convertToBlob({ type: 'image/png' }) });
  } catch (err) {
    portee.postMessage({ numero, erreur: String(err) });
  }
};
