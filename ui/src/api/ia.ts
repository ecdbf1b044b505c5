// The author's own model account (link through the browser, models, unlink) and the health probe
// that says whether an agent is available at all.
import { client } from './client';
import { booleen, liste, nul_ou, objet, texte, type Type } from './verif';

const etat_ia = objet({
  connecte: booleen,
  fournisseur: nul_ou(texte),
  modele: nul_ou(texte),
  connexion_en_attente: booleen,
  lien_connexion: nul_ou(texte),
  erreur: nul_ou(texte),
  agent_disponible: booleen,
  // The address variables set on this computer and refused: the service is off, nothing is sent.
  adresse_refusee: nul_ou(texte),
});
export type EtatIa = Type<typeof etat_ia>;

export const modele_ia = objet({ id: texte, nom: texte, famille: texte, conseille: booleen, outils: booleen });
export type ModeleIa = Type<typeof modele_ia>;

// `fournisseur_refuse`: why the provider the environment names was not started ("fournisseur_inconnu",
// "adresse_refusee", "variable_illisible"), or null.
const sante = objet({ ok: booleen, agent_disponible: booleen, fournisseur_refuse: nul_ou(texte) });
export type Sante = Type<typeof sante>;

export const lire_etat_ia = () => client.lire('/ia', etat_ia);
export const connecter_ia = () => client.envoyer('/ia/connexion', undefined, etat_ia);
export const deconnecter_ia = () => client.envoyer('/ia/deconnexion', undefined, etat_ia);
export const choisir_modele_ia = (modele: string) => client.envoyer('/ia/modele', { modele }, etat_ia);
export const lister_modeles_ia = () => client.lire('/ia/modeles', objet({ modeles: liste(modele_ia) }));
export const lire_sante = () => client.lire('/sante', sante);
