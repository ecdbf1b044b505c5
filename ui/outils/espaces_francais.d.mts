// Types of espaces_francais.mjs for its tests.
export const INSECABLE: string;
export const FINE: string;
export const MARQUE: string;
export const RACINE: string;
export interface Correction {
  index: number;
  trouve: string;
  voulu: string;
  signe: string;
}
export interface TexteSource {
  debut: number;
  texte: string;
}
export interface Fichier {
  chemin: string;
  sorte: 'json' | 'ts' | 'cpp' | 'md';
}
export function corrections(texte: string): Correction[];
export function corriger(texte: string): string;
export function textes_cpp(source: string): TexteSource[];
export function textes_json(source: string): TexteSource[];
export function textes_md(source: string): TexteSource[];
export function textes_ts(source: string, nom: string, ts: unknown): TexteSource[];
export function fichiers(racine?: string): Fichier[];
export function examiner(source: string, f: Fichier, ts: unknown): { fautes: string[]; corrige: string };
