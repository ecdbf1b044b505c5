import { describe, expect, it } from 'vitest';
import { LANGUES } from '../langue';
import { sections_projet, titre_ecran } from '../navigation';
import { traduire } from '../traduction';
import { initiales } from './initiales';

describe('initiales', () => {
  it.each<[string[], string[]]>([
    [
      ['Tableau de bord', 'Histoire', 'Scènes', 'Univers', 'Pouvoir', 'Personnages', 'Idées', 'Bible', 'Fiche du projet', 'Importer'],
      ['T', 'H', 'S', 'U', 'Po', 'Pe', 'Id', 'B', 'F', 'Im'],
    ],
    // A name that begins with another: the first letter of its next word.
    [
      ['Story', 'Scenes', 'Story bible'],
      ['St', 'Sc', 'Sb'],
    ],
    // The two first letters taken: a long later word before a short one.
    [
      ['Storia', 'Scene', 'Scheda del progetto'],
      ['St', 'Sc', 'Sp'],
    ],
    // A hyphen parts words too.
    [
      ['Story', 'Szenen', 'Story-Bibel'],
      ['St', 'Sz', 'Sb'],
    ],
    // Accents and case do not make two marks differ; a leading sign is no letter.
    [
      ['Écriture', 'écrans', '« Idées »'],
      ['Éc', 'Ér', 'I'],
    ],
    // The same name twice takes its later letters, then numbers.
    [
      ['Bible', 'Bible', 'bible'],
      ['Bi', 'Bb', 'Bl'],
    ],
    [
      ['Ab', 'Ab', 'Ab'],
      ['Ab', 'A1', 'A2'],
    ],
    [['Ère'], ['È']],
    [[], []],
  ])('%j → %j', (noms, attendu) => {
    expect(initiales(noms)).toEqual(attendu);
  });

  it.each(LANGUES)('gives each section of the project bar its own mark in %s', (langue) => {
    const noms = sections_projet('1').map((r) => traduire(titre_ecran(r) ?? '', undefined, langue));
    const marques = initiales(noms);
    expect(new Set(marques).size, `${noms.join(', ')} → ${marques.join(', ')}`).toBe(noms.length);
  });
});
