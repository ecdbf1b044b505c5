import { describe, expect, it } from 'vitest';
import { alerte_rythme, cases_remplies, courbe_charges, etapes_sans_scene, plus_longue_suite_neutre, verifier_scenes } from './rythme';

const plan = (p: Partial<Record<string, string>> = {}) => ({
  titre: 'S',
  parcours: '',
  but: '',
  opposant: '',
  plan: '',
  conflit: '',
  retournement: '',
  changement: '',
  ...p,
});

describe('rhythm', () => {
  it.each([
    [[], 0, null],
    [[0, 0], 2, null],
    [[0, 0, 1, 0, 0, 0], 3, 3],
    [[1, 0, 0, 0, 0, -1, 0], 4, 4],
    [[1, -1, 1, -1], 0, null],
    // Any non-zero charge breaks the run.
    [[0, 0, 2, 0, 0], 2, null],
  ])('charges %j: longest neutral run %i, warning %s', (charges, suite, alerte) => {
    expect(plus_longue_suite_neutre(charges)).toBe(suite);
    expect(alerte_rythme(charges)).toBe(alerte);
  });

  it('draws the hero fortune scene by scene', () => {
    expect(courbe_charges([1, 1, 0, -1, -1, -1, 1])).toEqual([1, 2, 2, 1, 0, -1, 0]);
  });

  it('lists the steps that no scene serves, in step order', () => {
    const etapes = ['etapes.faiblesse', 'etapes.desir', 'etapes.plan'];
    expect(etapes_sans_scene(etapes, [{ trame: 'etapes.plan' }, { trame: '' }])).toEqual(['etapes.faiblesse', 'etapes.desir']);
    expect(
      etapes_sans_scene(
        etapes,
        etapes.map((trame) => ({ trame })),
      ),
    ).toEqual([]);
  });

  it('counts filled plan boxes, blank ones not counted', () => {
    expect(cases_remplies(plan())).toBe(0);
    expect(cases_remplies(plan({ but: 'Entrer', opposant: '  ', changement: 'Elle sait' }))).toBe(2);
  });

  it('names the scenes without a desire, an opponent or a change', () => {
    const v = verifier_scenes([
      plan({ titre: 'Dojo', but: 'x', opposant: 'y', changement: 'z' }),
      plan({ titre: 'Forge', opposant: 'y' }),
      plan({ titre: 'Pont', but: 'x', changement: ' ' }),
    ]);
    expect(v).toEqual({ sans_but: ['Forge'], sans_opposant: ['Pont'], sans_changement: ['Forge', 'Pont'] });
  });
});
