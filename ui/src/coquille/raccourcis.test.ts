import { describe, expect, it } from 'vitest';
import type { Route } from '../routes';
import { route_raccourci, touche_coquille } from './raccourcis';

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

describe('shell keys', () => {
  const el = (tag: string, attributs: Record<string, string> = {}) => {
    const e = document.createElement(tag);
    for (const [k, v] of Object.entries(attributs)) e.setAttribute(k, v);
    return e;
  };
  const dans_editable = () => {
    const bloc = el('div', { contenteditable: 'true' });
    const mot = el('span');
    bloc.append(mot);
    return mot;
  };
  const cle = (key: string, o: { ctrlKey?: boolean; altKey?: boolean; metaKey?: boolean } = {}) => ({
    key,
    ctrlKey: o.ctrlKey ?? false,
    altKey: o.altKey ?? false,
    metaKey: o.metaKey ?? false,
  });
  it.each<[string, ReturnType<typeof cle>, () => Element, ReturnType<typeof touche_coquille>]>([
    ['"?" on the page lists the shortcuts', cle('?'), () => document.body, 'liste'],
    ['"?" on a button too', cle('?'), () => el('button'), 'liste'],
    ['"?" on a box too', cle('?'), () => el('input', { type: 'checkbox' }), 'liste'],
    ['"?" in a text field is typed', cle('?'), () => el('input', { type: 'text' }), null],
    ['"?" in a field without type is typed', cle('?'), () => el('input'), null],
    ['"?" in a text area is typed', cle('?'), () => el('textarea'), null],
    ['"?" in a selector is typed', cle('?'), () => el('select'), null],
    ['"?" in editable text is typed', cle('?'), dans_editable, null],
    ['"?" with Ctrl is not the list', cle('?', { ctrlKey: true }), () => document.body, null],
    ['Escape closes, even from a field', cle('Escape'), () => el('input', { type: 'text' }), 'fermer'],
    ['another key nothing', cle('a'), () => document.body, null],
  ])('%s', (_cas, e, cible, attendu) => {
    expect(touche_coquille(e, cible())).toBe(attendu);
  });
});
