// The one way screens reach the server: every call goes to "/api" on the page's own origin with
// the interface language and the session token, and comes back as the expected record or an
// ErreurApi ready to show. The client keeps no state and retries nothing.
import { langue_courante, type LangueInterface } from '../langue';
import { traduire, traduire_si } from '../traduction';
import { entetes_api, jeton_session } from './jeton';
import type { ReponseLue } from './reponse_lue';
import { ECHEC, objet, texte, type Verif } from './verif';

export interface ErreurApi {
  code: string;
  message: string;
}

// What a cancelled call ends with: the author stopped it, there is nothing to show.
export const ABANDON: ErreurApi = { code: 'abandon', message: '' };

export type Reponse<T> = { ok: true; valeur: T } | { ok: false; erreur: ErreurApi };

// A file as the server gave it; `nom` from its Content-Disposition.
export interface FichierApi {
  octets: Blob;
  nom: string | null;
}

export interface Environnement {
  fetch: (adresse: string, init: RequestInit) => Promise<Response>;
  langue: () => LangueInterface;
  jeton: () => string | null;
}

const corps_erreur = objet({ code: texte, message: texte });

export function hors_ligne(l: LangueInterface): ErreurApi {
  return { code: 'hors_ligne', message: traduire('erreur.hors_ligne', undefined, l) };
}

// What was sent is over what the route takes: the server refused it whole (413, in plain text),
// and sending it again cannot succeed.
export function trop_grand(l: LangueInterface): ErreurApi {
  return { code: 'trop_grand', message: traduire('erreur.trop_grand', undefined, l) };
}

// The body a route takes unless it sets its own limit, in bytes.
export const LIMITE_CORPS = 2 * 1024 * 1024;

// The bytes of a JSON body as it leaves: the server counts bytes, not characters.
export function taille_json(corps: unknown): number {
  return new TextEncoder().encode(JSON.stringify(corps)).length;
}

// JSON.parse already allows only space, tab, line feed and carriage return around the value.
function json(corps: string): unknown {
  try {
    return JSON.parse(corps);
  } catch {
    return ECHEC;
  }
}

export async function lire_reponse<T>(rep: Response, verif: Verif<T>, l: LangueInterface): Promise<Reponse<T>> {
  let corps: string;
  try {
    corps = await rep.text();
  } catch {
    return { ok: false, erreur: hors_ligne(l) };
  }
  return lire_corps({ ok: rep.ok, statut: rep.status, corps }, verif, l);
}

// Reads a reply already in hand at once, without waiting a task for its body.
export function lire_corps<T>(rep: ReponseLue, verif: Verif<T>, l: LangueInterface): Reponse<T> {
  const v = json(rep.corps);
  if (rep.ok) {
    const r = v === ECHEC ? ECHEC : verif(v);
    return r === ECHEC ? { ok: false, erreur: hors_ligne(l) } : { ok: true, valeur: r };
  }
  const e = v === ECHEC ? ECHEC : corps_erreur(v);
  if (e === ECHEC) return { ok: false, erreur: rep.statut === 413 ? trop_grand(l) : hors_ligne(l) };
  // A code the dictionaries know gets the author's language; others keep the server's sentence.
  const traduit = traduire_si(`erreur.${e.code}`, l);
  return { ok: false, erreur: { code: e.code, message: traduit ?? e.message } };
}

export type Requete = { methode: 'GET' } | { methode: 'POST' | 'DELETE'; json?: unknown } | { methode: 'POST'; brut: Blob };

export class Client {
  constructor(private env: Environnement) {}

  // `arret` cancels the call: it then ends with the code "abandon" and no message.
  async appeler<T>(chemin: string, requete: Requete, verif: Verif<T>, arret?: AbortSignal): Promise<Reponse<T>> {
    // Read at the moment of sending, so that a language change applies to the next call.
    // Stopped before it left (while the request was being prepared): nothing is sent.
    if (arret?.aborted) return { ok: false, erreur: ABANDON };
    const l = this.env.langue();
    const entetes = this.entetes();
    const init: RequestInit = { method: requete.methode, headers: entetes };
    if (arret) init.signal = arret;
    if ('brut' in requete) {
      entetes['Content-Type'] = 'application/octet-stream';
      init.body = requete.brut;
    } else if ('json' in requete && requete.json !== undefined) {
      entetes['Content-Type'] = 'application/json';
      init.body = JSON.stringify(requete.json);
    }
    let rep: Response;
    try {
      rep = await this.env.fetch('/api' + chemin, init);
    } catch {
      return arret?.aborted ? { ok: false, erreur: ABANDON } : { ok: false, erreur: hors_ligne(l) };
    }
    const r = await lire_reponse(rep, verif, l);
    return arret?.aborted ? { ok: false, erreur: ABANDON } : r;
  }

