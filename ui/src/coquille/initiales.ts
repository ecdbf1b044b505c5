// The project rail's short marks, never twice the same in the bar: each name's first letter, or,
// when another name of the bar starts with the same one, its first two ("Po", "Pe", "Pr" for
// Pouvoir, Personnages, Profil). When those two are taken already ("St" for Story, then Story
// bible), the first letter goes with the first letter of a later word ("Sb"), the longer words
// first ("Sp" for Scheda del progetto), then with any later letter.
export function initiales(noms: readonly string[]): string[] {
  const lettres = (mot: string) => [...mot.normalize('NFC')].filter((c) => /\p{L}/u.test(c));
  const premiere = (nom: string) => (lettres(nom)[0] ?? '').toLocaleUpperCase();
  const prises = new Set<string>();
  return noms.map((nom) => {
    const a = premiere(nom);
    if (noms.filter((x) => premiere(x) === a).length === 1) return a;
    const [tete = [], ...suite] = nom
      .split(/[\s\-‐]+/)
      .map(lettres)
      .filter((m) => m.length > 0);
    const mots = [...suite.filter((m) => m.length > 3), ...suite.filter((m) => m.length <= 3)];
    const secondes = [tete[1], ...mots.map((m) => m[0]), ...tete.slice(2), ...mots.flatMap((m) => m.slice(1))];
    const candidates = secondes.filter((l) => l !== undefined).map((l) => a + l.toLocaleLowerCase());
    // Names alike to the last letter are numbered.
    const numeros = noms.map((_, k) => `${a}${k + 1}`);
    const marque = [...candidates, ...numeros].find((m) => !prises.has(m))!;
    prises.add(marque);
    return marque;
  });
}
