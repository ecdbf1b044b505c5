// Files of the API: pictures and downloads. An <img> or a plain link cannot send the session
// header, so each file is fetched by the client and handed to the page as an object URL, released
// once it is no longer shown.
import { createEffect, createSignal, onCleanup, splitProps, type Accessor, type JSX } from 'solid-js';
import { client, type ErreurApi, type Reponse } from './client';

// The picture at `adresse` ("/api/…") as an object URL the caller revokes, or the server's error.
export async function lire_image(adresse: string, arret?: AbortSignal): Promise<Reponse<string>> {
  const r = await client.fichier(adresse, arret);
  return r.ok ? { ok: true, valeur: URL.createObjectURL(r.valeur.octets) } : r;
}

// The picture at `adresse` as an object URL the caller revokes; null when there is none.
export async function url_image(adresse: string, arret?: AbortSignal): Promise<string | null> {
  const r = await lire_image(adresse, arret);
  return r.ok ? r.valeur : null;
}

// A picture of the API as a screen shows it: its object URL, null until it has come (or when
// there is none), and the server's error once the answer was one (null while it is awaited).
export interface ImageApi {
  url: Accessor<string | null>;
  erreur: Accessor<ErreurApi | null>;
}

// The previous picture stays shown while the next one comes.
export function image_api_etat(adresse: Accessor<string | null | undefined>): ImageApi {
  const [url, poser] = createSignal<string | null>(null);
  const [erreur, poser_erreur] = createSignal<ErreurApi | null>(null);
  let courante: string | null = null;
  const montrer = (nouvelle: string | null) => {
    const ancienne = courante;
    courante = nouvelle;
    poser(nouvelle);
    if (ancienne) URL.revokeObjectURL(ancienne);
  };
  createEffect(() => {
    const a = adresse();
    poser_erreur(null);
    if (!a) return montrer(null);
    const arret = new AbortController();
    onCleanup(() => arret.abort());
    void lire_image(a, arret.signal).then((r) => {
      if (arret.signal.aborted) {
        if (r.ok) URL.revokeObjectURL(r.valeur);
        return;
      }
      montrer(r.ok ? r.valeur : null);
      if (!r.ok) poser_erreur(r.erreur);
    });
  });
  onCleanup(() => montrer(null));
  return { url, erreur };
}

// The object URL of the picture at `adresse`, null until it has come (or when there is none).
export function image_api(adresse: Accessor<string | null | undefined>): Accessor<string | null> {
  return image_api_etat(adresse).url;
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
