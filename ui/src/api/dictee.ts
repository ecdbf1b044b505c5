// Dictation: the engines' state, the author's cloud key (kept in the vault by the server), the
// built-in engine's warm-up and its system setting pages.
import { client } from './client';
import { booleen, ECHEC, entier, nul_ou, objet, quelconque, texte, type Type, type Verif } from './verif';

const etat_dictee = objet({
  // The address variables set on this computer and refused: the service is off, nothing is sent.
  adresse_refusee: nul_ou(texte),
  disponible: booleen,
  source: texte,
  integre: objet({ present: booleen, manque: nul_ou(texte), plateforme: texte }),
});
export type EtatDictee = Type<typeof etat_dictee>;

export const lire_etat_dictee = () => client.lire('/dictee/etat', etat_dictee);
export const enregistrer_cle_dictee = (cle: string) => client.envoyer('/dictee/cle', { cle }, etat_dictee);
export const retirer_cle_dictee = () => client.envoyer('/dictee/cle', undefined, etat_dictee, 'DELETE');
export const prechauffer_dictee = (langue: string) =>
  client.envoyer('/dictee/natif/prechauffer', { langue }, objet({ code: nul_ou(texte), pret: booleen }));
export const ouvrir_reglage_dictee = (quoi: 'langue' | 'confidentialite' | 'micro') =>
  client.envoyer('/dictee/natif/reglage', { quoi }, objet({ ouvert: booleen }));

// The built-in engine's live dictation: a session number, or the code of what the engine lacks.
export type DepartNatif = { session: number } | { code: string };
const depart_natif: Verif<DepartNatif> = (v) => {
  const s = objet({ session: entier })(v);
  return s !== ECHEC ? s : objet({ code: texte })(v);
};
export const commencer_dictee_native = (langue: string) => client.envoyer('/dictee/natif/commencer', { langue }, depart_natif);
export const arreter_dictee_native = (session: number) => client.envoyer('/dictee/natif/arreter', { session }, quelconque);
export const annuler_dictee_native = (session: number) => client.envoyer('/dictee/natif/annuler', { session }, quelconque);
// How long the engine took: from the press to listening, from "finish" to the text.
export const mesurer_dictee_native = (mesure: { appui_ecoute: number } | { fin_texte: number }) =>
  client.envoyer('/dictee/natif/mesure', mesure, quelconque);

// A recording sent for cloud transcription, with its own type: the reply's status (413 when the
// audio was too long) and its JSON object ({} when it is none). It fails only when nothing
// came back.
export async function transcrire(
  audio: Blob,
  requete: string,
  arret: AbortSignal,
): Promise<{ statut: number; corps: Record<string, unknown> }> {
  const entetes = client.entetes();
  entetes['content-type'] = audio.type || 'application/octet-stream';
  const r = await globalThis.fetch('/api/dictee' + requete, { method: 'POST', headers: entetes, body: audio, signal: arret });
  let corps: Record<string, unknown> = {};
  try {
    const j: unknown = await r.json();
    if (j && typeof j === 'object') corps = j as Record<string, unknown>;
  } catch {
    corps = {};
  }
  return { statut: r.status, corps };
}
