// The author's own day, "AAAA-MM-JJ" from the browser clock: every campaign request and every
// scene-text save carries it, so that goals and streaks follow the author's midnight.
export function jour_local(d: Date = new Date()): string {
  const deux = (n: number) => String(n).padStart(2, '0');
  return `${String(d.getFullYear()).padStart(4, '0')}-${deux(d.getMonth() + 1)}-${deux(d.getDate())}`;
}
