// The next-step card, in the author's language. The server picks the step by its six rules and
// says which in `cible`; the card's words are composed here from the same data, so that they
// read the same as the server's French in French and are translated elsewhere. A case the data
// does not explain keeps the server's sentences.
import type { ApercuManga, Cible, TableauDeBord } from '../api/bord';
import type { LangueInterface } from '../langue';
import type { Id, Route } from '../routes';
import { traduire, traduire_si } from '../traduction';
import { cle_etape, cle_question, cle_titre_etape } from '../parcours/lecons';

export interface CarteProchaine {
  titre: string;
  pourquoi: string;
}

// A step title inside a sentence: lower case, as the French title reads it, except in German,
// whose nouns keep their capital.
export function dans_la_phrase(titre: string, langue: LangueInterface): string {
  return langue === 'de' ? titre : titre.toLocaleLowerCase(langue);
}

// The step title at that rang, translated; the server's title when the catalogue lacks the step.
export function titre_etape(b: TableauDeBord, rang: number, l: LangueInterface): string | undefined {
  const cle = cle_etape(rang);
  const traduit = cle === undefined ? undefined : traduire_si(cle_titre_etape(cle), l);
  if (traduit !== undefined) return traduit;
  for (const ch of b.chapitres) for (const e of ch.etapes) if (e.rang === rang) return e.titre;
  return undefined;
}

export function carte_prochaine(b: TableauDeBord, a: ApercuManga, l: LangueInterface): CarteProchaine {
  const t = (cle: string, valeurs?: Record<string, string | number>) => traduire(cle, valeurs, l);
  const selon = (n: number, un: string, plusieurs: string) => (n === 1 ? t(un) : t(plusieurs, { n }));
  const serveur = { titre: b.prochaine.titre, pourquoi: b.prochaine.pourquoi };
  const c = b.prochaine.cible;
  if (c === 'recap') {
    const n = a.seance?.idees.length ?? 0;
    if (n === 0) return serveur;
    return { titre: t('bord.prochaine.recap'), pourquoi: selon(n, 'bord.prochaine.recap_un', 'bord.prochaine.recap_plusieurs') };
  }
  if (c === 'reserve') {
    const n = a.reserve.length;
    if (n === 0) return serveur;
    return {
      titre: t('bord.prochaine.reserve'),
      pourquoi: selon(n, 'bord.prochaine.reserve_un', 'bord.prochaine.reserve_plusieurs'),
    };
  }
  if (c === 'seance')
    return b.chiffres.idees === 0
      ? { titre: t('bord.prochaine.premiere'), pourquoi: t('bord.prochaine.premiere_pourquoi') }
      : { titre: t('bord.prochaine.ouvre'), pourquoi: t('bord.prochaine.ouvre_pourquoi') };
  const etape = b.chapitres.flatMap((ch) => ch.etapes).find((e) => e.rang === c.etape);
  const titre = titre_etape(b, c.etape, l);
  if (!etape || titre === undefined) return serveur;
  const nom = dans_la_phrase(titre, l);
  if (etape.jauge === 'vide') {
    const cle = cle_etape(c.etape);
    const question = cle === undefined ? undefined : traduire_si(cle_question(cle), l);
    return { titre: t('bord.prochaine.etape', { etape: nom }), pourquoi: question ?? t('bord.prochaine.etape_attend') };
  }
  if (etape.jauge === 'commencee')
    return { titre: t('bord.prochaine.renforce', { etape: nom }), pourquoi: t('bord.prochaine.renforce_pourquoi') };
  return serveur;
}

// The screen the target opens: the idea burst, its recap, the reserve, or the guided path on the
// step to answer.
export function route_cible(c: Cible, m: Id): Route {
  if (c === 'seance') return { nom: 'Seance', m };
  if (c === 'recap') return { nom: 'Recap', m };
  if (c === 'reserve') return { nom: 'Reserve', m };
  return { nom: 'Parcours', m, etape: c.etape };
}

export function cle_aller(c: Cible): string {
  return typeof c === 'string' ? `bord.aller.${c}` : 'bord.aller.etape';
}
