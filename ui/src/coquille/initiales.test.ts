import { describe, expect, it } from 'vitest';
import { initiales } from './initiales';

describe('initiales', () => {
  it.each<[string[], string[]]>([
    [
      ['Tableau de bord', 'Histoire', 'Scènes', 'Univers', 'Pouvoir', 'Personnages', 'Idées', 'Bible', 'Fiche du projet', 'Importer'],
      ['T', 'H', 'S', 'U', 'Po', 'Pe', 'Id', 'B', 'F', 'Im'],
    ],
    // Accents and case do not make two marks differ; a leading sign is no letter.
    [
      ['Écriture', 'écrans', '« Idées »'],
      ['Éc', 'Éc', 'I'],
    ],
    [['Ère'], ['È']],
    [[], []],
  ])('%j → %j', (noms, attendu) => {
    expect(initiales(noms)).toEqual(attendu);
  });
});
