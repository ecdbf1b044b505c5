// Updates: the check (on request or automatic), the test channel, what is new since the last
// update, the interface package, the installer and the download page.
import { client } from './client';
import { booleen, ECHEC, entier, nul_ou, objet, parmi, texte, type Type, type Verif } from './verif';

const annonce = objet({ version: texte, lien: texte, notes: nul_ou(texte) });
const paquet_trouve = objet({ version: texte, numero: entier, notes: nul_ou(texte), pret: booleen });
const etat_maj = objet({
  actuelle: texte,
  configuree: booleen,
  nouvelle: nul_ou(annonce),
  echec: booleen,
  installable: booleen,
  prete: booleen,
  paquet: nul_ou(paquet_trouve),
  passage_release: booleen,
  // The address variables set on this computer and refused: the service is off, nothing is sent.
  adresse_refusee: nul_ou(texte),
});
export type EtatMiseAJour = Type<typeof etat_maj>;

const canal = objet({ essai: booleen });
const nouveautes = objet({
  quoi_de_neuf: nul_ou(objet({ version: texte, paquet: nul_ou(entier), notes: nul_ou(texte) })),
  retour: booleen,
});
export type Nouveautes = Type<typeof nouveautes>;

export const ETAPES_INSTALLATION = ['rien', 'telechargement', 'verifiee', 'autorisation', 'lancee', 'echec'] as const;
export type Installation = { etape: (typeof ETAPES_INSTALLATION)[number]; recu: number; total: number | null; raison: string | null };
const etape = objet({ etape: parmi(ETAPES_INSTALLATION) });
// The step is checked; `recu`, `total` and `raison` come only with the steps that have them.
const installation: Verif<Installation> = (v) => {
  const e = etape(v);
  if (e === ECHEC) return ECHEC;
  const x = v as { recu?: unknown; total?: unknown; raison?: unknown };
  return {
    etape: e.etape,
    recu: typeof x.recu === 'number' ? x.recu : 0,
    total: typeof x.total === 'number' ? x.total : null,
    raison: typeof x.raison === 'string' ? x.raison : null,
  };
};

export const verifier_maj = (auto: boolean) => client.lire(auto ? '/mise-a-jour?auto=true' : '/mise-a-jour', etat_maj);
export const lire_canal = () => client.lire('/mise-a-jour/canal', canal);
export const choisir_canal = (essai: boolean) => client.envoyer('/mise-a-jour/canal', { essai }, canal);
export const lire_nouveautes = () => client.lire('/mise-a-jour/nouveautes', nouveautes);
export const nouveautes_vues = () => client.envoyer('/mise-a-jour/nouveautes/vues', undefined, booleen);
export const telecharger_paquet = () => client.envoyer('/mise-a-jour/paquet', undefined, booleen);
export const confirmer_paquet = () => client.envoyer('/mise-a-jour/pret', undefined, booleen);
export const installer_maj = () => client.envoyer('/mise-a-jour/installer', undefined, installation);
export const lire_installation = () => client.lire('/mise-a-jour/installation', installation);
export const ouvrir_page_maj = () => client.envoyer('/mise-a-jour/ouvrir', undefined, booleen);
