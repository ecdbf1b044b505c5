export const CHROMIUM: string;
export const DRAPEAUX: string[];
