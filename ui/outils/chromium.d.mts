export const CHROMIUM: string;
export const DRAPEAUX: string[];
export function requetes_avec_jeton(requetes: import('playwright-core').APIRequestContext, jeton: string): void;
export function jeton_de_l_adresse(adresse: string): string;
