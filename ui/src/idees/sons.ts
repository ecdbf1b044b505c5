// The interface sounds these screens play, by their event number.
export const SON_IDEE = 2;
export const SON_REUSSITE = 5;
export const SON_ERREUR = 6;
