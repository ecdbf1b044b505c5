import { describe, expect, it } from 'vitest';
import { mouvement_depuis_depot } from './depot';

const ordre = ['1', '2', '3', '4'];

describe('the move computed from a drop', () => {
  it.each([
    // dragged, target, lower half, move
    ['1', '3', false, { id: '1', sens: 1, pas: 1 }],
    ['1', '3', true, { id: '1', sens: 1, pas: 2 }],
    ['4', '1', false, { id: '4', sens: -1, pas: 3 }],
    ['4', '1', true, { id: '4', sens: -1, pas: 2 }],
    ['2', '3', false, null],
    ['2', '1', true, null],
    ['3', '2', false, { id: '3', sens: -1, pas: 1 }],
    ['2', '2', true, null],
    ['9', '2', true, null],
    ['2', '9', true, null],
  ] as const)('%s dropped on %s (after: %s)', (glisse, cible, apres, attendu) => {
    expect(mouvement_depuis_depot(ordre, glisse, cible, apres)).toEqual(attendu);
  });

  it('lands the scene where it was dropped once the moves are played', () => {
    for (const glisse of ordre)
      for (const cible of ordre)
        for (const apres of [false, true]) {
          const m = mouvement_depuis_depot(ordre, glisse, cible, apres);
          const liste = [...ordre];
          if (m)
            for (let k = 0; k < m.pas; k++) {
              const i = liste.indexOf(m.id);
              [liste[i], liste[i + m.sens]] = [liste[i + m.sens], liste[i]];
            }
          const attendu = ordre.filter((x) => x !== glisse);
          attendu.splice(attendu.indexOf(cible) + (apres ? 1 : 0), 0, glisse);
          expect(glisse === cible ? ordre : liste, `${glisse} sur ${cible} ${apres}`).toEqual(glisse === cible ? ordre : attendu);
        }
  });
});
