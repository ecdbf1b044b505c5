// The guided story path's steps as the server's build exports the lesson catalogue: five groups
// of lessons, one step per lesson, numbered from 1 along the whole path. The French texts are
// the catalogue's; the dictionaries translate them by lesson key.
import lecons from 'virtual:zarn-lecons';

export const CLES_ETAPES: string[] = lecons.flatMap((g) => g.lecons.map((l) => l.cle));
export const NOMBRE_CHAPITRES = lecons.length;

// The lesson key of the step at that rang (from 1), if the catalogue has one.
export const cle_etape = (rang: number): string | undefined => CLES_ETAPES[rang - 1];

export const cle_titre_etape = (cle: string) => `bord.lecon.${cle}`;
export const cle_question = (cle: string) => `bord.question.${cle}`;
export const cle_groupe = (numero: number) => `bord.groupe.${numero}`;
export const cle_point = (cle: string) => `bord.point.${cle}`;

// What the dictionaries must hold in French: the catalogue's own words.
export function textes_catalogue(): Record<string, string> {
  const r: Record<string, string> = {};
  for (const g of lecons) {
    r[cle_groupe(g.numero)] = g.titre;
    for (const l of g.lecons) {
      r[cle_titre_etape(l.cle)] = l.titre;
      if (l.questions.length > 0) r[cle_question(l.cle)] = l.questions[0];
    }
  }
  return r;
}
