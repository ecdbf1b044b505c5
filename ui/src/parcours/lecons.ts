// The guided story path's steps as the server's build exports the lesson catalogue: five groups
// of lessons, one step per lesson, numbered from 1 along the whole path. The French texts are
// the catalogue's; the dictionaries translate them by lesson key.
import lecons from 'virtual:zarn-lecons';

export const CLES_ETAPES: string[] = lecons.flatMap((g) => g.lecons.map((l) => l.cle));
export const NOMBRE_CHAPITRES = lecons.length;
export const NOMBRE_ETAPES = CLES_ETAPES.length;

// The lesson key of the step at that rang (from 1), if the catalogue has one.
export const cle_etape = (rang: number): string | undefined => CLES_ETAPES[rang - 1];
// The rang (from 1) of a step key; undefined for a key the catalogue does not have.
export const rang_etape = (cle: string): number | undefined => {
  const i = CLES_ETAPES.indexOf(cle);
  return i < 0 ? undefined : i + 1;
};

// How many questions the step asks (0 for a key the catalogue does not have).
export function nombre_questions(cle: string): number {
  for (const g of lecons) for (const l of g.lecons) if (l.cle === cle) return l.questions.length;
  return 0;
}

export const cle_titre_etape = (cle: string) => `bord.lecon.${cle}`;
export const cle_groupe = (numero: number) => `bord.groupe.${numero}`;
export const cle_methode = (numero: number) => `lecon.methode.${numero}`;
export const cle_point = (cle: string) => `bord.point.${cle}`;
// The step's question at that index (from 0); the dashboard shows the first one.
export const cle_question = (cle: string, index = 0) => `lecon.question.${cle}.${index + 1}`;
export const cle_principe = (cle: string) => `lecon.principe.${cle}`;
export const cle_exemple = (cle: string) => `lecon.exemple.${cle}`;

// What the dictionaries must hold in French: the catalogue's own words.
export function textes_catalogue(): Record<string, string> {
  const r: Record<string, string> = {};
  for (const g of lecons) {
    r[cle_groupe(g.numero)] = g.titre;
    r[cle_methode(g.numero)] = g.methode;
    for (const l of g.lecons) {
      r[cle_titre_etape(l.cle)] = l.titre;
      r[cle_principe(l.cle)] = l.principe;
      r[cle_exemple(l.cle)] = l.exemple;
      l.questions.forEach((q, i) => (r[cle_question(l.cle, i)] = q));
    }
  }
  return r;
}
