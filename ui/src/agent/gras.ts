// The model's answers may mark words in bold with "**"; that is the only markup turned into an
// element. Everything else, tags and other marks included, stays text as written.

export interface Morceau {
  texte: string;
  gras: boolean;
}

// A "**" opens, the next one closes; an empty pair or a "**" left open stays as written.
export function morceaux_gras(texte: string): Morceau[] {
  const r: Morceau[] = [];
  const ajouter = (t: string, gras: boolean) => {
    if (t === '') return;
    const dernier = r[r.length - 1];
    if (dernier && dernier.gras === gras) dernier.texte += t;
    else r.push({ texte: t, gras });
  };
  let i = 0;
  while (i < texte.length) {
    const ouvre = texte.indexOf('**', i);
    if (ouvre < 0) break;
    const ferme = texte.indexOf('**', ouvre + 2);
    if (ferme < 0) break;
    const dedans = texte.slice(ouvre + 2, ferme);
    if (dedans.trim() === '') {
      ajouter(texte.slice(i, ferme + 2), false);
    } else {
      ajouter(texte.slice(i, ouvre), false);
      ajouter(dedans, true);
    }
    i = ferme + 2;
  }
  ajouter(texte.slice(i), false);
  return r;
}
