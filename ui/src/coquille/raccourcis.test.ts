import { describe, expect, it } from 'vitest';
import type { Route } from '../routes';
import { route_raccourci } from './raccourcis';

const touche = (code: string, o: { ctrlKey?: boolean; metaKey?: boolean; altKey?: boolean } = {}) => ({
  code,
  altKey: o.altKey ?? true,
  ctrlKey: o.ctrlKey ?? false,
  metaKey: o.metaKey ?? false,
});

describe('project shortcuts', () => {
  const plan: Route = { nom: 'Plan', m: '7' };
  it.each<[string, ReturnType<typeof touche>, Route, Route | null]>([
    ['Alt+1 opens the story', touche('Digit1'), plan, { nom: 'Histoire', m: '7' }],
    ['from the keypad too', touche('Numpad1'), { nom: 'Profil', m: '9' }, { nom: 'Histoire', m: '9' }],
    ['outside a project nothing', touche('Digit1'), { nom: 'Accueil' }, null],
    ['without Alt nothing', touche('Digit1', { altKey: false }), plan, null],
    ['with Ctrl nothing', touche('Digit1', { ctrlKey: true }), plan, null],
    ['Alt+4 nothing', touche('Digit4'), plan, null],
  ])('%s', (_nom, e, ici, attendu) => {
    expect(route_raccourci(e, ici)).toEqual(attendu);
  });
});
