// "Exporter": PNG or SVG, with or without the secret notes.
import { createSignal, Show } from 'solid-js';
import type { CarteMonde } from '../api/univers';
import { utiliser_zarn } from '../contexte';
import { Dialogue } from '../coquille/dialogue';
import { telecharger } from '../api/fichiers';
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

export function ExportCarte(props: { carte: CarteMonde; image: string | null; fermer: () => void; avant: () => Promise<void> }) {
  const z = utiliser_zarn();
  const [notes, poser_notes] = createSignal(false);
  const [erreur, poser_erreur] = createSignal<string | null>(null);
  const [occupe, poser_occupe] = createSignal(false);
  const png = async () => {
    poser_occupe(true);
    poser_erreur(null);
    try {
      await props.avant();
      const fond = props.image ? await charger_image(props.image, props.carte.largeur, props.carte.hauteur) : null;
      telecharger(await png_carte(props.carte, { avec_notes: notes(), fond }), 'carte.png');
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
    const fond = props.image ? await en_donnees(props.image) : null;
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
