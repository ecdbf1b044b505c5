import { describe, expect, it } from 'vitest';
import type { Route } from '../routes';
import { raccourci, touche_coquille, type Raccourci } from './raccourcis';

interface Options {
  key?: string;
  altKey?: boolean;
  ctrlKey?: boolean;
  metaKey?: boolean;
}
const alt = (code: string, o: Options = {}) => ({
  code,
  key: o.key ?? '',
  altKey: o.altKey ?? true,
  ctrlKey: o.ctrlKey ?? false,
  metaKey: o.metaKey ?? false,
});
const ctrl = (key: string, o: Options = {}) => ({
  code: `Key${key.toUpperCase()}`,
  key,
  altKey: o.altKey ?? false,
  ctrlKey: o.ctrlKey ?? true,
  metaKey: o.metaKey ?? false,
});

describe('project shortcuts', () => {
  const plan: Route = { nom: 'Plan', m: '7' };
  const chercher: Raccourci = { sorte: 'chercher' };
  it.each<[string, ReturnType<typeof alt>, Route, Raccourci | null]>([
    ['Alt+0 opens the dashboard', alt('Digit0'), plan, { sorte: 'aller', route: { nom: 'Manga', m: '7' } }],
    ['Alt+1 opens the story', alt('Digit1'), plan, { sorte: 'aller', route: { nom: 'Histoire', m: '7' } }],
    ['from the keypad too', alt('Numpad1'), { nom: 'Profil', m: '9' }, { sorte: 'aller', route: { nom: 'Histoire', m: '9' } }],
    ['Alt+3 opens the power systems', alt('Numpad3'), plan, { sorte: 'aller', route: { nom: 'Pouvoir', m: '7' } }],
    ['Alt+2 opens the universe', alt('Digit2'), plan, { sorte: 'aller', route: { nom: 'Univers', m: '7' } }],
    ['outside a project nothing', alt('Digit1'), { nom: 'Accueil' }, null],
    ['without Alt nothing', alt('Digit1', { altKey: false }), plan, null],
    ['Alt with Ctrl nothing', alt('Digit1', { ctrlKey: true }), plan, null],
    ['Alt with Meta nothing', alt('Digit1', { metaKey: true }), plan, null],
    ['Alt+4 nothing', alt('Digit4'), plan, null],
    ['Ctrl+K searches', ctrl('k'), plan, chercher],
    ['Ctrl+K with Caps Lock too', ctrl('K'), plan, chercher],
    ['Cmd+K too', ctrl('k', { ctrlKey: false, metaKey: true }), plan, chercher],
    // The letter as typed: on a layout where K sits elsewhere, the key that types it counts.
    ['the key that types k', { code: 'KeyV', key: 'k', altKey: false, ctrlKey: true, metaKey: false }, plan, chercher],
    ['Ctrl+Alt+K nothing', ctrl('k', { altKey: true }), plan, null],
    ['K alone nothing', ctrl('k', { ctrlKey: false }), plan, null],
    ['Ctrl+K outside a project nothing', ctrl('k'), { nom: 'Reglages' }, null],
  ])('%s', (_nom, e, ici, attendu) => {
    expect(raccourci(e, ici, () => true)).toEqual(attendu);
  });

  it('leads to no screen that is not built', () => {
    const sans_univers = (r: Route) => r.nom !== 'Univers';
    expect(raccourci(alt('Digit2'), plan, sans_univers)).toBeNull();
    expect(raccourci(alt('Digit1'), plan, sans_univers)).toEqual({ sorte: 'aller', route: { nom: 'Histoire', m: '7' } });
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
