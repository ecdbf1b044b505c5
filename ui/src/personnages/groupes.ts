// Who gathers around whom in the network, and who counts as a main character. Nodes are indices;
// a link is a pair of indices.

export function degres(n: number, liens: ReadonlyArray<readonly [number, number]>): Int32Array {
  const d = new Int32Array(n);
  for (const [a, b] of liens) {
    d[a]++;
    d[b]++;
  }
  return d;
}

// Each character climbs to its most linked neighbour (itself when none has more links, the
// smaller index on a tie) until it reaches a character that no neighbour passes: that character
// names the group ("Autour de …"). A character without a link is in no group (-1).
export function groupes(n: number, liens: ReadonlyArray<readonly [number, number]>): Int32Array {
  const d = degres(n, liens);
  const voisins: number[][] = Array.from({ length: n }, () => []);
  for (const [a, b] of liens) {
    voisins[a].push(b);
    voisins[b].push(a);
  }
  const passe = (a: number, b: number) => d[a] > d[b] || (d[a] === d[b] && a < b);
  const montee = new Int32Array(n);
  for (let i = 0; i < n; i++) {
    let m = i;
    for (const v of voisins[i]) if (passe(v, m)) m = v;
    montee[i] = m;
  }
  const g = new Int32Array(n);
  for (let i = 0; i < n; i++) {
    if (d[i] === 0) {
      g[i] = -1;
      continue;
    }
    // Every climb goes strictly up the (links, index) order, so it ends.
    let m = i;
    while (montee[m] !== m) m = montee[m];
    g[i] = m;
  }
  return g;
}

// The groups worth showing: two members or more, the largest first (then by their centre).
export function liste_groupes(g: Int32Array): Array<{ centre: number; membres: number[] }> {
  const par = new Map<number, number[]>();
  g.forEach((c, i) => {
    if (c < 0) return;
    const m = par.get(c);
    if (m) m.push(i);
    else par.set(c, [i]);
  });
  return [...par.entries()]
    .filter(([, m]) => m.length >= 2)
    .map(([centre, membres]) => ({ centre, membres }))
    .sort((a, b) => b.membres.length - a.membres.length || a.centre - b.centre);
}

// The main characters: the most linked fifth of the cast, at least three, never one without a
// link; ties go to the one with more ideas, then the earlier one.
export function principaux(degre: ArrayLike<number>, idees: ArrayLike<number>): Set<number> {
  const n = degre.length;
  const places = Array.from({ length: n }, (_, i) => i)
    .filter((i) => degre[i] > 0)
    .sort((a, b) => degre[b] - degre[a] || idees[b] - idees[a] || a - b);
  return new Set(places.slice(0, Math.max(3, Math.ceil(n / 5))));
}
