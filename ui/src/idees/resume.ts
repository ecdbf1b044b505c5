// How far a stored summary has read: all of its subject, or n items of the total now, the rest
// offered to continue.
export type Lecture = { genre: 'tout' } | { genre: 'partiel'; n: number; total: number; restent: number };

export function lecture_resume(r: { idees: number; maintenant: number }): Lecture {
  if (r.idees >= r.maintenant) return { genre: 'tout' };
  return { genre: 'partiel', n: r.idees, total: r.maintenant, restent: r.maintenant - r.idees };
}
