// A raw upload whose bytes can be followed as they leave: fetch tells nothing of an upload's
// progress, so this one call goes through XMLHttpRequest. Same address, headers (language and
// session token) and reading of the reply as the client's own calls.
import { langue_courante } from '../langue';
import { ABANDON, client, hors_ligne, lire_reponse, type Reponse } from './client';
import type { Verif } from './verif';

// Bytes sent so far, out of the file's size.
export type Suivi = (envoyes: number, total: number) => void;

// The request object, replaceable by the tests.
export type FabriqueXhr = () => XMLHttpRequest;
let fabrique: FabriqueXhr = () => new XMLHttpRequest();
export function poser_fabrique_xhr(f: FabriqueXhr | null): void {
  fabrique = f ?? (() => new XMLHttpRequest());
}

export function televerser_suivi<T>(
  chemin: string,
  fichier: Blob,
  verif: Verif<T>,
  suivi: Suivi,
  arret?: AbortSignal,
): Promise<Reponse<T>> {
  const l = langue_courante();
  if (arret?.aborted) return Promise.resolve({ ok: false, erreur: ABANDON });
  return new Promise((fin) => {
    const x = fabrique();
    const finir = (r: Reponse<T>) => {
      arret?.removeEventListener('abort', abandonner);
      fin(r);
    };
    const abandonner = () => x.abort();
    x.open('POST', '/api' + chemin);
    for (const [nom, valeur] of Object.entries(client.entetes())) x.setRequestHeader(nom, valeur);
    x.setRequestHeader('Content-Type', 'application/octet-stream');
    x.responseType = 'text';
    x.upload.onprogress = (e) => suivi(e.loaded, e.lengthComputable ? e.total : fichier.size);
    x.onload = () => {
      // What a call's reply says, read the one way the client reads every reply.
      let rep: Response;
      try {
        rep = new Response(x.responseText, { status: x.status });
      } catch {
        return finir({ ok: false, erreur: hors_ligne(l) });
      }
      if (rep.ok) suivi(fichier.size, fichier.size);
      void lire_reponse(rep, verif, l).then(finir);
    };
    x.onerror = () => finir({ ok: false, erreur: hors_ligne(l) });
    x.ontimeout = x.onerror;
    x.onabort = () => finir({ ok: false, erreur: ABANDON });
    arret?.addEventListener('abort', abandonner);
    x.send(fichier);
  });
}
