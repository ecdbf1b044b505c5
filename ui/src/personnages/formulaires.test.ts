import { describe, expect, it } from 'vitest';
import { traduire } from '../traduction';
import { refus_changement, refus_relier, refus_titre_arc, refus_titre_chapitre } from './formulaires';

const fr = (cle: string | null) => (cle === null ? null : traduire(cle, undefined, 'fr'));

describe('refusals of the forms, in their order', () => {
  it.each<[string, { de: string | null; vers: string | null; nature: string }, string | null]>([
    ['nothing chosen', { de: null, vers: null, nature: '' }, 'Choisis les deux personnages.'],
    ['one character missing, even with the same other', { de: '1', vers: null, nature: '' }, 'Choisis les deux personnages.'],
    ['the same character twice, nature empty', { de: '1', vers: '1', nature: '' }, 'Choisis deux personnages différents.'],
    ['a blank nature', { de: '1', vers: '2', nature: '  \u00a0' }, 'Dis le lien en quelques mots : rivaux, sœurs…'],
    ['a whole link', { de: '1', vers: '2', nature: 'sœurs' }, null],
  ])('linking: %s', (_, f, attendu) => {
    expect(fr(refus_relier(f))).toBe(attendu);
  });

  it.each<[string, { chapitre_id: string | null; nature: string; rompue: boolean }, string | null]>([
    ['no chapter, even for a break', { chapitre_id: null, nature: '', rompue: true }, 'Choisis le chapitre où le lien change.'],
    ['no new nature', { chapitre_id: '4', nature: ' ', rompue: false }, 'Dis ce que devient le lien, en quelques mots.'],
    ['a break needs no nature', { chapitre_id: '4', nature: '', rompue: true }, null],
    ['a change', { chapitre_id: '4', nature: 'alliés', rompue: false }, null],
  ])('a change: %s', (_, f, attendu) => {
    expect(fr(refus_changement(f))).toBe(attendu);
  });

  it('refuses blank titles of arcs and chapters', () => {
    expect(fr(refus_titre_arc(' '))).toBe("Donne un titre à l'arc : « L'examen », « Le siège »…");
    expect(fr(refus_titre_chapitre(''))).toBe('Donne un titre au chapitre.');
    expect([refus_titre_arc('Le siège'), refus_titre_chapitre('x')]).toEqual([null, null]);
  });
});
