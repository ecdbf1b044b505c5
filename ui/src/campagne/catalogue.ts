// The campaign catalogue as the server's build exports it: six worlds, thirty missions numbered
// 0 to 29 in order, and where each mission is worked on.
import vocabulaire from 'virtual:zarn-campagne';
import type { Id, OutilAtelier, Route } from '../routes';
import { annoncer_mission } from './mission_en_cours';

export interface MissionCatalogue {
  cle: string;
  numero: number; // 0 to 29 across the catalogue
  rang: number; // 1-based within its world
  monde: MondeCatalogue;
  // A question mission has its number of questions; a counted mission its target and screen.
  questions: number;
  compte: { cible: number; ecran: EcranCompte } | null;
}

export interface MondeCatalogue {
  cle: string;
  numero: number;
  glyphe: string;
  missions: MissionCatalogue[];
}

// Where a counted mission is done.
export type EcranCompte = 'Personnages' | 'Univers' | 'Histoire' | 'Scenes';
const ECRANS_COMPTE: EcranCompte[] = ['Personnages', 'Univers', 'Histoire', 'Scenes'];

export const MONDES: MondeCatalogue[] = [];
export const MISSIONS: MissionCatalogue[] = [];
for (const m of vocabulaire) {
  const monde: MondeCatalogue = { cle: m.cle, numero: m.numero, glyphe: m.kanji, missions: [] };
  m.missions.forEach((mi, i) => {
    const mission: MissionCatalogue = {
      cle: mi.cle,
      numero: MISSIONS.length,
      rang: i + 1,
      monde,
      questions: mi.verification === null ? mi.nombre : 0,
      compte: mi.verification === null ? null : { cible: mi.nombre, ecran: ECRANS_COMPTE[mi.domaine] ?? 'Histoire' },
    };
    monde.missions.push(mission);
    MISSIONS.push(mission);
  });
  MONDES.push(monde);
}

const PAR_CLE = new Map(MISSIONS.map((m) => [m.cle, m]));
export const mission_par_cle = (cle: string): MissionCatalogue | undefined => PAR_CLE.get(cle);
export const monde_par_numero = (n: number): MondeCatalogue | undefined => MONDES.find((m) => m.numero === n);

// The workshop tool where each question mission is answered; counted missions have none.
const OUTILS: Record<string, OutilAtelier> = {
  'premisse.phrase': 'premisse',
  'premisse.unique': 'premisse',
  'premisse.conflit': 'premisse',
  'premisse.changement': 'premisse',
  'etapes.faiblesse': 'etapes',
  'etapes.desir': 'etapes',
  'etapes.adversaire': 'etapes',
  'etapes.plan': 'etapes',
  'etapes.combat': 'etapes',
  'etapes.revelation': 'etapes',
  'etapes.equilibre': 'etapes',
  'reseau.roles': 'reseau',
  'reseau.miroirs': 'reseau',
  'moral.valeur': 'moral',
  'moral.choix': 'moral',
  'moral.monde': 'monde',
  'moral.symboles': 'symboles',
  'intrigue.revelations': 'intrigue',
  'ecriture.relire': 'scenes',
  'ecriture.dialogues': 'dialogue',
};
export const outil_de = (cle: string): OutilAtelier | undefined => OUTILS[cle];

// The one rule for opening a mission: its workshop tool when it has one (the workshop is told
// which mission is under way), its own screen otherwise; a key outside the catalogue opens nothing.
export function route_mission(m: Id, cle: string): Route | null {
  const mission = mission_par_cle(cle);
  if (!mission) return null;
  const outil = outil_de(cle);
  if (outil) return { nom: 'AtelierOutil', m, outil };
  return { nom: 'Mission', m, mission: mission.numero };
}

export function ouvrir_mission(aller: (r: Route) => void, m: Id, cle: string): boolean {
  const r = route_mission(m, cle);
  if (!r) return false;
  if (r.nom === 'AtelierOutil') annoncer_mission(m, cle);
  aller(r);
  return true;
}

// Texts of the catalogue.
export const cle_nom_monde = (monde: MondeCatalogue) => `cp.monde.${monde.cle}.nom`;
export const cle_but_monde = (monde: MondeCatalogue) => `cp.monde.${monde.cle}.but`;
export const cle_titre = (cle: string) => `cp.m.${cle}.titre`;
export const cle_aide = (cle: string) => `cp.m.${cle}.aide`;
export const cle_question = (cle: string, i: number) => `cp.m.${cle}.q${i + 1}`;
