// What the parts of the dictation script share: the page, the settings and texts, the engines
// known, the running dictation, and each part's entry points (set as the parts are installed,
// before anything runs).
import type { Connaissance, Moteur, Reglages } from './dictee_logique';

export type Champ = HTMLInputElement | HTMLTextAreaElement;
export type Fen = Window & typeof globalThis;
export type Mode = 'prepare' | 'demande' | 'ecoute' | 'envoi' | 'ecrit' | 'ajoute' | 'erreur';

export interface Session {
  champ: Champ;
  moteur: Moteur;
  note: string;
  maintien: boolean;
  auto: boolean;
  voix: boolean;
  calme_depuis: number;
  debut: number;
  max_ms: number;
  fini: boolean; // finishing was asked
  termine: boolean; // over, one way or another
  minuteries: number[];
  micro: MediaStream | null;
  contexte: AudioContext | null;
  analyseur: AnalyserNode | null;
  // cloud
  accorde: boolean;
  morceaux: Blob[];
  enregistreur: MediaRecorder | null;
  sel_debut: number | null;
  sel_fin: number | null;
  envoye: boolean;
  // built-in
  appui: number;
  numero: number;
  zone_debut: number;
  zone_long: number;
  fixe: string;
  hypothese: string;
  pret: boolean;
  fin_t: number;
  niveau: number;
  lisse: number;
}

export interface EvenementDictee {
  session: number;
  type: string;
  texte?: string;
  niveau?: number;
  code?: string;
}

export interface OptionsBandeau {
  titre?: string;
  aide?: string;
  action?: [string, () => void];
}

export interface Dictee {
  fen: Fen;
  doc: Document;
  maintenant: () => number;
  android: boolean;
  reglages: () => Reglages;
  ecrire: (cle: string, v: string) => void;
  texte: (cle: string) => string;
  existe: (cle: string) => boolean;

  connu: Connaissance;
  courant: Champ | null;
  session: Session | null;

  // The banner and the button (dictee_bandeau).
  micro: HTMLButtonElement;
  temps: HTMLElement;
  montrer: (m: Mode, o?: OptionsBandeau) => void;
  cacher: () => void;
  cacher_dans: (ms: number) => void;
  erreur: (code: string, cible: Champ | null, source?: Moteur | '') => void;
  mode: () => Mode | '';
  placer: () => void;
  dessiner: (echantillons: Uint8Array<ArrayBuffer> | null, niveau: number) => void;
  indiquer_niveau: (niveau: number, voix: boolean) => void;

  // The session (dictee_session).
  est_champ: (n: unknown) => n is Champ;
  eligible: (n: unknown) => n is Champ;
  actif: () => Champ | null;
  nouvelle: (champ: Champ, moteur: Moteur, note: string, maintien: boolean) => Session;
  plus_tard: (s: Session, ms: number, f: () => void) => void;
  liberer: (s: Session) => void;
  finir_session: (s: Session) => void;
  analyser: (s: Session) => Promise<void>;
  boucle: (s: Session) => void;
  poser_valeur: (champ: Champ, v: string) => void;
  saisie: (champ: Champ) => void;
  envoyer_formulaire: (champ: Champ) => void;
  inserer_texte: (champ: Champ, t: string, sel?: [number | null, number | null]) => void;
  commencer: (champ?: Champ | null, maintien?: boolean) => void;
  finir: () => void;
  annuler: () => void;
  annuler_session: (s: Session, discret: boolean) => void;

  // The engines (dictee_moteurs).
  lire_etat: () => Promise<void>;
  rechauffer: (force: boolean) => Promise<void>;
  ouvrir_reglage: (quoi: 'langue' | 'confidentialite' | 'micro') => void;

  // Each engine's dictation (dictee_cloud, dictee_integre).
  commencer_cloud: (s: Session) => Promise<void>;
  finir_cloud: (s: Session) => void;
  commencer_integre: (s: Session) => Promise<void>;
  recevoir: (e: EvenementDictee) => void;
  finir_integre: (s: Session) => void;
  annuler_integre: (s: Session) => void;
  effacer_crayon: (s: Session) => void;
  placer_crayon: () => void;

  // Hands-free and reading aloud (dictee_mains_libres).
  arreter_lecture: () => void;
  ecouter_encore: () => void;
  rafraichir_controles: () => void;
}
