// Files of the API: pictures and downloads. An <img> or a plain link cannot send the session
// header, so each file is fetched by the client and handed to the page as an object URL, released
// once it is no longer shown.
import { createEffect, createSignal, onCleanup, splitProps, type Accessor, type JSX } from 'solid-js';
import { client, type Reponse } from './client';

// The picture at `adresse` ("/api/…") as an object URL the caller revokes; null when there is none.
export async function url_image(adresse: string, arret?: AbortSignal): Promise<string | null> {
  const r = await client.fichier(adresse, arret);
  return r.ok ? URL.createObjectURL(r.valeur.octets) : null;
}

// The object URL of the picture at `adresse`, null until it has come (or when there is none).
// The previous picture stays shown while the next one comes.
export function image_api(adresse: Accessor<string | null | undefined>): Accessor<string | null> {
  const [url, poser] = createSignal<string | null>(null);
  let courante: string | null = null;
  const montrer = (nouvelle: string | null) => {
    const ancienne = courante;
    courante = nouvelle;
    poser(nouvelle);
    if (ancienne) URL.revokeObjectURL(ancienne);
  };
  createEffect(() => {
    const a = adresse();
    if (!a) return montrer(null);
    const arret = new AbortController();
    onCleanup(() => arret.abort());
    void url_image(a, arret.signal).then((u) => {
      if (arret.signal.aborted) {
        if (u) URL.revokeObjectURL(u);
        return;
      }
      montrer(u);
    });
  });
  onCleanup(() => montrer(null));
  return url;
}

// An <img> of a picture of the API.
export function ImageServeur(props: { adresse: string; alt: string } & Omit<JSX.ImgHTMLAttributes<HTMLImageElement>, 'src'>) {
  const [propres, autres] = splitProps(props, ['adresse']);
  const url = image_api(() => propres.adresse);
  return <img {...autres} src={url() ?? undefined} />;
}

// Hands a file to the browser as a download.
export function telecharger(fichier: Blob, nom: string): void {
  const a = document.createElement('a');
  a.href = URL.createObjectURL(fichier);
  a.download = nom;
  document.body.append(a);
  a.click();
  a.remove();
  setTimeout(() => URL.revokeObjectURL(a.href), 60_000);
}

// Fetches a file of the API with the session header and downloads it under the server's name.
export async function telecharger_api(adresse: string, nom_par_defaut: string): Promise<Reponse<null>> {
  const r = await client.fichier(adresse);
  if (!r.ok) return r;
  telecharger(r.valeur.octets, r.valeur.nom ?? nom_par_defaut);
  return { ok: true, valeur: null };
}
