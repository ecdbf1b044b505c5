// What the author has in front of them on the guided path, in the one French sentence the agent
// and the help receive as the screen's description.
import type { VueParcours } from '../api/parcours';
import { liste_courte } from '../coquille/lieu';
import { etapes_situees } from './choix';
import lecons from 'virtual:zarn-lecons';

const JAUGES: Record<string, string> = { vide: 'vide', commencee: 'commencée', solide: 'solide' };

export function lieu_parcours(v: VueParcours, rang: number): string {
  const etapes = etapes_situees(v);
  const ici = etapes[rang - 1];
  const lecon = lecons.flatMap((g) => g.lecons).find((l) => l.cle === ici?.etape.cle);
  const debut = `Mode Histoire, parcours guidé en ${etapes.length} étapes : ${v.faits} volet(s) fini(s) sur ${v.chapitres.length}`;
  if (!ici || !lecon) return debut;
  const reponses = liste_courte(
    ici.etape.reponses.map((r) => `« ${r.idee.texte} »`),
    '',
  );
  return (
    `${debut}, étape ${rang} « ${lecon.titre} » (${JAUGES[ici.etape.jauge]}${ici.etape.ouverte ? '' : ', pas encore ouverte'}). ` +
    `Questions : ${lecon.questions.map((q, i) => `${i + 1}) ${q}`).join(' ')}` +
    (reponses ? ` Réponses : ${reponses}` : '')
  );
}
