// A project's dashboard, its summary and the advice of the day.
import type { Id } from '../routes';
import { client } from './client';
import { booleen, ECHEC, entier, id, liste, nul_ou, objet, parmi, texte, type Type, type Verif } from './verif';
import { manga } from './mangas';

export type Jauge = 'vide' | 'commencee' | 'solide';
export type Cible = 'seance' | 'recap' | 'reserve' | { etape: number };

// A string for three targets, {"etape": rang} for a step of the guided path.
const cible: Verif<Cible> = (v) => {
  const simple = parmi(['seance', 'recap', 'reserve'] as const)(v);
  if (simple !== ECHEC) return simple;
  const e = objet({ etape: entier })(v);
  return e === ECHEC ? ECHEC : { etape: e.etape };
};

const etape_bord = objet({ rang: entier, titre: texte, jauge: parmi(['vide', 'commencee', 'solide'] as const), ouverte: booleen });
export type EtapeBord = Type<typeof etape_bord>;

const chapitre_bord = objet({ numero: entier, titre: texte, ouvert: booleen, fait: booleen, etapes: liste(etape_bord) });
export type ChapitreBord = Type<typeof chapitre_bord>;

const tableau_de_bord = objet({
  derniere: nul_ou(objet({ jour: texte, idees: entier, lignes: liste(texte) })),
  prochaine: objet({ titre: texte, pourquoi: texte, cible }),
  chapitres: liste(chapitre_bord),
  points: liste(objet({ etiquette: texte, texte, rang: entier })),
  questions: liste(objet({ rang: entier, etape: texte, question: texte })),
  recents: liste(objet({ texte, fiche: nul_ou(texte), fiche_id: nul_ou(id) })),
  reserve: liste(texte),
  chiffres: objet({ idees: entier, fiches: entier, seances: entier }),
});
export type TableauDeBord = Type<typeof tableau_de_bord>;

const idee = objet({ id, texte });
const fiche = objet({ id, nom: texte, genre: parmi(['personnage', 'univers'] as const) });
export type FicheApercu = Type<typeof fiche>;

const apercu_manga = objet({
  manga,
  seance: nul_ou(objet({ seance: objet({ id, jour: texte }), idees: liste(idee) })),
  fiches: liste(fiche),
  reserve: liste(idee),
  chapitres_histoire: entier,
  a_ranger: entier,
  etapes_ecrites: entier,
  chapitres: entier,
  a_verifier: entier,
});
export type ApercuManga = Type<typeof apercu_manga>;

const conseil = objet({ titre: texte, pourquoi: texte });
export type Conseil = Type<typeof conseil>;

export const lire_bord = (m: Id) => client.lire(`/mangas/${m}/bord`, tableau_de_bord);

export const lire_apercu = (m: Id) => client.lire(`/mangas/${m}`, apercu_manga);

export const demander_conseil = (m: Id) => client.envoyer(`/mangas/${m}/bord/conseil`, undefined, conseil);
