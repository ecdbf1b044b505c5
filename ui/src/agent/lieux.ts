// The screen sentences (`lieu`) that every agent and help request carries. A screen that
// describes itself (decrire_ecran) gives its own; for the characters, portrait, story map and
// level screens the sentence is written here from the data they show, read again when the request
// leaves so that it is never stale. Any other screen, or one whose data does not read, is named
// by its title.
import type { Reponse } from '../api/client';
import { lire_monde, lire_niveau, type Monde, type PageNiveau } from '../api/histoire';
import { lister_mangas } from '../api/mangas';
import { lire_cartographie, lire_portrait, type Cartographie, type Portrait } from '../api/personnages';
import { lieu, liste_courte as liste } from '../coquille/lieu';
import { titre_ecran } from '../navigation';
import type { Route } from '../routes';
import { traduire } from '../traduction';

export function lieu_personnages(titre: string, c: Cartographie): string {
  const noms = new Map(c.personnages.map((p) => [p.fiche.id, p.fiche.nom]));
  const liens = c.relations.map((r) => `${noms.get(r.de) ?? '?'} – ${noms.get(r.vers) ?? '?'} : ${r.nature}`);
  return (
    `Écran Personnages du manga ${titre}, cartes et réseau : ${c.personnages.length} personnage(s) ` +
    `(${liste(c.personnages.map((p) => p.fiche.nom))}), ${c.relations.length} relation(s)` +
    `${liens.length > 0 ? ` (${liens.join(' ; ')})` : ''} ; ${c.chronologie.length} arc(s)`
  );
}

export function lieu_portrait(titre: string, p: Portrait): string {
  const idees = p.idees.map((i) => i.texte);
  return (
    `Portrait de ${p.fiche.nom}, personnage du manga ${titre} : ${p.idees_total} idée(s) rangée(s)` +
    `${idees.length > 0 ? ` (${idees.join(' ; ')})` : ''} ; étapes de l'histoire où il apparaît : ` +
    `${liste(
      p.etapes.map((e) => e.titre),
      'aucune',
    )} ; liens : ${liste(p.liens.map((l) => `${l.autre.nom} (${l.relation.nature})`))} ; ` +
    `épinglé sur ${p.lieux.length} carte(s)`
  );
}

export function lieu_histoire(w: Monde): string {
  const chapitres = w.arcs.flatMap((a) => a.chapitres);
  const pion = chapitres.find((c) => c.id === w.courant)?.titre ?? 'aucun chapitre';
  return (
    `Carte du monde du mode Histoire, manga « ${w.manga.titre} » : ${w.parties.length} partie(s), ` +
    `${w.arcs.length} arc(s), ${chapitres.length} chapitre(s). Le pion est sur : ${pion}.`
  );
}

export function lieu_niveau(p: PageNiveau): string {
  let s = `Page ${p.place.niveau} « ${p.titre} » de la carte du monde (mode Histoire).`;
  if (p.numero !== null) s += ` Chapitre ${p.numero} sur ${p.total}.`;
  if (p.idees.length > 0) s += ` ${p.idees.length} idée(s) rangée(s) ici.`;
  if (p.resume.trim() !== '') s += ` Résumé de l'auteur : ${p.resume.trim()}`;
  return s;
}

// The plain sentence of a screen that has no sentence of its own.
export function lieu_titre(r: Route): string {
  const cle = titre_ecran(r);
  return cle ? `Écran « ${traduire(cle, undefined, 'fr')} »` : 'Écran de Zarn';
}

const titre_manga = async (m: string): Promise<string | null> => {
  const r = await lister_mangas();
  return r.ok ? (r.valeur.find((x) => String(x.id) === m)?.titre ?? null) : null;
};

async function avec<T>(appel: Promise<Reponse<T>>, phrase: (v: T) => string): Promise<string | null> {
  const r = await appel;
  return r.ok ? phrase(r.valeur) : null;
}

async function lieu_des_donnees(r: Route): Promise<string | null> {
  switch (r.nom) {
    case 'Personnages': {
      const titre = await titre_manga(r.m);
      return titre === null ? null : avec(lire_cartographie(r.m), (c) => lieu_personnages(titre, c));
    }
    case 'Portrait': {
      const titre = await titre_manga(r.m);
      return titre === null ? null : avec(lire_portrait(r.m, r.id), (p) => lieu_portrait(titre, p));
    }
    case 'Histoire':
    case 'HistoireFocus':
      return avec(lire_monde(r.m), lieu_histoire);
    case 'Niveau':
      return avec(lire_niveau(r.m, { niveau: 'chapitre', id: r.id }), lieu_niveau);
    default:
      return null;
  }
}

// The sentence of the screen shown now.
export async function lieu_lu(r: Route): Promise<string> {
  const dit = lieu();
  if (dit.trim() !== '') return dit;
  return (await lieu_des_donnees(r)) ?? lieu_titre(r);
}
