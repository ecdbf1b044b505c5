// What the workshop hub shows of each tool (its progress) and the one next step it suggests, from
// the pages of both workshops, the campaign's answers and the scenes.
import type { Atelier, Coeur, Tovik } from '../api/atelier';
import type { Campagne } from '../api/campagne';
import { etat_mission } from '../campagne/affichage';
import type { SommaireScene } from '../api/scenes';
import { MISSIONS, outil_de, type MissionCatalogue } from '../campagne/catalogue';
import { OUTILS_ATELIER, type OutilAtelier } from '../routes';
import { cases_remplies } from '../scenes/rythme';

const vide = (t: string) => t.trim() === '';

// The six boxes of a heart, in their order.
export const CASES_COEUR = ['desir', 'besoin_psy', 'besoin_moral', 'faiblesse', 'blessure', 'changement'] as const;
export type CaseCoeur = (typeof CASES_COEUR)[number];

// The five roles a place of the drama can hold, in story order.
export const ROLES_LIEU = ['depart', 'faiblesse', 'liberte', 'arene', 'retour'] as const;

// The seven steps of the structure, as scenes and ideas name them.
export const ETAPES = MISSIONS.filter((m) => m.monde.cle === 'etapes').map((m) => m.cle);

// The question missions each tool answers, in catalogue order.
export const missions_outil = (o: OutilAtelier): MissionCatalogue[] => MISSIONS.filter((m) => outil_de(m.cle) === o);

export interface Donnees {
  atelier: Atelier;
  tovik: Tovik;
  campagne: Campagne | null;
  scenes: SommaireScene[];
}

const reponses_donnees = (c: Campagne | null, m: MissionCatalogue) => {
  const r = etat_mission(c, m.cle)?.reponses ?? [];
  return Array.from({ length: m.questions }, (_, i) => r[i] ?? '').filter((x) => !vide(x)).length;
};

// A mission is dealt with once every question has an answer, or once the author marked it.
const traitee = (c: Campagne | null, m: MissionCatalogue) => {
  const e = etat_mission(c, m.cle);
  return e?.etat === 'faite' || e?.etat === 'passee' || e?.par_l_ancien === true || reponses_donnees(c, m) >= m.questions;
};

export const heros = (a: Atelier): Coeur | undefined => a.coeurs.find((k) => k.role === 'heros');
export const cases_coeur = (k: Coeur | undefined) => (k ? CASES_COEUR.filter((c) => !vide(k[c])).length : 0);

export type Progres = { genre: 'sur'; n: number; total: number } | { genre: 'compte'; cle: string; n: number };

export function progres_outil(o: OutilAtelier, d: Donnees): Progres {
  const questions = missions_outil(o);
  const sur = (n: number, total: number): Progres => ({ genre: 'sur', n, total });
  const q_n = questions.reduce((s, m) => s + reponses_donnees(d.campagne, m), 0);
  const q_total = questions.reduce((s, m) => s + m.questions, 0);
  switch (o) {
    case 'reseau':
      return sur(q_n + cases_coeur(heros(d.atelier)), q_total + CASES_COEUR.length);
    case 'monde':
      return { genre: 'compte', cle: 'at.o.monde.compte', n: d.tovik.lieux.length };
    case 'symboles':
      return { genre: 'compte', cle: 'at.o.symboles.compte', n: d.tovik.symboles.length };
    case 'intrigue':
      return { genre: 'compte', cle: 'at.o.intrigue.compte', n: d.tovik.revelations.length };
    case 'dialogue': {
      const ecrites = d.tovik.voix.filter((v) => !vide(v.maniere) || !vide(v.mots) || !vide(v.tics) || !vide(v.jamais));
      return { genre: 'compte', cle: 'at.o.dialogue.compte', n: ecrites.length };
    }
    case 'scenes':
      return sur(d.scenes.filter((s) => cases_remplies(s) === 7).length, d.scenes.length);
    default:
      return sur(q_n, q_total);
  }
}

export const GENRES_PROCHAINE = [
  'genre',
  'premisse',
  'heros',
  'etapes',
  'coeur',
  'monde',
  'symboles',
  'intrigue',
  'scenes',
  'voix',
  'construire',
  'boite',
  'fini',
] as const;
export type GenreProchaine = (typeof GENRES_PROCHAINE)[number];

// Where the step's button leads: a tool, or a part of the hub itself.
export type Cible = { outil: OutilAtelier } | { ici: 'reglage' | 'boite' } | null;

export interface Prochaine {
  genre: GenreProchaine;
  cible: Cible;
}

// The first thing the structure still lacks, in the order a story is built.
export function prochaine_etape(d: Donnees): Prochaine {
  const p = (genre: GenreProchaine, cible: Cible): Prochaine => ({ genre, cible });
  const outil_fini = (o: OutilAtelier) => missions_outil(o).every((m) => traitee(d.campagne, m));
  const h = heros(d.atelier);
  const roles = new Set(d.tovik.lieux.map((l) => l.role));
  const voix_heros = h && d.tovik.voix.find((v) => v.fiche_id === h.fiche_id);

  if (vide(d.atelier.reglage.genre)) return p('genre', { ici: 'reglage' });
  if (!outil_fini('premisse')) return p('premisse', { outil: 'premisse' });
  if (!h) return p('heros', { outil: 'reseau' });
  if (!outil_fini('etapes')) return p('etapes', { outil: 'etapes' });
  if (cases_coeur(h) < CASES_COEUR.length) return p('coeur', { outil: 'reseau' });
  if (!ROLES_LIEU.every((r) => roles.has(r))) return p('monde', { outil: 'monde' });
  if (d.tovik.symboles.length === 0) return p('symboles', { outil: 'symboles' });
  if (d.tovik.revelations.length === 0) return p('intrigue', { outil: 'intrigue' });
  if (d.scenes.length === 0 || d.scenes.some((s) => vide(s.trame))) return p('scenes', { outil: 'scenes' });
  if (!voix_heros || vide(voix_heros.maniere)) return p('voix', { outil: 'dialogue' });
  if (d.scenes.some((s) => cases_remplies(s) < 7)) return p('construire', { outil: 'scenes' });
  if (d.atelier.boite.attente > 0) return p('boite', { ici: 'boite' });
  return p('fini', null);
}

export const OUTILS = OUTILS_ATELIER;
