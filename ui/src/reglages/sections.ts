// The settings sections that exist, in their order, and the entries the settings search looks
// through: each entry is a title and a help text of one section.
import type { SectionReglages } from '../routes';

export const SECTIONS_BATIES: SectionReglages[] = [
  'compte',
  'apparence',
  'langue',
  'sons',
  'dictee',
  'ia',
  'clavier',
  'maj',
  'confidentialite',
  'apropos',
];

export interface Entree {
  section: SectionReglages;
  titre: string; // key
  aide: string; // key
}

const e = (section: SectionReglages, titre: string, aide = `${titre}.aide`): Entree => ({ section, titre, aide });

export const ENTREES: Entree[] = [
  e('compte', 'rg.sauvegardes'),
  e('compte', 'rg.fichiers'),
  e('apparence', 'rg.theme'),
  e('apparence', 'rg.couleur'),
  e('apparence', 'rg.taille'),
  e('apparence', 'rg.calme'),
  e('langue', 'rg.langue.choisis', 'rg.langue.aide'),
  e('sons', 'rg.son'),
  e('sons', 'rg.volume'),
  e('sons', 'rg.sons.choisir'),
  e('ia', 'rg.ia.mon_ia', 'rg.ia.aide'),
  e('ia', 'rg.ia.agent'),
  e('clavier', 'rg.clavier.echap'),
  e('clavier', 'rac.chercher', 'rac.chercher'),
  e('clavier', 'rg.clavier.tab'),
  e('confidentialite', 'rg.conf.chez_toi'),
  e('confidentialite', 'rg.conf.coffre'),
  e('confidentialite', 'rg.conf.en_ligne'),
  e('confidentialite', 'rg.conf.pistage'),
  e('apropos', 'rg.apropos.version', 'rg.apropos.licences'),
  e('dictee', 'rg.dictee.moteur'),
  e('dictee', 'rg.dictee.cle'),
  e('dictee', 'rg.dictee.arret'),
  e('dictee', 'rg.dictee.silence'),
  e('dictee', 'rg.dictee.max'),
  e('dictee', 'rg.dictee.libre'),
  e('dictee', 'rg.dictee.voix'),
  e('dictee', 'rg.dictee.essayer'),
  e('clavier', 'rg.clavier.ctrl_m'),
  e('sons', 'musique.source', 'musique.source.aide'),
  e('sons', 'musique.rythme'),
  e('maj', 'maj.verifier'),
  e('maj', 'maj.auto'),
  e('compte', 'rg.compte.google'),
  e('compte', 'rg.compte.nuage'),
  e('compte', 'compte.adresse'),
  e('compte', 'compte.relier', 'compte.relier.recherche'),
];

export const titre_section = (s: SectionReglages) => `rg.cat.${s}`;

// Section title, entry title and help text joined and lower-cased must contain the lower-cased
// query. Every space counts as one ordinary space: the texts put no-break ones before French
// punctuation, which the author types as ordinary ones, or the other way round.
export function chercher(q: string, t: (cle: string) => string): Entree[] {
  const plat = (texte: string) => texte.replace(/\s+/g, ' ').toLowerCase();
  const cherche = plat(q.trim());
  if (cherche === '') return [];
  return ENTREES.filter((x) => plat([t(titre_section(x.section)), t(x.titre), t(x.aide)].join(' ')).includes(cherche));
}
