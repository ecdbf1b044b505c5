// "Exporter": PNG or SVG, with or without the secret notes.
import { createSignal, Show } from 'solid-js';
import type { CarteMonde } from '../api/univers';
import { utiliser_zarn } from '../contexte';
import { Dialogue } from '../coquille/dialogue';
import { telecharger, url_image } from '../api/fichiers';
import { png_carte, svg_carte } from './export_carte';
import { charger_image } from './styles_calcul';
import { Refus } from '../coquille/refus';

// The picture as a data address, so that the SVG file carries it.
async function en_donnees(adresse: string): Promise<string | null> {
  try {
    const r = await fetch(adresse);
    if (!r.ok) return null;
    const b = await r.blob();
    return await new Promise((ok) => {
      const l = new FileReader();
      l.onload = () => ok(typeof l.result === 'string' ? l.result : null);
      l.onerror = () => ok(null);
      l.readAsDataURL(b);
    });
  } catch {
    return null;
  }
}

// `images`: the API addresses of the map's picture, the first that comes is taken (its drawing at
// its own size, else the one the map shows), fetched once an export is asked for.
export function ExportCarte(props: { carte: CarteMonde; images: string[]; fermer: () => void; avant: () => Promise<void> }) {
  const z = utiliser_zarn();
  const [notes, poser_notes] = createSignal(false);
  const [erreur, poser_erreur] = createSignal<string | null>(null);
  const [occupe, poser_occupe] = createSignal(false);
  // The picture as an object URL for the time of the export, released after.
  const avec_image = async <T,>(faire: (url: string | null) => Promise<T>): Promise<T> => {
    let url: string | null = null;
    for (const adresse of props.images) if ((url = await url_image(adresse))) break;
    try {
      return await faire(url);
    } finally {
      if (url) URL.revokeObjectURL(url);
    }
  };
  const png = async () => {
    poser_occupe(true);
    poser_erreur(null);
    try {
      await props.avant();
      const fichier = await avec_image(async (url) => {
        const fond = url ? await charger_image(url, props.carte.largeur, props.carte.hauteur) : null;
        return png_carte(props.carte, { avec_notes: notes(), fond });
      });
      telecharger(fichier, 'carte.png');
      props.fermer();
    } catch {
      poser_erreur(z.t('uv.export.rate'));
    } finally {
      poser_occupe(false);
    }
  };
  const svg = async () => {
    poser_occupe(true);
    await props.avant();
    const fond = await avec_image((url) => (url ? en_donnees(url) : Promise.resolve(null)));
    telecharger(new Blob([svg_carte(props.carte, { avec_notes: notes(), fond })], { type: 'image/svg+xml' }), 'carte.svg');
    poser_occupe(false);
    props.fermer();
  };
  return (
    <Dialogue fermer={props.fermer} titre="uv-export-titre">
      <h2 id="uv-export-titre">{z.t('uv.export.titre')}</h2>
      <label class="uv-case">
        <input type="checkbox" checked={notes()} onChange={(e) => poser_notes(e.currentTarget.checked)} />
        {z.t('uv.export.notes')}
      </label>
      <Refus message={erreur()} />
      <div class="actions">
        <button type="button" class="pressable" disabled={occupe()} onClick={() => void png()}>
          {z.t('uv.export.png')}
        </button>
        <button type="button" class="pressable" disabled={occupe()} onClick={() => void svg()}>
          {z.t('uv.export.svg')}
        </button>
        <button type="button" class="discret" onClick={props.fermer}>
          {z.t('commun.annuler')}
        </button>
      </div>
    </Dialogue>
  );
}