  // The headers of every call, read at the moment of sending.
  entetes(): Record<string, string> {
    return entetes_api(this.env.langue(), this.env.jeton());
  }

  // The reply of a call already sent and read by the page itself (see premiere.ts), read as
  // `lire` would.
  async recevoir<T>(envoi: Promise<ReponseLue>, verif: Verif<T>): Promise<Reponse<T>> {
    const l = this.env.langue();
    let rep: ReponseLue;
    try {
      rep = await envoi;
    } catch {
      return { ok: false, erreur: hors_ligne(l) };
    }
    return lire_corps(rep, verif, l);
  }

  // A file of the API as it is (a picture, a project file) at its whole address ("/api/…"),
  // with the name the server gives it; `corps`, when given, is posted raw and the file is the reply.
  async fichier(adresse: string, arret?: AbortSignal, corps?: Blob): Promise<Reponse<FichierApi>> {
    const l = this.env.langue();
    const entetes = this.entetes();
    const init: RequestInit = { headers: entetes };
    if (corps) {
      init.method = 'POST';
      entetes['Content-Type'] = 'application/octet-stream';
      init.body = corps;
    }
    if (arret) init.signal = arret;
    try {
      const rep = await this.env.fetch(adresse, init);
      if (!rep.ok) {
        const e = await lire_reponse(rep, () => ECHEC, l);
        return e.ok ? { ok: false, erreur: hors_ligne(l) } : e;
      }
      return { ok: true, valeur: { octets: await rep.blob(), nom: nom_de_disposition(rep.headers.get('content-disposition')) } };
    } catch {
      return { ok: false, erreur: arret?.aborted ? ABANDON : hors_ligne(l) };
    }
  }

  lire<T>(chemin: string, verif: Verif<T>): Promise<Reponse<T>> {
    return this.appeler(chemin, { methode: 'GET' }, verif);
  }

  envoyer<T>(
    chemin: string,
    corps: unknown,
    verif: Verif<T>,
    methode: 'POST' | 'DELETE' = 'POST',
    arret?: AbortSignal,
  ): Promise<Reponse<T>> {
    return this.appeler(chemin, { methode, json: corps }, verif, arret);
  }

  televerser<T>(chemin: string, fichier: Blob, verif: Verif<T>): Promise<Reponse<T>> {
    return this.appeler(chemin, { methode: 'POST', brut: fichier }, verif);
  }
}

// The file name of a Content-Disposition value: filename* (UTF-8) first, then filename.
export function nom_de_disposition(valeur: string | null): string | null {
  if (!valeur) return null;
  const etendu = /filename\*\s*=\s*UTF-8''([^;]+)/i.exec(valeur);
  if (etendu) {
    try {
      return decodeURIComponent(etendu[1].trim());
    } catch {
      // Badly encoded: the plain name, if any.
    }
  }
  const simple = /filename\s*=\s*"([^"]*)"/i.exec(valeur) ?? /filename\s*=\s*([^;]+)/i.exec(valeur);
  return simple ? simple[1].trim() : null;
}

// Query text is always encoded, so "&" or "#" in a search reaches the server intact.
export function requete(parametres: Record<string, string | number | undefined>): string {
  const p = Object.entries(parametres)
    .filter(([, v]) => v !== undefined)
    .map(([k, v]) => `${k}=${encodeURIComponent(String(v))}`);
  return p.length ? '?' + p.join('&') : '';
}

export const client = new Client({
  fetch: (adresse, init) => globalThis.fetch(adresse, init),
  langue: langue_courante,
  jeton: jeton_session,
});
