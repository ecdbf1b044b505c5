// Types of symboles.mjs for the build plugin and the tests.
export const COLLECTION: string;
export const CATEGORIES: string[];
export const LETTRES: string[];
export function categorie(id: string): string;
export function lire_traductions(texte: string): Map<string, string>;
export function mots_francais(mots: string[], table: Map<string, string>): string;
export function fusionner_chemins(corps: string): string | null;
export function lettre(id: string): string;
export function generer_symboles(
  collection: string,
  traductions: string,
): { fichiers: Map<string, string>; compte: Record<string, number>; ecartees: string[] };
export function dossier_collection(racine_ui: string): string;
export function traductions_par_defaut(racine_ui: string): string;
