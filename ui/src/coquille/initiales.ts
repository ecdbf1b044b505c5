// The project rail's short marks: each name's first letter, or its first two when another name
// of the bar starts with the same one ("Po", "Pe", "Pr" for Pouvoir, Personnages, Profil).
export function initiales(noms: readonly string[]): string[] {
  const lettres = (nom: string) => [...nom.normalize('NFC')].filter((c) => /\p{L}/u.test(c));
  const premiere = (nom: string) => (lettres(nom)[0] ?? '').toLocaleUpperCase();
  return noms.map((nom) => {
    const l = lettres(nom);
    const a = premiere(nom);
    const seule = noms.filter((x) => premiere(x) === a).length === 1;
    return seule ? a : a + (l[1] ?? '').toLocaleLowerCase();
  });
}
